/*
 * Builds the PIT-36 and PIT-36L declarations with their PIT/B attachment as lines of XML, writes
 * the file and composes the instructions shown to the user. The monthly dataset is first reduced
 * to yearly figures and twelve advances; the kind then selects the scale or the linear builder,
 * which appends lines to one vector in document order. Many tags are left open at the end of a
 * line and closed by the ">" that starts the next, so neighbouring lines must be changed together.
 * The finished text is tested for forbidden characters and malformed numbers before the target
 * file is written.
 */
#include "taxfiles/Pit36.h"

#include <cmath>
#include <cstdio>

#include "core/JpkFrame.h"
#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TextFile.h"
#include "platform/os/NumberText.h"

namespace qz::taxfiles {

namespace {

// These strings name XML namespaces, which are compared character by character. The scheme, the
// letter case and the closing slash are part of the name.
constexpr const char* kHost = "http://crd.gov.pl";
constexpr const char* kPit36Form = "/wzor/2018/12/12/6398/";
constexpr const char* kPit36LForm = "/wzor/2018/12/10/6351/";
constexpr const char* kCommonTypes = "/xml/schematy/dziedzinowe/mf/2018/08/24/eD/DefinicjeTypy/";
constexpr const char* kPitB16For36 = "/xml/schematy/dziedzinowe/mf/2018/11/30/eD/PITB36/";
constexpr const char* kPitB15For36 = "/xml/schematy/dziedzinowe/mf/2017/12/07/eD/PITB36/";
constexpr const char* kPitB16For36L = "/xml/schematy/dziedzinowe/mf/2018/11/30/eD/PITB36L/";

// The quotes are part of the result, so callers place it directly after "xmlns=".
std::string Ns(const char* path) { return std::string("\"") + kHost + path + "\""; }

// A text value inside an element.
std::string T(const std::string& s) { return qz::core::JpkXmlEscape(s); }
// A NIP: its text without blanks and dashes.
std::string Nip(const std::string& s) { return T(qz::core::RemoveSpacesAndDashes(s)); }

// The lines of an element written across two lines: "<open" then ">value</close".
void Pair(std::vector<std::string>& out, const std::string& open, const std::string& value, const std::string& close) {
    // The break falls inside the tag, where XML allows white space, so it does not become content
    // between elements. Pair(o, "><Rok", "2018", "</Rok") gives "><Rok" and ">2018</Rok"; that
    // closing tag is still open, so the next line must begin with ">".
    out.push_back(open);
    out.push_back(">" + value + close);
}

// The PIT/B attachment of the partner's business, closing Zalaczniki: the scale's
// (variant 16 for one partner, 15 for several) or the linear one's (variant 16).
void PitBAttachment(std::vector<std::string>& o, const Pit36Declaration& d, bool linear) {
    // A count of zero is treated as one partner, the same split that the completion message uses.
    const bool single = d.partnerCount <= 1;
    // The prefix carries its colon, ready to stand before an element name; the xmlns declaration
    // below cuts the colon off again.
    const std::string p = linear ? "zb36l:" : "zb36:";
    const std::string variant = linear || single ? "16" : "15";
    const char* schema = linear ? kPitB16For36L : single ? kPitB16For36 : kPitB15For36;
    // An item across two lines, "<p:P_n" then ">value</p:P_n"; `closed` ends it with ">".
    auto item = [&](const char* lead, const char* position, const std::string& value, bool closed) {
        // The item ends either open or closed, and this decides how its successor begins: after
        // `closed` the next one starts with "<", otherwise with "><". P_3 gives "><zb36:P_3" and
        // ">1</zb36:P_3>" in the scale form.
        Pair(o, lead + p + position, value, "</" + p + position + (closed ? ">" : ""));
    };
    // The first character depends on the caller: the linear form leaves "<Zalaczniki" open and
    // needs the ">", while the scale form has closed it already.
    o.push_back(std::string(linear ? "><" : "<") + p + "Zalacznik_PIT_B xmlns:" + p.substr(0, p.size() - 1) + "=" +
                Ns(schema));
    o.push_back("><" + p + "Naglowek");
    o.push_back("><" + p + "KodFormularza kodSystemowy=\"PIT/B (" + variant + ")\" wersjaSchemy=\"1-0E\"");
    o.push_back(">PIT/B</" + p + "KodFormularza");
    o.push_back("><" + p + "WariantFormularza");
    o.push_back(">" + variant + "</" + p + "WariantFormularza");
    o.push_back("></" + p + "Naglowek");
    // The scale attachment carries an empty Podmiot1 element, which the linear one leaves out.
    if (!linear) {
        o.push_back("><" + p + "Podmiot1");
        o.push_back("></" + p + "Podmiot1");
    }
    o.push_back("><" + p + "PozycjeSzczegolowe");
    item("><", "P_3", "1", true);
    const Pit36Advances& a = d.advances;
    // One partner is described by P_7 to P_11 with the figures of the advances, several by P_19 to
    // P_26 with those of the whole company. Both branches begin after a closed tag and finish with
    // one, so the lines around them fit either way.
    if (single) {
        // The linear form has this item on a single line, but its closing tag is left open too, so
        // P_8 or P_9 can follow in the same manner.
        if (linear) o.push_back("<" + p + "P_7>" + T(d.activityKind) + "</" + p + "P_7");
        else item("<", "P_7", T(d.activityKind), false);
        // An empty REGON drops the element entirely. The chain holds without it, because P_7 ends
        // open and P_9 starts with "><" just like P_8.
        if (!d.partnerRegon.empty()) item("><", "P_8", T(d.partnerRegon), false);
        item("><", "P_9", T(d.activityPlace), false);
        item("><", "P_10", Pit36Amount(a.revenue), false);
        item("><", "P_11", Pit36Amount(a.costs), true);
    } else {
        item("<", "P_19", T(d.companyName), false);
        // The share does not go through Pit36Amount, which would cut it to two decimals: 33.3333
        // stays 33.3333.
        item("><", "P_20", Pit36Number(d.share), false);
        item("><", "P_21", Nip(d.companyNip), false);
        if (!d.companyRegon.empty()) item("><", "P_22", T(d.companyRegon), false);
        item("><", "P_23", T(d.companyTown), false);
        item("><", "P_24", Pit36Amount(d.companyRevenue), false);
        item("><", "P_26", Pit36Amount(d.companyCosts), true);
    }
    item("<", "P_56", "2", true);
    item("<", "P_57", "2", true);
    o.push_back("</" + p + "PozycjeSzczegolowe>");
    o.push_back("</" + p + "Zalacznik_PIT_B>");
    // Closes the element that the caller opened, so nothing may be appended to Zalaczniki after
    // this function.
    o.push_back("</Zalaczniki>");
}

// The declaration's start: the XML declaration, the form's root, the header and
// the opening of the taxpayer block.
struct DeclarationHead {
    const char* form;           // the form's namespace path
    const char* systemCode;     // "PIT-36 (26)"
    const char* taxCode;        // "PIT"
    const char* formCode;       // "PIT-36"
    const char* variant;        // "26"
    const char* purposeItem;    // the position of CelZlozenia
};
// The last line leaves the Podmiot1 start tag open, so the caller's first line has to begin with
// ">".
void Head(std::vector<std::string>& o, const DeclarationHead& h, const Pit36Declaration& d) {
    o.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    o.push_back("<Deklaracja xmlns=" + Ns(h.form));
    o.push_back("><Naglowek");
    o.push_back(std::string("><KodFormularza kodSystemowy=\"") + h.systemCode + "\" kodPodatku=\"" + h.taxCode +
                "\" rodzajZobowiazania=\"Z\" wersjaSchemy=\"1-0E\"");
    o.push_back(std::string(">") + h.formCode + "</KodFormularza");
    Pair(o, "><WariantFormularza", h.variant, "</WariantFormularza");
    // The purpose is fixed at 1; the forms differ just in the position named by the attribute,
    // P_10 for the scale and P_6 for the linear one.
    Pair(o, std::string("><CelZlozenia poz=\"") + h.purposeItem + "\"", "1", "</CelZlozenia");
    Pair(o, "><Rok", T(d.year), "</Rok");
    Pair(o, "><KodUrzedu", T(d.office), "</KodUrzedu");
    o.push_back("></Naglowek");
    o.push_back("><Podmiot1 rola=\"Podatnik\"");
}

// The twelve advances: the first six, then the last six, under their positions.
void Slots(std::vector<std::string>& o, const Pit36Advances& a, int firstHalf, int secondHalf) {
    for (int i = 0; i < 12; ++i) {
        // With the starts 219 and 243 the sixth month gets P_224, the seventh P_243 and the
        // twelfth P_248. A month without an advance is still written, as zero. New starts must
        // also be entered in the ranges of Pit36NumberField.
        const std::string p = "P_" + std::to_string(i < 6 ? firstHalf + i : secondHalf + i - 6);
        Pair(o, "<" + p, Pit36Amount(a.monthly[static_cast<std::size_t>(i)]), "</" + p + ">");
    }
}

std::vector<std::string> Pit36ScaleLines(const Pit36Declaration& d) {
    std::vector<std::string> o;
    Head(o, {kPit36Form, "PIT-36 (26)", "PIT", "PIT-36", "26", "P_10"}, d);
    // The etd prefix is valid inside the element that declares it, so the address block, a
    // sibling, declares it again.
    o.push_back("><etd:OsobaFizyczna  xmlns:etd=" + Ns(kCommonTypes));
    Pair(o, "><etd:NIP", Nip(d.partnerNip), "</etd:NIP");
    Pair(o, "><etd:ImiePierwsze", T(d.firstName), "</etd:ImiePierwsze");
    Pair(o, "><etd:Nazwisko", T(d.surname), "</etd:Nazwisko");
    Pair(o, "><etd:DataUrodzenia", T(d.birthDate), "</etd:DataUrodzenia");
    o.push_back("></etd:OsobaFizyczna");
    o.push_back("><etd:AdresZamieszkania xmlns:etd=" + Ns(kCommonTypes) + " rodzajAdresu=\"RAD\"");
    o.push_back("><etd:AdresPol");
    Pair(o, "><etd:KodKraju", T(d.country), "</etd:KodKraju");
    Pair(o, "><etd:Wojewodztwo", T(d.voivodeship), "</etd:Wojewodztwo");
    Pair(o, "><etd:Powiat", T(d.district), "</etd:Powiat");
    Pair(o, "><etd:Gmina", T(d.commune), "</etd:Gmina");
    // Street and flat number are left out when empty instead of being written as empty elements;
    // the neighbouring lines join up in both cases.
    if (!d.street.empty()) Pair(o, "><etd:Ulica", T(d.street), "</etd:Ulica");
    Pair(o, "><etd:NrDomu", T(d.house), "</etd:NrDomu");
    if (!d.flat.empty()) Pair(o, "><etd:NrLokalu", T(d.flat), "</etd:NrLokalu");
    Pair(o, "><etd:Miejscowosc", T(d.locality), "</etd:Miejscowosc");
    Pair(o, "><etd:KodPocztowy", T(d.postcode), "</etd:KodPocztowy");
    Pair(o, "><etd:Poczta", T(d.postOffice), "</etd:Poczta");
    o.push_back("></etd:AdresPol");
    o.push_back("></etd:AdresZamieszkania");
    o.push_back("></Podmiot1");
    o.push_back("><PozycjeSzczegolowe");
    // The closing tag is complete here, which is why the items after it start with "<" alone.
    Pair(o, "><P_6", "1", "</P_6>");
    // These positions are present but carry no value. The list order is the order in the document.
    for (const char* empty : {"P_40", "P_42_1", "P_40A", "P_42_2", "P_43", "P_45", "P_47", "P_50", "P_51", "P_52",
                              "P_53", "P_54", "P_55", "P_56"})
        o.push_back("<" + std::string(empty) + "/>");
    const Pit36Advances& a = d.advances;
    Pair(o, "<P_57", Pit36Amount(a.total), "</P_57>");
    Pair(o, "<P_165", Pit36Amount(a.socialYear), "</P_165>");
    Slots(o, a, 219, 243);
    Pair(o, "<P_420", "1", "</P_420>");
    // From here the tags are left open again, until the closing tag of Pouczenia.
    o.push_back("</PozycjeSzczegolowe");
    Pair(o, "><Oswiadczenie", "1", "</Oswiadczenie");
    Pair(o, "><Pouczenia", "1", "</Pouczenia>");
    // Complete with its ">", as PitBAttachment expects for the scale form.
    o.push_back("<Zalaczniki>");
    PitBAttachment(o, d, false);
    o.push_back("</Deklaracja>");
    return o;
}

std::vector<std::string> Pit36LinearLines(const Pit36Declaration& d) {
    std::vector<std::string> o;
    // OsobaFizyczna belongs to the form's own namespace here and declares no prefix, so each of
    // the four person elements has to bring the etd declaration itself.
    const std::string etd = " xmlns:etd=" + Ns(kCommonTypes);
    Head(o, {kPit36LForm, "PIT36L (15)", "PPL", "PIT-36L", "15", "P_6"}, d);
    o.push_back("><OsobaFizyczna");
    Pair(o, "><etd:NIP" + etd, Nip(d.partnerNip), "</etd:NIP");
    Pair(o, "><etd:ImiePierwsze" + etd, T(d.firstName), "</etd:ImiePierwsze");
    Pair(o, "><etd:Nazwisko" + etd, T(d.surname), "</etd:Nazwisko");
    // This closing tag is complete, so the lines that follow are whole tags, unlike those of the
    // scale form.
    Pair(o, "><etd:DataUrodzenia" + etd, T(d.birthDate), "</etd:DataUrodzenia>");
    o.push_back("</OsobaFizyczna>");
    o.push_back("</Podmiot1>");
    o.push_back("<PozycjeSzczegolowe>");
    const Pit36Advances& a = d.advances;
    Pair(o, "<P_17", Pit36Amount(a.total), "</P_17>");
    Pair(o, "<P_27", Pit36Amount(a.socialYear), "</P_27>");
    // The linear form also carries the year's health contributions; the scale lines have no
    // element for that figure.
    Pair(o, "<P_47", Pit36Amount(a.healthYear), "</P_47>");
    Slots(o, a, 56, 80);
    Pair(o, "<P_146", "1", "</P_146>");
    o.push_back("</PozycjeSzczegolowe>");
    Pair(o, "<Pouczenia", "1", "</Pouczenia>");
    // Left open on purpose: the linear attachment's first line supplies the ">".
    o.push_back("<Zalaczniki");
    PitBAttachment(o, d, true);
    o.push_back("</Deklaracja>");
    return o;
}

// For messages alone. Grouped digits suit a reader but not an XML number, so the declarations use
// Pit36Amount.
std::string A(double x) { return qz::core::FormatAmountGrouped(x); }

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator stands between lines and not after the last; empty entries therefore show
        // as blank lines.
        if (i) out += '\r';
        out += lines[i];
    }
    return out;
}

}  // namespace

