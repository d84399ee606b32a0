/*
 * Builds what the JPK audit files have in common and writes a run's files to disk. Amounts and
 * texts are first brought into file form: numbers rounded and trimmed, control characters dropped,
 * XML characters escaped. The company's data are checked before the header lines are made from
 * them. Each output then goes through a stream that opens a staged file, buffers whole lines,
 * checks XML blocks while flushing, and is finished. PlaceJpkFiles takes over the finished streams
 * and refuses the whole group when one of them is not ready.
 */
#include "core/JpkFrame.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <QDateTime>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/DurableFile.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::core {

namespace {

// The fifth value, the default purpose, has to agree with the caption after it: here 0 stands for
// a first sending, while the two kinds below start at 1.
const JpkKindHeader kVat{"JPK_VAT", "JPK_VAT (3)", "1-1", 3, 0,
                         "   0- pierwszorazowa wysyłka  /  1,2,3.. numery dotyczące kolejnych korekt   ",
                         "http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"};
const JpkKindHeader kKr{"JPK_KR", "JPK_KR (1)", "1-0", 1, 1,
                        "   1- pierwszorazowa wysyłka  /  2,3,4.. numery dotyczące kolejnych korekt   ",
                        "http://jpk.mf.gov.pl/wzor/2016/03/09/03091/"};
const JpkKindHeader kMag{"JPK_MAG", "JPK_MAG (1)", "1-0", 1, 1,
                         "   1- pierwszorazowa wysyłka  /  2,3,4.. numery dotyczące kolejnych korekt   ",
                         "http://jpk.mf.gov.pl/wzor/2016/03/09/03093/"};

// The first field whose name matches wins. A missing field gives the same empty text as an empty
// one, so a wrong field name shows up only later, as a missing company value or a line left out of
// the file.
std::string HandOffText(const qz::data::ClientDataSet& ds, std::string_view name) {
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (qz::os::EqualNoCase(ds.Fields(i).FieldName(), name)) return ds.Fields(i).AsString();
    return {};
}

bool Blank(const std::string& s) { return JpkBlank(s); }

}  // namespace

// The case numbers repeat the values of JpkFormKind, so a new kind has to be added here, in the
// enum and in the overload below.
bool JpkHeaderOf(int jpkKind, JpkKindHeader& out) {
    switch (jpkKind) {
        case 1: out = kVat; return true;
        case 3: out = kKr; return true;
        case 6: out = kMag; return true;
        default: return false;
    }
}

// Returns a reference to a constant that lives as long as the program, so callers may keep the
// reference or the text pointers in it. Mag leaves the switch and takes the final return, which
// also serves as the fallback.
const JpkKindHeader& JpkHeaderOf(JpkFormKind kind) {
    switch (kind) {
        case JpkFormKind::Vat: return kVat;
        case JpkFormKind::Kr: return kKr;
        case JpkFormKind::Mag: break;
    }
    return kMag;
}

int JpkPurposeInFile(JpkFormKind kind, int chosen) { return kind == JpkFormKind::Vat ? chosen : 1; }

// Blanks are skipped wherever they stand, so "1 2" reads as 12. A minus sign or a letter gives the
// kind's default instead of a partial number.
int JpkPurposeFromText(JpkFormKind kind, std::string_view typed) {
    long long n = 0;
    bool digits = false;
    for (char ch : typed) {
        if (ch == ' ') continue;
        if (ch < '0' || ch > '9') return JpkHeaderOf(kind).defaultPurpose;
        digits = true;
        // Digits stop counting once n has reached 1000, which keeps a long entry from overflowing:
        // "12345" stops at 1234 and is then limited to 255.
        if (n < 1000) n = n * 10 + (ch - '0');
    }
    if (!digits) return JpkHeaderOf(kind).defaultPurpose;
    return n > 255 ? 255 : static_cast<int>(n);
}