// Returns a reference to one static object that lives until the program ends, so callers may keep
// it.
const Pit36Kind& Pit36Scale() {
    // The form code goes into the file name, and the last text is the name of the interactive form
    // without ".pdf". The codes written inside the XML are given separately by the builders.
    static const Pit36Kind k{false, "PIT-36(26)", "pit-36-26-_v1-0e"};
    return k;
}

const Pit36Kind& Pit36Linear() {
    static const Pit36Kind k{true, "PIT-36L(15)", "pit-36l-15-_v1-0e_2018"};
    return k;
}

// Moves the dataset's cursor and leaves it on the last row; a caller that needs its old position
// has to restore it.
Pit36Advances CollectPit36Advances(qz::data::ClientDataSet& months) {
    Pit36Advances a;
    // Without rows the figures are returned as constructed, and no field is read.
    if (!months.Active() || months.IsEmpty()) return a;
    for (months.First(); !months.Eof(); months.Next()) {
        const double due = months.FieldByName("J62DOZAPL").AsFloat();
        const auto month = months.FieldByName("NRMC").AsInteger();
        // Month 3 goes to index 2. The range test keeps a wrong month number from writing outside
        // the array, while the total below adds the amount of each row.
        if (month >= 1 && month <= 12) a.monthly[static_cast<std::size_t>(month - 1)] = due;
        a.total += due;
    }
    // The loop has run past the end, so the cursor must return to a row before fields are read.
    // The yearly figures come from this row alone, which requires the rows to be in month order.
    months.Last();
    a.socialYear = months.FieldByName("CALCE34ROK").AsFloat();
    a.healthYear = months.FieldByName("CALCZDRROK").AsFloat();
    a.revenue = months.FieldByName("C19PRZYCH").AsFloat();
    a.costs = months.FieldByName("C20KOSZTY").AsFloat();
    return a;
}