std::string JpkFileName(JpkFormKind kind, const std::string& companySymbol, int purpose, const std::string& dateFrom,
                        const std::string& dateTo, const std::string& extension) {
    // The purpose here is the number the operator chose, not the one from JpkPurposeInFile. A
    // third correction of JPK_KR therefore has 3 in its name while the file itself says 1.
    return std::string(JpkHeaderOf(kind).kodFormularza) + "_" + companySymbol + "_" + std::to_string(purpose) + "_" +
           RemoveThreeChars(dateFrom, "-", "", "") + "_" + RemoveThreeChars(dateTo, "-", "", "") + extension;
}

std::string JpkNumber(double value, int decimals) {
    if (value == 0) return "0";  // most fields of a row: no formatting needed
    // RoundAmount takes the position as a power of ten, hence the minus: two decimals are -2.
    // Rounding comes before formatting so that the text agrees with the sums JpkGrosze makes from
    // the same amount.
    const double r = RoundAmount(-decimals, value);
    std::string s = qz::os::FixedText(r, decimals);
    // Zeros are cut only behind a decimal point; without this test 100 written with no decimals
    // would shrink to "1". With two decimals "1234.50" becomes "1234.5", and "100.00" loses its
    // zeros and then the point.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative amount such as -0.001 rounds to zero but can keep its sign through the
    // formatting.
    if (s == "-0") s = "0";
    return s;
}

// The limit is tested on the rounded amount, the value that goes into the file. 10^16 złoty are
// 10^18 grosze, one more than JpkMaxGrosze, so single amounts and the sums of JpkAddGrosze stop at
// the same bound.
bool JpkAmountFits(double value) {
    if (!std::isfinite(value)) return false;
    // 10^16 is exact in a double; every double below it rounds to at most 18 digits.
    return std::fabs(RoundAmount(-2, value)) < 1e16;
}

// A refused amount gives 0, which looks like a real zero, so the caller has to ask JpkAmountFits
// first if it wants to report the amount.
std::int64_t JpkGrosze(double value) {
    if (!JpkAmountFits(value)) return 0;
    // Whole złoty and grosze apart: the product by 100 of a large amount is not
    // exact as a double, the two parts are.
    const double r = RoundAmount(-2, value);
    // Truncation goes towards zero, so both parts carry the same sign. 1234.5 gives 1234 * 100 +
    // 50 = 123450, and -0.3 gives 0 - 30 = -30. The final rounding absorbs the binary error of the
    // fraction.
    const double whole = std::trunc(r);
    return static_cast<std::int64_t>(whole) * 100 + std::llround((r - whole) * 100.0);
}

// Two bounds are tested: the integer's own range, so that the addition cannot wrap, and then the
// narrower range of the schema. The sum is stored after both have passed, so a refused amount
// leaves the earlier total usable.
bool JpkAddGrosze(std::int64_t& sum, std::int64_t grosze) {
    std::int64_t next = 0;
    if (__builtin_add_overflow(sum, grosze, &next)) return false;
    if (next > JpkMaxGrosze || next < -JpkMaxGrosze) return false;
    sum = next;
    return true;
}

std::string JpkAmountBeyondText(JpkFormKind kind, const std::string& place, const std::string& field, double value) {
    const std::string shown = qz::os::FormatAmount(value);
    const std::string code = JpkHeaderOf(kind).kodFormularza;
    return MessageLines({"Kwota poza zakresem pliku " + code + " (najwyżej 18 cyfr, w tym 2 po przecinku) :", place,
                         "Pole " + field + " = " + shown, "", "- Zakończ pracę tego modułu", "- Odszukaj ten zapis",
                         "- Popraw kwotę", "- Ponownie uruchom funkcję generowania pliku " + code});
}

std::string JpkGroszeNumber(std::int64_t grosze) {
    const bool negative = grosze < 0;
    // The magnitude as unsigned, so that the smallest integer has one too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(grosze) : static_cast<std::uint64_t>(grosze);
    std::string s = std::to_string(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    // The tens digit is written even when it is 0, the last digit only when it is not: 5 grosze
    // give "0.05", 30 give "0.3", and 100 give "1" without a point.
    if (cents != 0) {
        s += '.';
        s += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) s += static_cast<char>('0' + cents % 10);
    }
    return negative && magnitude != 0 ? "-" + s : s;
}

namespace {
// The length in bytes of the character at byte i, and whether a file may hold it
// by the table rule on decoded characters: C0 controls other than tab, LF and CR,
// DEL, C1 (U+0080-U+009F), U+FFFE and U+FFFF are not held, nor a byte that is not
// UTF-8 (length 1).
inline std::size_t CharAt(std::string_view text, std::size_t i, bool& kept) {
    const auto u = static_cast<unsigned char>(text[i]);
    // Printable ASCII is settled without decoding, as it makes up most of such texts. The other
    // bytes, control characters included, go through the decoder.
    if (u >= 0x20 && u < 0x7F) {
        kept = true;
        return 1;
    }
    char32_t cp = 0;
    const int len = qz::os::DecodeUtf8At(text, i, cp);
    // An undecodable byte counts as one byte long, so the loops of the callers move forward on
    // broken input and can pick up the next good character.
    if (len == 0) {
        kept = false;
        return 1;
    }
    // Tab, LF and CR have to be named here because ControlCharacter counts them as controls, while
    // the files may hold them.
    kept = !qz::os::ControlCharacter(cp) || cp == '\t' || cp == '\n' || cp == '\r';
    return std::size_t(len);
}
}  // namespace

// Kept characters are copied in runs rather than one by one. For "ab", a control byte and "cd",
// the run "ab" is appended at the control byte, the next run starts behind it, and the append
// after the loop adds "cd".
std::string JpkDropControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;  // start of the run of kept characters
    std::size_t i = 0;
    while (i < text.size()) {
        bool kept = true;
        const std::size_t len = CharAt(text, i, kept);
        if (!kept) {
            out.append(text.data() + run, i - run);
            run = i + len;
        }
        i += len;
    }
    out.append(text.data() + run, text.size() - run);
    return out;
}

bool JpkBlank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        bool kept = true;
        const std::size_t len = CharAt(text, i, kept);
        // A kept character of more than one byte counts as content, so a no-break space makes the
        // text not blank. An empty text never gets here and is blank.
        if (kept && (len > 1 || static_cast<unsigned char>(text[i]) > ' ')) return false;
        i += len;
    }
    return true;
}

// Controls go first, so the loop below meets just the three line and tab characters that CharAt
// keeps. Each becomes a blank of its own, which turns a CR LF pair into two blanks.
std::string JpkClean(std::string_view text) {
    std::string kept = JpkDropControls(text);
    // A tab or line break is a blank of the text: the schemas' tokens read it so,
    // and the CSV twin of JPK_VAT keeps one record on one line.
    for (char& ch : kept)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    return RemoveThreeChars(kept, "&", "\"", ";");
}

// Expects raw text: a second pass would turn "&amp;" into "&amp;amp;".
std::string JpkXmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool kept = true;
        const std::size_t len = CharAt(text, i, kept);
        if (kept) {
            // Looking at the first byte is enough, because the lead byte of a multi-byte UTF-8
            // character is never an ASCII value. Such characters reach the default branch and are
            // copied with their full length.
            switch (text[i]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&apos;"; break;
                default: out.append(text.data() + i, len);
            }
        }
        i += len;
    }
    return out;
}