std::vector<std::string> Pit36Lines(const Pit36Kind& kind, const Pit36Declaration& d) {
    return kind.linear ? Pit36LinearLines(d) : Pit36ScaleLines(d);
}

// WritePit36File hands this to the number check as its selector. An amount written under a
// position not covered here would go to the file without that check, so a new item in the builders
// needs an entry too.
bool Pit36NumberField(std::string_view name) {
    // The amounts and the share of both declarations and their PIT/B.
    for (std::string_view field : {"P_10", "P_11", "P_17", "P_20", "P_24", "P_26", "P_27", "P_47", "P_57", "P_165"})
        if (name == field) return true;
    // The twelve advances: P_219..P_224 and P_243..P_248 (scale), P_56..P_61 and P_80..P_85 (linear).
    if (name.substr(0, 2) != "P_") return false;
    // The prefix test above has already returned for names shorter than two characters, for which
    // substr(2) could throw. "P_" alone gives 0 and falls outside the ranges.
    int n = 0;
    for (char c : name.substr(2)) {
        // Positions with a suffix, such as "P_40A" or "P_42_1", leave here and are not treated as
        // numbers.
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // Each range is six long and begins at a start passed to Slots.
    return (n >= 219 && n <= 224) || (n >= 243 && n <= 248) || (n >= 56 && n <= 61) || (n >= 80 && n <= 85);
}

std::string Pit36Amount(double value) { return qz::core::JpkNumber(value, 2); }

std::string Pit36Number(double value) {
    // NaN and infinity have no plain decimal form that could stand in the file.
    if (!std::isfinite(value)) return "0";
    std::string s = qz::os::GeneralText(value, 15);
    // An exponent is not a valid XML decimal, so such values are written out. For 0.000001 the
    // fixed text is "0.000001000000000", and dropping the zeros leaves "0.000001".
    if (s.find_first_of("eE") != std::string::npos) {
        // Very large or very small: plain decimals, trailing zeros dropped.
        s = qz::os::FixedText(value, 15);
        while (!s.empty() && s.back() == '0') s.pop_back();
        // A large whole number loses its decimals down to the point and then the point itself. The
        // point has stopped the loop before it could take zeros of the whole part.
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative value loses its digits above and would keep just the sign.
    if (s == "-0") s = "0";
    return s;
}

std::string Pit36Folder(const std::string& programFolder) {
    // The year folder comes from the constant, independent of the year text used in the file name.
    return qz::os::JoinPath(programFolder, "Formularze\\PIT\\PIT-36\\" + std::to_string(Pit36DeclarationYear));
}

std::string Pit36BaseName(const Pit36Kind& kind, const std::string& yearText, const std::string& companySymbol,
                          const std::string& partnerName) {
    // The name must not lead into another folder.
    const std::string name = qz::core::RemoveThreeChars(partnerName, "/", "\\", "");
    // The parts are joined as in "2018_FIRMA_NAZWISKO_PIT-36(26)". The extension is added when the
    // file is written, and the form code keeps the two kinds apart for the same partner and year.
    return yearText + "_" + companySymbol + "_" + name + "_" + kind.formCode;
}

// Folder, character check and number check come before the write, so a declaration that fails one
// of them does not touch a file of the same name from an earlier run. `error` may be null; the
// result is then the sole sign of failure.
bool WritePit36File(const std::string& folder, const std::string& baseName, const std::vector<std::string>& lines,
                    std::string* error) {
    if (!qz::os::MakeFolders(folder)) {
        if (error) *error = "Nie można utworzyć folderu : " + folder;
        return false;
    }
    const std::string path = qz::os::JoinPath(folder, baseName + ".xml");
    // The backstop: a file holding a character XML 1.0 forbids is not written.
    std::string whole;
    // The joined text serves the two checks, which look at the document as a whole because its
    // tags run over line ends. The file itself is written from the separate lines.
    for (const auto& l : lines) whole.append(l).append("\r\n");
    // An empty text means that no fault was found. The fault is local to the condition, so it can
    // be moved into the caller's string.
    if (std::string fault = qz::core::XmlFileFaultText(whole, baseName + ".xml"); !fault.empty()) {
        if (error) *error = std::move(fault);
        return false;
    }
    // Runs after the character check, so a text with forbidden characters is reported for those
    // first.
    if (std::string fault = qz::core::XmlNumberFaultText(whole, Pit36NumberField, baseName + ".xml"); !fault.empty()) {
        if (error) *error = std::move(fault);
        return false;
    }
    if (!qz::os::WriteLines(path, lines, qz::os::Encoding::Utf8, true)) {
        if (error) *error = "Nie można zapisać pliku : " + path;
        return false;
    }
    return true;
}

std::string Pit36LocationMessage(const Pit36Kind& kind, const std::string& formsFolder, const std::string& fileName) {
    // The name has no extension, so ".pdf" is added where it is shown: "pit-36-26-_v1-0e.pdf" for
    // the scale form.
    const std::string p = kind.interactiveFormName;
    return Join({"W lokalizacji ",
                 formsFolder,
                 "",
                 "wczytaj formularz  < " + p + ".pdf >" + " a następnie kliknąć :",
                 "",
                 "Dla Adobe Reader v11 lub starsza :",
                 "<Rozszerzone> -> Funkcje rozszerzone -> Formularze -> Importuj dane",
                 "",
                 "Dla Adobe Reader DC :",
                 "<Edycja> -> Opcje formularza -> Importuj dane",
                 "",
                 "Formularz pamięta ostatnio używaną lokalizację przy imporcie danych.",
                 "Może ona nie dotyczyć tego formularza. Zmień lokalizację jak wyżej.",
                 "- ustawić się na pliku : ",
                 "",
                 fileName,
                 "",
                 "- kliknij <Otwórz>",
                 "",
                 "Problemy z uruchomieniem formularza E-deklaracji mogą oznaczać :",
                 "-brak pliku formularza " + p + ".pdf w w/w lokalizacji ",
                 "-konieczność zmian ustawień programu Adobe Reader ",
                 "-konieczność zmian ustawień przeglądarki internetowej.",
                 "",
                 "Pomoc-> Przydatne linki -> E-Deklaracje"});
}

std::string Pit36CompletionMessage(const Pit36Kind& kind, const Pit36HelpFigures& f, const std::string& fileName) {
    // The same limit as in PitBAttachment, so the user is told about the positions that the
    // attachment holds for this number of partners.
    const bool several = f.partnerCount > 1;
    std::vector<std::string> l = {"Po zaimportowaniu pliku : ", fileName, "",
                                  "- Ignorować wyświetlane komunikaty i wygenerować załącznik PIT/B"};
    // The position numbers repeat the item names of the PIT/B attachment: 20, 24 and 26 for
    // several partners, 10 and 11 for one. A change of items there has to be followed here.
    if (several) {
        l.push_back("- poz.20 wpisać " + A(f.share) + " %");
        l.push_back("- poz.24 wpisać " + A(f.companyRevenue) + "  Przychód spółki ");
        l.push_back("- poz.26 wpisać " + A(f.companyCosts) + "  Koszty uzyskania przychodu spółki");
    } else {
        l.push_back("- poz.10 wpisać " + A(f.revenue) + "  Przychód");
        l.push_back("- poz.11 wpisać " + A(f.costs) + "  Koszty uzyskania przychodu");
    }
    l.insert(l.end(), {"", "- Uzupełnić niezbędne dane i powrócić do głównego formularza.", ""});
    // From here the message leaves the attachment and speaks of the main form, whose positions
    // depend on the kind.
    if (!kind.linear) {
        l.push_back((several ? "- poz. 57 wpisać " : "- poz. 57 ") + A(f.advanceTotal) + "  należną zaliczkę.");
        l.push_back((several ? "- poz.165 wpisać " : "- poz.165 ") + A(f.socialYear) + "  składki na ub.społeczne");
        l.push_back((several ? "- poz.207 wpisać" : "- poz.207 ") + A(f.healthYear) + "  składki na ub.zdrowotne");
        l.push_back("- poz.328 suma zaliczek wpłaconych przez podatnika ");
    } else {
        l.push_back((several ? "- poz.17 wpisać " : "- poz.17 ") + A(f.advanceTotal) + "  należną zaliczkę.");
        l.push_back((several ? "- poz.24 wpisać " : "- poz.24 ") + A(f.socialYear) + "  składki na ub.społeczne");
        l.push_back((several ? "- poz.43 wpisać " : "- poz.43 ") + A(f.healthYear) + "  składki na ub.zdrowotne");
        l.push_back(several ? "- poz.51 suma zaliczek wpłaconych przez podatnika "
                            : "- poz.51  suma zaliczek wpłaconych przez podatnika ");
    }
    // The scale's message for several partners has no empty line before the
    // readers and one more before the PIN.
    const bool scaleSeveral = several && !kind.linear;
    l.insert(l.end(), {"", "- U góry formularza kliknąć <Sprawdź poprawność>", "- Jeśli brak błędów to wykonaj :"});
    if (!scaleSeveral) l.push_back("");
    l.insert(l.end(), {"Dla Adobe Reader v11 lub starsza :", "<Rozszerzone>-> E-Deklaracje-> Podpisz i wyślij", "",
                       "Dla Adobe Reader DC :", "<Widok>-> <Narzędzia>-> <E-deklaracje>-> Otwórz-> Podpisz i wyślij"});
    // Makes up for the blank line left out above, so both layouts have the same number of lines
    // here.
    if (scaleSeveral) l.push_back("");
    l.insert(l.end(), {"- wpisać PIN podpisu elektronicznego ", "",
                       "  Numery referencyjne dla każdej wysyłki sprawdzaj w : ",
                       "<Rozszerzone> -> E-Deklaracje -> Rejestr wysyłek"});
    // Lines are parted by a carriage return alone, and the text ends without one.
    return Join(l);
}

std::string Pit36FormPageAddress(const Pit36Kind& kind) {
    // A value stored under the kind's own name takes precedence; the general e-declaration link is
    // passed as the default for when there is none.
    return qz::os::Registry::ReadString(qz::core::WebLinksKey, kind.linear ? "FormularzPIT36L" : "FormularzPIT36",
                                        qz::core::WebLinkAddress("LinkEDeklaracjeClick"));
}

}  // namespace qz::taxfiles