namespace {
// The name of the element whose text (or tag) holds byte `at` of an XML text,
// without its namespace prefix.
std::string ElementAt(std::string_view xml, std::size_t at) {
    std::size_t lt = xml.rfind('<', at);
    // Inside text: the text belongs to the last opening tag before it.
    while (lt != std::string_view::npos && lt + 1 < xml.size() && (xml[lt + 1] == '/' || xml[lt + 1] == '?')) {
        // Without this stop, lt - 1 would wrap round and the search would start again from the end
        // of the text.
        if (lt == 0) return {};
        lt = xml.rfind('<', lt - 1);
    }
    if (lt == std::string_view::npos) return {};
    std::size_t end = lt + 1;
    while (end < xml.size() && xml[end] != ' ' && xml[end] != '>' && xml[end] != '/' && xml[end] != '\r' &&
           xml[end] != '\n')
        ++end;
    std::string name(xml.substr(lt + 1, end - lt - 1));
    if (const auto colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
    return name;
}
}  // namespace

std::string XmlFileFaultText(std::string_view xml, const std::string& fileName) {
    const qz::os::XmlTextCheck check = qz::os::CheckXmlText(xml);
    if (check.fault == qz::os::XmlTextFault::None) return {};
    // CheckXmlText reports a position; ElementAt turns it into the field name the operator can
    // look for. When no opening tag stands before that position, the message shows "?".
    const std::string element = ElementAt(xml, check.at);
    return MessageLines({"Pole " + (element.empty() ? std::string("?") : element) +
                             " zawiera znak niedozwolony w pliku XML : " + qz::os::XmlFaultText(check) + ".",
                         "", "Plik " + fileName + " nie został utworzony.", "", "- Zakończ pracę tego modułu",
                         "- Odszukaj i popraw ten zapis", "- Ponownie uruchom funkcję generowania pliku"});
}

// Digits are required on both sides of a point: "-0.5" passes, while "", "-", ".5" and "5." fail.
// Anything behind the decimals, as in "1.2.3", fails at the last test.
bool JpkNumberWellFormed(std::string_view text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsFrom) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const std::size_t decimalsFrom = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > decimalsFrom && i == text.size();
}

// An empty isNumber means that no numbers are checked. The predicate should name only elements
// without children, because the text tested runs from the end of the tag to the next "<", and for
// a parent that would be the line break before its first child.
std::string XmlNumberFaultText(std::string_view xml, const JpkNumberFields& isNumber, const std::string& fileName) {
    if (!isNumber) return {};
    for (std::size_t lt = xml.find('<'); lt != std::string_view::npos; lt = xml.find('<', lt + 1)) {
        if (lt + 1 >= xml.size() || xml[lt + 1] == '/' || xml[lt + 1] == '?' || xml[lt + 1] == '!') continue;
        std::size_t end = lt + 1;
        while (end < xml.size() && std::string_view(" \t\r\n/>").find(xml[end]) == std::string_view::npos) ++end;
        std::string_view name = xml.substr(lt + 1, end - lt - 1);
        if (const auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
        const std::size_t gt = xml.find('>', end);
        if (gt == std::string_view::npos) break;
        // This covers the self-closed form <a/>. An opening and a closing tag with nothing between
        // them go on to the test below, where the empty text is refused.
        if (xml[gt - 1] == '/' || !isNumber(name)) continue;  // an empty element holds no number
        const std::size_t close = xml.find('<', gt + 1);
        const std::string_view text = xml.substr(gt + 1, close == std::string_view::npos ? xml.size() - gt - 1 : close - gt - 1);
        if (JpkNumberWellFormed(text)) continue;
        return MessageLines({"Pole " + std::string(name) + " zawiera niepoprawną liczbę : " + std::string(text) + ".",
                             "", "Plik " + fileName + " nie został utworzony.", "", "- Zakończ pracę tego modułu",
                             "- Ponownie uruchom funkcję generowania pliku"});
    }
    return {};
}

std::string JpkTimestampNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

// Nothing is escaped here, so free text has to pass through JpkXmlEscape or JpkXmlText before it
// is handed in.
std::string JpkElement(const std::string& tag, const std::string& text, bool indented) {
    return (indented ? "  <" : "<") + tag + ">" + text + "</" + tag + ">";
}

// Values are taken over raw. MissingJpkSubjectValues judges them later, and
// AppendJpkHeaderAndSubject escapes them when writing.
JpkSubject JpkSubjectFromHandOff(const qz::data::ClientDataSet& handOff, const std::string& nipDigits) {
    JpkSubject s;
    s.nip = nipDigits;
    s.fullName = HandOffText(handOff, "NAZWAU");
    s.regon = HandOffText(handOff, "REGONU");
    s.taxOffice = HandOffText(handOff, "KodusVAT");
    s.province = HandOffText(handOff, "WOJEWU");
    s.district = HandOffText(handOff, "POWIATU");
    s.commune = HandOffText(handOff, "Gmina");
    s.street = HandOffText(handOff, "Ulica");
    s.houseNo = HandOffText(handOff, "Nrdom");
    s.flatNo = HandOffText(handOff, "Nrlok");
    s.town = HandOffText(handOff, "Miejsc");
    s.postcode = HandOffText(handOff, "KODP");
    s.postOffice = HandOffText(handOff, "POCZTAU");
    return s;
}

// This tests the form and not the check digit. "1012345678" passes because its third digit is not
// 0, while "1002345678" fails.
bool IsJpkNip(std::string_view nip) {
    if (nip.size() != 10) return false;
    for (char ch : nip)
        if (ch < '0' || ch > '9') return false;
    return nip[0] != '0' && (nip[1] != '0' || nip[2] != '0');
}

std::vector<std::string> MissingJpkSubjectValues(JpkFormKind kind, const JpkSubject& s,
                                                 const std::function<bool(const std::string&)>& knownTaxOffice) {
    std::vector<std::string> missing;
    if (!IsJpkNip(s.nip)) missing.push_back("NIP (10 cyfr) : " + s.nip);
    // The name is cleaned before the test because it is written cleaned: a name of nothing but ";"
    // would otherwise pass here and leave an empty element in the file.
    if (Blank(JpkClean(s.fullName))) missing.push_back("Pełna nazwa");
    // For JPK_VAT just the NIP and the name are required; the tax office and the address are not
    // asked for.
    if (kind == JpkFormKind::Vat) return missing;
    if (s.taxOffice.empty() || (knownTaxOffice && !knownTaxOffice(s.taxOffice)))
        missing.push_back("Kod urzędu skarbowego : " + s.taxOffice);
    if (Blank(s.province)) missing.push_back("Województwo");
    if (Blank(s.district)) missing.push_back("Powiat");
    if (Blank(s.commune)) missing.push_back("Gmina");
    if (Blank(s.houseNo)) missing.push_back("Numer domu");
    if (Blank(s.town)) missing.push_back("Miejscowość");
    if (Blank(s.postcode)) missing.push_back("Kod pocztowy");
    if (Blank(s.postOffice)) missing.push_back("Poczta");
    return missing;
}

// All gaps are collected before the box is shown, so the operator can complete the data in one go.
// The caller has to stop the run on false, as nothing here prevents a file from being written.
bool CheckJpkSubject(JpkFormKind kind, const JpkSubject& subject,
                     const std::function<bool(const std::string&)>& knownTaxOffice) {
    const std::vector<std::string> missing = MissingJpkSubjectValues(kind, subject, knownTaxOffice);
    if (missing.empty()) return true;
    const std::string code = JpkHeaderOf(kind).kodFormularza;
    std::string text = "Brak lub błędne dane Podmiotu :\r";
    for (const auto& m : missing) text += "- " + m + "\r";
    // Each program names its own place where the company data are edited.
    const char* place = kind == JpkFormKind::Mag ? "- Na stronie OBSŁUGA Varororu -> Edytuj -> Dane adresowe\r"
                                                 : "- W zakładce Firma -> Edytuj -> Dane adresowe\r";
    text += "co generuje błąd podczas weryfikowania pliku " + code + ".\r\rPlik nie został utworzony.\r\r" +
            "- Zakończ pracę tego modułu\r" + place + "- Uzupełnij dane podmiotu\r\r" +
            "- Ponownie uruchom funkcję generowania pliku " + code;
    ShowWarning("Uwaga - Błędne dane Podmiotu !", text);
    return false;
}

void AppendJpkHeaderAndSubject(std::vector<std::string>& lines, JpkFormKind kind, const JpkRunHeader& h,
                               const JpkSubject& s) {
    const JpkKindHeader& k = JpkHeaderOf(kind);
    lines.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The opening tag spans two entries: this one leaves it unfinished and the next adds the etd
    // prefix and closes it. They must stay next to each other. The JPK element itself stays open,
    // so the caller appends the body and the closing tag.
    lines.push_back(std::string("<JPK xmlns=\"") + k.schemaNamespace + "\" ");
    lines.push_back(std::string("xmlns:etd=\"") + JpkEtdNamespace + "\">");
    lines.push_back("<Naglowek>");
    lines.push_back(std::string("  <KodFormularza kodSystemowy=\"") + k.kodSystemowy + "\" wersjaSchemy=\"" +
                    k.wersjaSchemy + "\">" + k.kodFormularza + "</KodFormularza>");
    lines.push_back(JpkElement("WariantFormularza", std::to_string(k.wariantFormularza), true));
    lines.push_back(JpkElement("CelZlozenia", std::to_string(h.purposeInFile), true));
    lines.push_back(JpkElement("DataWytworzeniaJPK", h.timestamp, true));
    lines.push_back(JpkElement("DataOd", h.dateFrom, true));
    lines.push_back(JpkElement("DataDo", h.dateTo, true));
    lines.push_back("  <DomyslnyKodWaluty>PLN</DomyslnyKodWaluty>");
    lines.push_back(JpkElement("KodUrzedu", JpkXmlEscape(s.taxOffice), true));
    lines.push_back("</Naglowek>");
    lines.push_back("<Podmiot1>");
    lines.push_back("<IdentyfikatorPodmiotu>");
    lines.push_back(JpkElement("etd:NIP", JpkXmlEscape(s.nip), true));
    // The name alone goes through JpkXmlText, which also removes "&", quotes and ";". The other
    // subject values are escaped and keep those characters.
    lines.push_back(JpkElement("etd:PelnaNazwa", JpkXmlText(s.fullName), true));
    if (!s.regon.empty()) lines.push_back(JpkElement("etd:REGON", JpkXmlEscape(s.regon), true));
    lines.push_back("</IdentyfikatorPodmiotu>");
    lines.push_back("<AdresPodmiotu>");
    lines.push_back("  <etd:KodKraju>PL</etd:KodKraju>");
    lines.push_back(JpkElement("etd:Wojewodztwo", JpkXmlEscape(s.province), true));
    lines.push_back(JpkElement("etd:Powiat", JpkXmlEscape(s.district), true));
    lines.push_back(JpkElement("etd:Gmina", JpkXmlEscape(s.commune), true));
    // A street or flat number of blanks is left out as an empty one is; the house
    // number is required and checked before (MissingJpkSubjectValues).
    if (!Blank(s.street)) lines.push_back(JpkElement("etd:Ulica", JpkXmlEscape(s.street), true));
    lines.push_back(JpkElement("etd:NrDomu", JpkXmlEscape(s.houseNo), true));
    if (!Blank(s.flatNo)) lines.push_back(JpkElement("etd:NrLokalu", JpkXmlEscape(s.flatNo), true));
    lines.push_back(JpkElement("etd:Miejscowosc", JpkXmlEscape(s.town), true));
    lines.push_back(JpkElement("etd:KodPocztowy", JpkXmlEscape(s.postcode), true));
    lines.push_back(JpkElement("etd:Poczta", JpkXmlEscape(s.postOffice), true));
    lines.push_back("</AdresPodmiotu>");
    lines.push_back("</Podmiot1>");
}

std::string JpkCreatedCaption(JpkFormKind kind) {
    return std::string("Utworzono plik ") + JpkHeaderOf(kind).kodFormularza + "!";
}

std::string JpkCreatedText(const std::string& folder, const std::string& fileName) {
    return MessageLines({"Lokalizacja : ", folder, "", "Plik o nazwie :  ", fileName, "",
                         "Zapamiętaj lokalizację i nazwę tego pliku.", "",
                         "Wczytaj ten plik do darmowej aplikacji MF - Klient JPK 2.0",
                         "Prawidłowa weryfikacja umożliwia podpisanie i wysłanie.", "",
                         "Prosimy o przesyłanie nam informacji o ewentualnych błędach po",
                         "weryfikacji w celu poprawienia funkcjonalności programu.", "",
                         "Aplikację Klient JPK 2.0 można pobrać korzystając z zakładki programu :",
                         "Pomoc -> Przydatne Linki -> MF JPK", "", "Możliwe jest oczywiście korzystanie z innych aplikacji."});
}

std::string JpkJoinLines(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size() + 2;
    std::string out;
    out.reserve(n);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// ---- Streams ----------------------------------------------------------------------------

namespace {
// What a stream gathers before it writes: large enough that the system is asked
// seldom, small beside any file.
constexpr std::size_t kStreamBuffer = std::size_t(1) << 20;
}  // namespace

JpkFileStream::JpkFileStream(std::string path, qz::os::Encoding encoding)
    : path_(std::move(path)), encoding_(encoding) {
    // The ending of the name decides whether the text is checked. A ".csv" stream skips the
    // character check and the number check alike, even when CheckNumbers was called.
    checkXml_ = path_.size() >= 4 && qz::os::EqualNoCase(std::string_view(path_).substr(path_.size() - 4), ".xml");
}

JpkFileStream::~JpkFileStream() { Discard(); }

// Starts from a clean state, so the same stream can be opened again after a failure. The choice
// made by CheckNumbers is kept and may therefore be set before opening.
bool JpkFileStream::Open() {
    Discard();
    failed_ = false;
    refusal_.clear();
    bytes_ = 0;
    // Beside the file the name leads to, made with that file's mode; what an earlier
    // save of the name left there when it was ended half-way goes first.
    qz::os::RemoveSideFilesOf(path_);
    side_ = qz::os::SidePathFor(path_);
    const int fd = qz::os::CreateSideFile(side_, path_);
    if (fd < 0) return false;
    // Set before fdopen, so that Discard removes the new file when no stream can be made for it.
    staged_ = true;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        Discard();
        return false;
    }
    // The extra room lets the line that crosses the flush limit fit without the buffer being
    // allocated again.
    buffer_.reserve(kStreamBuffer + 4096);
    return true;
}

void JpkFileStream::Flush() {
    if (buffer_.empty()) return;
    // The backstop of the file: a character XML 1.0 forbids (one no cleaning of a
    // field took out) refuses the file, naming the field, rather than writing a
    // file the schema rejects. The buffer holds whole lines, so the field is in it.
    if (checkXml_ && refusal_.empty()) {
        const std::string name = std::filesystem::path(path_).filename().string();
        refusal_ = XmlFileFaultText(buffer_, name);
        if (refusal_.empty()) refusal_ = XmlNumberFaultText(buffer_, numberFields_, name);
        // A refusal sets failed_, which blocks this block and all later ones, and in the end makes
        // Finish return false.
        if (!refusal_.empty()) failed_ = true;
    }
    if (file_ && !failed_) {
        const std::string converted = encoding_ == qz::os::Encoding::Cp1250 ? qz::os::ToCp1250(buffer_) : std::string();
        const std::string& bytes = encoding_ == qz::os::Encoding::Cp1250 ? converted : buffer_;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
        bytes_ += bytes.size();
    }
    // The buffer is emptied even after a failure, so a run that keeps writing to a refused file
    // does not pile up its text in memory.
    buffer_.clear();
}

// The buffer can grow past its limit when a piece does not end in a line feed; it is then flushed
// by the next call that ends a line.
void JpkFileStream::Write(std::string_view text) {
    buffer_.append(text);
    // Whole lines only: a converted block never splits a character.
    if (buffer_.size() >= kStreamBuffer && !buffer_.empty() && buffer_.back() == '\n') Flush();
}

// The text goes straight into the buffer and Write receives just the line end, so the flush test
// is made once, when the line is complete.
void JpkFileStream::Line(std::string_view text) {
    buffer_.append(text);
    Write("\r\n");
}

void JpkFileStream::Element(std::string_view tag, std::string_view text) {
    buffer_.append("  <").append(tag).append(">").append(text).append("</").append(tag).append(">");
    Write("\r\n");
}

bool JpkFileStream::Finish() {
    if (!file_) return false;
    Flush();
    // Failures of earlier buffered writes may show up only when flushing or closing, so both
    // results count. The staged file stays on disk until it is placed or discarded.
    if (std::fflush(file_) != 0) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

// May be called repeatedly: each step is guarded and resets its own mark. The file is closed
// before it is removed, and the refusal text is left alone so that it can still be read.
void JpkFileStream::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    buffer_.clear();
    if (staged_) {
        std::error_code ec;
        std::filesystem::remove(StagedPath(), ec);
        staged_ = false;
    }
}

std::string PlaceJpkFiles(const std::vector<JpkFileStream*>& files, bool* changed) {
    if (changed) *changed = false;
    for (auto* f : files) {
        // A stream is ready when it was opened, finished and did not fail. One that is not makes
        // the call discard all of them before any target is touched, so no half set of files
        // appears.
        if (!f->staged_ || f->file_ || f->failed_) {
            const std::string why = f->refusal_.empty() ? "Nie można zapisać pliku " + f->Path() : f->refusal_;
            for (auto* g : files) g->Discard();
            return why;
        }
    }
    // Each staged file was made beside the file its name leads to, with that file's
    // mode: a name that is a symbolic link stays one, the file it leads to taking
    // the new content.
    std::vector<qz::os::SideFile> sides;
    for (auto* f : files) sides.push_back({f->StagedPath(), f->Path()});
    const qz::os::PlacedFiles placed = qz::os::PlaceSideFiles(sides);
    for (auto* f : files) f->staged_ = false;  // placed, or removed by the placing
    if (placed.ok) return {};
    // The index in failed and the entries of newer follow the order of sides, which was filled in
    // the order of files; the two lists must not be reordered separately.
    std::string text = "Nie można zapisać pliku " + files[placed.failed]->Path() + " (" + placed.why + ")";
    std::string written, kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string& list = placed.newer[i] ? written : kept;
        list += (list.empty() ? "" : ", ") + std::filesystem::path(files[i]->Path()).filename().string();
    }
    // No name holds a new file, so the targets are as before and changed stays false. Below this
    // line at least one target has new content.
    if (written.empty()) return text;
    if (changed) *changed = true;
    // Only a sync of the folder failed: every name holds its new file.
    if (kept.empty())
        return text + (files.size() == 1 ? "\r\rPlik " + written + " został zapisany"
                                         : "\r\rPliki " + written + " zostały zapisane") +
               ", lecz bez potwierdzenia trwałości zapisu na dysku.\r- Ponownie uruchom funkcję generowania pliku.";
    // Some names are new and others old. The files of a run belong together, so the message tells
    // the operator to generate them again.
    return text + "\r\rPlik " + written + " został zapisany w nowej postaci, a plik " + kept +
           " pozostał w poprzedniej:\rte pliki nie tworzą pary.\r- Ponownie uruchom funkcję generowania plików.";
}

// The vector of unique pointers owns the streams, and the plain pointers just borrow them for the
// placing. On an early return the destructors remove the files staged so far, and the targets keep
// their content.
std::string WriteJpkFiles(const std::vector<JpkOutputFile>& files) {
    std::vector<std::unique_ptr<JpkFileStream>> streams;
    std::vector<JpkFileStream*> pointers;
    for (const auto& f : files) {
        streams.push_back(std::make_unique<JpkFileStream>(f.path, f.encoding));
        JpkFileStream& s = *streams.back();
        // Has to come before Write and Finish, because the numbers are checked when the buffer is
        // flushed.
        s.CheckNumbers(f.numberFields);
        if (!s.Open()) return "Nie można zapisać pliku " + f.path;
        s.Write(f.text);
        if (!s.Finish()) return s.Refusal().empty() ? "Nie można zapisać pliku " + f.path : s.Refusal();
        pointers.push_back(&s);
    }
    return PlaceJpkFiles(pointers);
}

}  // namespace qz::core
