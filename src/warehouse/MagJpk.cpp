/*
 * Builds the JPK_MAG XML file from the warehouse's booked documents and lines, and hands the
 * program's current settings over in a parameter record. The menu command asks for a period,
 * writes that record and then opens the form through a callback. A file run makes two passes over
 * the year's tables, receipts (PZ) then issues (WZ), both adding to one list of XML lines and, if
 * given, to an in-memory table. Data that breaks the schema is collected during the passes, and a
 * single entry stops the file from being written. The period and company data are shared through
 * the context returned by Mag().
 */
#include "warehouse/MagJpk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "shared/DateRangeDialog.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::JpkElement;
using qz::core::JpkFormKind;
using qz::core::JpkNumber;
using qz::core::JpkXmlText;
using qz::core::MessageLines;
using qz::core::ShowInformation;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Table;
using qz::db::Value;

// ---- Hand-off ---------------------------------------------------------------------------

bool WriteWarehouseAddInParameters() {
    // Looks up the current company in the system folder's list and writes its data, with the
    // period and folders from the context, into the hand-off file. On false the user has already
    // seen a warning and the target has been removed, so callers only need to stop.
    WarehouseContext& c = Mag();
    const std::string paramFolder = qz::os::JoinPath(c.MagRootFolder, "-PARAM-");
    qz::os::MakeFolders(paramFolder);
    const std::string target = qz::core::HandOffPath(paramFolder);
    Table companies;
    // Stays false both when the company list does not exist and when it holds no record for the
    // current symbol; the two cases get the same warning.
    bool found = false;
    if (Table::Exists(SystemFolder(), files::CompanyList)) {
        companies.Open(SystemFolder(), files::CompanyList);
        found = companies.FindKey({Value(c.CurrentCompanySymbol)});
    }
    if (!found) {
        // The error_code overload keeps remove from throwing, for instance when there is no file
        // to delete. Removing the target matters because a record from an earlier run would
        // otherwise remain and could be read as the current one.
        std::error_code ec;
        std::filesystem::remove(target, ec);
        ShowWarning("Uwaga !", "Brak danych użytkownika.");
        return false;
    }
    // Reads from the record that FindKey stopped on, and is called again inside the writer
    // callback below. The table must stay open and on that record until the hand-off has been
    // written.
    auto text = [&](const char* f) { return companies.FieldByName(f).AsString(); };
    // The postcode, parameter folder and NIP digits go into the shared context before the write,
    // because the callback reads the postcode and digits back from there. They stay set even if
    // the write then fails.
    c.CompanyPostcode = text("KOD");
    const qz::core::PostcodePlace place = qz::core::LookUpPostcode(YearFolder(), c.CompanyPostcode);
    c.ParamFolderPath = paramFolder;
    c.NipDigits = qz::core::RemoveSpacesAndDashes(text("NIP"));
    try {
        // Only DataSetError is turned into a message here; another kind of exception passes on to
        // the caller.
        qz::core::WriteHandOffRecord(target, qz::core::HandOffLayout::Warehouse, [&](ClientDataSet& d) {
            auto set = [&](const char* f, const Value& v) { d.FieldByName(f).SetValue(v); };
            set("NRMC", Value(c.CurrentMonth));
            set("ROK", Value(c.CurrentYear));
            set("KWOTA", Value(0.0));
            set("DATAOD", Value(c.DateFrom));
            set("DATADO", Value(c.DateTo));
            set("NAZWAU", Value(c.CompanyName1 + " " + c.CompanyName2));
            set("ADRESU", Value(c.CompanyAddress));
            set("NIPU", Value(text("NIP")));
            set("REGONU", Value(text("REGON")));
            set("KODP", Value(c.CompanyPostcode));
            set("WOJEWU", Value(place.wojew));
            set("POWIATU", Value(place.powiat));
            set("POCZTAU", Value(place.poczta));
            set("Gmina", Value(text("GMINA")));
            set("Ulica", Value(text("ULICA")));
            set("Nrdom", Value(text("NRDOM")));
            set("Nrlok", Value(text("NRLOK")));
            set("Miejsc", Value(text("MIASTO")));
            set("KodusVAT", Value(text("KodusVAT")));
            set("Zprogramu", Value("MAG"));
            set("SYMBOLU", Value(c.CurrentCompanySymbol));
            set("DATASYS", Value(c.PrintDate));
            set("SCIEZKASYS", Value(c.ProgramFolder));
            set("NipBezPar", Value(c.NipDigits));
            set("SciezkaN", Value(c.CompanyDataPath));
            set("SystemPar", Value(c.ProgramTitle));
            set("MIASTOSYS", Value(c.CompanyCity));
            set("Rozsz", Value(c.YearFolderSuffix));
            set("NrJPK", Value(c.JpkKind));
        });
    } catch (const qz::data::DataSetError& e) {
        // A company value the file cannot carry: named in the program's words, no file left.
        std::error_code ec;
        std::filesystem::remove(target, ec);
        ShowWarning("Uwaga !", qz::core::HandOffRefusalText(
                                   e.what(), "- Na stronie OBSŁUGA Varororu -> Edytuj -> Dane adresowe"));
        return false;
    }
    return true;
}

// ---- The run ------------------------------------------------------------------------------

void DefineMemRejMag(ClientDataSet& ds) {
    // Lays out one flat table for two kinds of row. Document rows fill Lp1 to RNAZWA, line rows
    // fill NrZapisu onwards, and both carry ID, Grupa and OpisGr. The WZ pass reuses the fields
    // named PZ, except for the amounts, which have their own WZ fields. Clearing first lets the
    // layout be defined again on the same object.
    ds.ClearFields();
    ds.AddField("ID", DataType::Integer);
    ds.AddField("Grupa", DataType::Integer);
    ds.AddField("OpisGr", DataType::String, 5);
    ds.AddField("Lp1", DataType::Integer);
    ds.AddField("RSYMBOL", DataType::String, 14);
    ds.AddField("RNIP", DataType::String, 14);
    ds.AddField("RADRES", DataType::String, 80);
    ds.AddField("RTEKST", DataType::String, 60);
    ds.AddField("Dowod", DataType::String, 15);
    ds.AddField("RFAKTZ", DataType::String, 25);
    ds.AddField("DataPZ", DataType::String, 10);
    ds.AddField("SumaD", DataType::Float);
    ds.AddField("WartoscWZ", DataType::Float);
    ds.AddField("DataOtrzPZ", DataType::String, 10);
    ds.AddField("RNAZWA", DataType::String, 120);
    ds.AddField("NrZapisu", DataType::Integer);
    ds.AddField("DowodDekr", DataType::String, 15);
    ds.AddField("DataDekr", DataType::String, 10);
    ds.AddField("LpZapisu", DataType::Integer);
    ds.AddField("KodTowaruPZ", DataType::String, 15);
    ds.AddField("NazwaTowaruPZ", DataType::String, 100);
    ds.AddField("IloscPrzyjetaPZ", DataType::Float);
    ds.AddField("JednostkaMiaryPZ", DataType::String, 10);
    ds.AddField("CenaJednPZ", DataType::Float);
    ds.AddField("WartoscPozycjiPZ", DataType::Float);
    ds.AddField("WartoscPozycjiWZ", DataType::Float);
}

namespace {

constexpr const char* kKod = "JPK_MAG";

// The header values one pass needs, copied out of the table so they can be sorted after reading.
struct Document {
    std::string dowod, dfaktz, dsymbolkl, datad, datar, tekst;
    double sumaD = 0;
    std::int64_t nrlpdata = 0;
};
// A goods line; dfaktz and nrlpdata are not its own but come from the booked header with the same
// dowod.
struct Line {
    std::string dowod, data, symbtow, nazwa, jm, dfaktz;
    std::int64_t lp = 0, nrlpdata = 0;
    double ilosc = 0, cena = 0;
};
// The defaults mean "not found"; LookUp then supplies BRAK for both texts.
struct Contractor {
    bool found = false;
    std::string name, address;
};

// What distinguishes receipts from issues, so that Body can serve both. Most element names are
// built from tag, and only those that don't follow that pattern are listed here.
struct Pass {
    int number;           // 1 PZ, 2 WZ
    const char* tag;      // "PZ", "WZ"
    // Both bounds are exclusive and compared as text: 20/15 lies between "20" and "21" and is
    // taken, while a bare 20 is not.
    const char* low;      // group bounds of the document number
    const char* high;
    // Element names that differ between the passes.
    const char* dateOut;  // DataOtrzymaniaPZ / DataWydaniaWZ
    const char* partner;  // Dostawca / OdbiorcaWZ
    const char* quantity; // IloscPrzyjetaPZ / IloscWydanaWZ
};
// The order of the entries is the order of the sections in the file and of the rows in the
// in-memory table.
const Pass kPasses[2] = {
    {1, "PZ", "20", "21", "DataOtrzymaniaPZ", "Dostawca", "IloscPrzyjetaPZ"},
    {2, "WZ", "10", "11", "DataWydaniaWZ", "OdbiorcaWZ", "IloscWydanaWZ"},
};

std::string Text(const Table& t, const char* f) { return t.FieldByName(f).AsString(); }

// The booked documents of a group in the period, in NRLPDATA order.
std::vector<Document> ReadDocuments(const std::string& folder, const Pass& p, const JpkMagInput& in) {
    std::vector<Document> out;
    Table t;
    t.Open(folder, files::Headers);
    for (t.First(); !t.Eof(); t.Next()) {
        Document d;
        d.dowod = Text(t, "DOWOD");
        d.datad = Text(t, "DATAD");
        // The cheap tests on number, period and booking come before the remaining fields are read,
        // so rejected headers cost little.
        if (!(d.dowod > p.low && d.dowod < p.high)) continue;
        // Dates are compared as text, which gives calendar order only because they are written
        // year-month-day with leading zeros: 2024-03-09 sorts before 2024-03-10. Both ends of the
        // period are included.
        if (d.datad < in.dateFrom || d.datad > in.dateTo) continue;
        if (t.FieldByName("KSIEGN").AsInt() != 1) continue;
        d.dfaktz = Text(t, "DFAKTZ");
        d.dsymbolkl = Text(t, "DSYMBOLKL");
        d.datar = Text(t, "DATAR");
        d.tekst = Text(t, "TEKST");
        d.sumaD = t.FieldByName("SUMAD").AsDouble();
        d.nrlpdata = t.FieldByName("NRLPDATA").AsInt();
        out.push_back(std::move(d));
    }
    // A stable sort leaves documents with equal NRLPDATA in table order, so repeated runs over the
    // same data give the same file.
    std::stable_sort(out.begin(), out.end(), [](const Document& a, const Document& b) { return a.nrlpdata < b.nrlpdata; });
    return out;
}

// The lines of the group dated in the period whose header is booked, by document and line number.
std::vector<Line> ReadLines(const std::string& folder, const Pass& p, const JpkMagInput& in) {
    // Built once so that each line finds its header by a map lookup instead of a table search. If
    // a number occurs on several booked headers, the last one read wins.
    std::map<std::string, std::pair<std::string, std::int64_t>> booked;  // DOWOD -> DFAKTZ, NRLPDATA
    {
        // The inner block closes the scope of the header table before the lines table is opened.
        Table h;
        h.Open(folder, files::Headers);
        for (h.First(); !h.Eof(); h.Next())
            if (h.FieldByName("KSIEGN").AsInt() == 1)
                booked[Text(h, "DOWOD")] = {Text(h, "DFAKTZ"), h.FieldByName("NRLPDATA").AsInt()};
    }
    std::vector<Line> out;
    Table t;
    t.Open(folder, files::Lines);
    for (t.First(); !t.Eof(); t.Next()) {
        Line l;
        l.dowod = Text(t, "DOWOD");
        l.data = Text(t, "DATA");
        if (!(l.dowod > p.low && l.dowod < p.high)) continue;
        // The line's own date decides here, not the date of its header.
        if (l.data < in.dateFrom || l.data > in.dateTo) continue;
        auto header = booked.find(l.dowod);
        // No entry means the header is unbooked or absent, and the line is silently left out.
        if (header == booked.end()) continue;
        l.dfaktz = header->second.first;
        l.nrlpdata = header->second.second;
        l.lp = t.FieldByName("LP").AsInt();
        l.symbtow = Text(t, "SYMBTOW");
        l.nazwa = Text(t, "NAZWA");
        l.jm = Text(t, "JM");
        l.ilosc = t.FieldByName("ILOSC").AsDouble();
        l.cena = t.FieldByName("CENA").AsDouble();
        out.push_back(std::move(l));
    }
    std::stable_sort(out.begin(), out.end(), [](const Line& a, const Line& b) {
        return a.dowod != b.dowod ? a.dowod < b.dowod : a.lp < b.lp;
    });
    return out;
}

bool IsIsoDate(const std::string& s) {
    // The length test must come first, since it makes the indexing that follows valid. Only the
    // shape is checked, digits and dashes in their places, not whether the month or day exists.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Text made only of spaces, or of characters that JpkClean removes, counts as empty too.
bool Blank(const std::string& s) { return qz::core::RemoveSpaces(qz::core::JpkClean(s)).empty(); }

// A value with more decimals than the schema takes.
bool MoreDecimals(double v, int decimals) {
    // The tolerance absorbs binary rounding noise. With two decimals, 2.35 scales to about 235 and
    // gives false, while 2.355 scales to 235.5, is half a unit from a whole number and gives true.
    const double scaled = v * std::pow(10.0, decimals);
    return std::fabs(scaled - std::round(scaled)) > 1e-6;
}

// A line's value in whole grosze, quantity times price, computed exactly for a
// quantity of at most 4 decimals and a price of at most 2 (as the lines hold
// them), halves away from zero; nothing when either holds more decimals or
// the value lies beyond what the file can hold.
std::optional<std::int64_t> ExactLineGrosze(double quantity, double price) {
    // The size limits keep both scaled numbers below 1e15, which llround can return without
    // overflow.
    if (!std::isfinite(quantity) || !std::isfinite(price) || std::fabs(quantity) >= 1e11 || std::fabs(price) >= 1e13 ||
        MoreDecimals(quantity, 4) || MoreDecimals(price, 2))
        return std::nullopt;
    const __int128 units = std::llround(quantity * 10000.0);  // 1/10000 of a unit
    const __int128 grosze = std::llround(price * 100.0);
    // Two factors of up to 1e15 give up to 1e30, far beyond 64 bits, hence the 128-bit type.
    const __int128 product = units * grosze;  // 1/10000 of a grosz
    // Adding half of 10000 to the magnitude and then dividing rounds halves away from zero on both
    // sides. Quantity 1.5 at price 2.35 gives 15000 * 235 = 3525000; plus 5000 and divided by
    // 10000 that is 353, so 3.53. Quantity -1.5 gives -353.
    const __int128 magnitude = (product < 0 ? -product : product) + 5000;
    const __int128 rounded = (product < 0 ? -1 : 1) * (magnitude / 10000);
    if (rounded > qz::core::JpkMaxGrosze || rounded < -qz::core::JpkMaxGrosze) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// "12 345,67" of an amount for the messages.
std::string Shown(double v) { return std::isfinite(v) ? qz::os::FormatAmount(v, 2) : std::string("nie jest liczbą"); }

// The state of a single run. The lists, the counters and the outcome are never reset, so each file
// needs a new object.
class MagRun {
public:
    MagRun(const JpkMagInput& in, ClientDataSet* mem) : in_(in), mem_(mem) {}
    JpkMagOutcome Run();

private:
    Contractor LookUp(const std::string& year, const std::string& symbol);
    void Body(const Pass& p, const std::string& folder, std::vector<std::string>& lines);
    std::string Period() const { return "od : " + in_.dateFrom + "  do : " + in_.dateTo; }

    // Held by reference, so the input must outlive the run.
    const JpkMagInput& in_;
    // Null when the caller wants the file only; every use is guarded.
    ClientDataSet* mem_;
    JpkMagOutcome out_;
    // The year whose contractors are loaded in contractors_; empty forces a reload.
    std::string contractorYear_;
    std::map<std::string, Contractor> contractors_;  // symbol upper-cased
    std::vector<std::string> problems_;               // what keeps the file from the schema
    std::vector<std::string> rounded_;                // prices written rounded to grosze
    // Numbers the in-memory rows consecutively across both passes and both kinds of row.
    int id_ = 0;
};

// Finds a contractor by symbol, ignoring case, in the table of the given year. The whole table is
// read into a map on the first request for a year, and later requests for the same year cost only
// a map lookup.
Contractor MagRun::LookUp(const std::string& year, const std::string& symbol) {
    if (year != contractorYear_) {
        // Set before the table is looked for, so a year without a contractor table is not tried
        // again for every document; its symbols are all reported as not found.
        contractorYear_ = year;
        contractors_.clear();
        const std::string folder = qz::os::JoinPath(in_.companyDataPath, year + in_.yearSuffix);
        if (Table::Exists(folder, files::Contractors)) {
            Table k;
            k.Open(folder, files::Contractors);
            for (k.First(); !k.Eof(); k.Next()) {
                Contractor c;
                c.found = true;
                c.name = Text(k, "NAZWA1");
                // The name goes into the partner element of the file, so an empty one is replaced
                // here.
                if (c.name.empty()) c.name = "BRAK";
                // Empty parts still leave their spaces. Parts 00-001, Miasto, Ulica, 5 and flat 3
                // give "00-001 Miasto Ulica 5 /3", and a wholly empty address gives four spaces,
                // which the length test in Body catches.
                c.address = Text(k, "KOD") + " " + Text(k, "MIASTO") + " " + Text(k, "ULICA") + " " + Text(k, "NRDOM") + " ";
                if (!Text(k, "NRLOK").empty()) c.address += "/" + Text(k, "NRLOK");
                // emplace does not overwrite, so of symbols that differ only in case the first
                // record is kept.
                contractors_.emplace(qz::os::UpperCase(Text(k, "SYMBOLKL")), c);
            }
        }
    }
    auto it = contractors_.find(qz::os::UpperCase(symbol));
    if (it == contractors_.end()) return Contractor{false, "BRAK", "BRAK"};
    return it->second;
}

// Handles one group: its documents first, then its lines, then the control block. Faulty data does
// not stop the loops; it is noted in problems_ so that the user gets the full list at once, and
// Run decides afterwards whether the file is written.
void MagRun::Body(const Pass& p, const std::string& folder, std::vector<std::string>& lines) {
    const std::string tag = p.tag;
    // Makes the first LookUp of this pass read the contractor table again.
    contractorYear_.clear();
    int counter = 0, lineCount = 0;
    // Kept as an integer so that adding many amounts cannot drift as a sum of doubles would.
    std::int64_t sum = 0;  // of the values as written, in grosze
    // Collected apart from the file's lines, because a group without documents must leave no
    // section at all.
    std::vector<std::string> section;
    for (const Document& d : ReadDocuments(folder, p, in_)) {
        ++counter;
        std::string rfaktz = d.dfaktz;
        // The replacement text goes only to the in-memory row. In the file a one-character number
        // such as 7 is written as it stands after this warning, while a blank one is recorded as a
        // problem below and stops the file.
        if (qz::os::CharCount(d.dfaktz) < 2) {
            rfaktz = "BŁĄD";
            ShowWarning("Uwaga - błąd !",
                        MessageLines({"Błędny numer faktury : " + d.dfaktz, "Dowód księgowy : " + d.dowod,
                                      "Data dowodu  : " + d.datad, "", std::string("Dane takie mogą spowodować błędy w pliku ") + kKod,
                                      "", "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień numer faktury ",
                                      std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
        }
        // The contractor is taken from the year of the document's date, the first four characters:
        // 2024-03-09 gives 2024.
        Contractor k = LookUp(d.datad.substr(0, 4), d.dsymbolkl);
        // A missing contractor only warns; the file then carries BRAK as the partner's name.
        if (!k.found) {
            ShowWarning("Uwaga - poważny błąd !",
                        MessageLines({"Brak danych kontrahenta o symbolu : " + d.dsymbolkl, "",
                                      "Dowód księgowy : " + d.dowod, "Data dowodu  : " + d.datad,
                                      std::string("Dane takie mogą spowodować błędy w pliku ") + kKod, "",
                                      "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                      "- Pola Nazwa, Adres, NIP nie mogą być puste. ", "",
                                      std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
        } else if (qz::os::CharCount(k.address) <= 10) {
            ShowWarning("Uwaga - błąd !",
                        MessageLines({"Błędny adres : " + k.address + " kontrahenta o symbolu " + d.dsymbolkl, "",
                                      "Dowód księgowy : " + d.dowod, "Data dowodu : " + d.datad, "",
                                      std::string("Dane takie mogą spowodować błędy w pliku ") + kKod, "",
                                      "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                      std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
            // The address appears only in the in-memory row, never in the file, so a short one
            // does not block the export.
            k.address = "BRAK";
        }
        if (mem_) {
            mem_->Append();
            auto set = [&](const char* f, const Value& v) { mem_->FieldByName(f).SetValue(v); };
            set("ID", Value(++id_));
            set("Grupa", Value(p.number));
            set("OpisGr", Value(tag));
            set("Lp1", Value(counter));
            set("RSYMBOL", Value(d.dsymbolkl));
            set("RNIP", Value(k.found ? "" : "BRAK"));
            set("RADRES", Value(k.address));
            set("RTEKST", Value(d.tekst));
            set("Dowod", Value(d.dowod));
            set("RFAKTZ", Value(rfaktz));
            set("DataPZ", Value(d.datad));
            set(p.number == 1 ? "SumaD" : "WartoscWZ", Value(d.sumaD));
            set("DataOtrzPZ", Value(d.datar));
            set("RNAZWA", Value(k.name));
            mem_->Post();
        }
        if (Blank(d.dfaktz)) problems_.push_back("Dowód " + d.dowod + " : pusty numer faktury");
        if (!IsIsoDate(d.datad)) problems_.push_back("Dowód " + d.dowod + " : błędna data dowodu " + d.datad);
        if (!IsIsoDate(d.datar)) problems_.push_back("Dowód " + d.dowod + " : błędna data " + (p.number == 1 ? "otrzymania" : "wydania") + " " + d.datar);
        // Noted but not blocking: Run shows these amounts just before it writes the file.
        if (MoreDecimals(d.sumaD, 2)) rounded_.push_back("Dowód " + d.dowod + " : wartość " + qz::os::FormatAmount(d.sumaD, 6));
        // The document's value and the control sum are written exactly, or the file is not written.
        if (!qz::core::JpkAmountFits(d.sumaD))
            problems_.push_back("Dowód " + d.dowod + " : wartość " + Shown(d.sumaD) + " poza zakresem pliku");
        else if (!qz::core::JpkAddGrosze(sum, qz::core::JpkGrosze(d.sumaD)))
            problems_.push_back("Dowód " + d.dowod + " : suma kontrolna Suma" + tag + " poza zakresem pliku");
        // The elements are added even when this document has a problem; Run then discards the
        // whole list. Their order follows the file's structure and must be kept.
        section.push_back("<" + tag + "Wartosc>");
        section.push_back(JpkElement("Numer" + tag, JpkXmlText(d.dfaktz), true));
        section.push_back(JpkElement("Data" + tag, JpkXmlText(d.datad), true));
        section.push_back(JpkElement("Wartosc" + tag, JpkNumber(d.sumaD), true));
        section.push_back(JpkElement(p.dateOut, JpkXmlText(d.datar), true));
        section.push_back(JpkElement(p.partner, JpkXmlText(k.name), true));
        section.push_back("</" + tag + "Wartosc>");
    }
    // The lines table is read only if the group has documents in the period.
    if (counter > 0) {
        for (const Line& l : ReadLines(folder, p, in_)) {
            if (std::fabs(l.cena) <= 0.001) {
                ShowWarning("Uwaga - cena zerowa !",
                            MessageLines({"Dowód księgowy : " + l.dowod, "Data dowodu : " + l.data,
                                          "Symbol tow. : " + l.symbtow, "",
                                          std::string("Dane takie nie będą uwzględniane w pliku ") + kKod, "",
                                          "- Zignoruj ten komunikat lub", "- Zakończ pracę tego modułu",
                                          "- Odszukaj ten dowód", "- Usuń pozycję lub wprowadź kwotę dekretu", "",
                                          std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
                // Skipped before lineCount is raised, so the line reaches neither the file nor the
                // in-memory table. The test uses the absolute value, so negative prices are kept.
                continue;
            }
            ++lineCount;
            const std::string where = "Dowód " + l.dowod + " poz. " + std::to_string(l.lp);
            const std::optional<std::int64_t> exact = ExactLineGrosze(l.ilosc, l.cena);
            // The exact result is preferred. The rounded floating-point product serves only when
            // the quantity has more than four decimals, the price more than two, or a value is out
            // of range.
            const double value = exact ? static_cast<double>(*exact) / 100.0 : qz::core::RoundAmount(-2, l.ilosc * l.cena);
            // An exact value needs no range test, as ExactLineGrosze has already held it to
            // JpkMaxGrosze.
            if (!exact && !qz::core::JpkAmountFits(value))
                problems_.push_back(where + " : wartość pozycji " + Shown(value) + " poza zakresem pliku");
            if (!qz::core::JpkAmountFits(l.cena))
                problems_.push_back(where + " : cena " + Shown(l.cena) + " poza zakresem pliku");
            if (Blank(l.dfaktz)) problems_.push_back(where + " : pusty numer faktury");
            if (Blank(l.nazwa)) problems_.push_back(where + " : pusta nazwa towaru");
            if (Blank(l.jm)) problems_.push_back(where + " : pusta jednostka miary");
            if (MoreDecimals(l.cena, 2)) rounded_.push_back(where + " : cena " + qz::os::FormatAmount(l.cena, 6));
            if (mem_) {
                mem_->Append();
                auto set = [&](const char* f, const Value& v) { mem_->FieldByName(f).SetValue(v); };
                set("ID", Value(++id_));
                set("Grupa", Value(p.number));
                set("OpisGr", Value(tag));
                set("NrZapisu", Value(l.nrlpdata));
                set("DowodDekr", Value(l.dowod));
                set("DataDekr", Value(l.data));
                set("LpZapisu", Value(l.lp));
                set("KodTowaruPZ", Value(l.symbtow));
                set("NazwaTowaruPZ", Value(l.nazwa));
                set("IloscPrzyjetaPZ", Value(l.ilosc));
                set("JednostkaMiaryPZ", Value(l.jm));
                set("CenaJednPZ", Value(l.cena));
                set(p.number == 1 ? "WartoscPozycjiPZ" : "WartoscPozycjiWZ", Value(value));
                mem_->Post();
            }
            section.push_back("<" + tag + "Wiersz>");
            section.push_back(JpkElement("Numer2" + tag, JpkXmlText(l.dfaktz), true));
            // The goods code is the one optional element: a blank code is left out, whereas a
            // blank name or unit is recorded as a problem.
            if (!Blank(l.symbtow)) section.push_back(JpkElement("KodTowaru" + tag, JpkXmlText(l.symbtow), true));
            section.push_back(JpkElement("NazwaTowaru" + tag, JpkXmlText(l.nazwa), true));
            section.push_back(JpkElement(p.quantity, JpkNumber(l.ilosc, 6), true));
            section.push_back(JpkElement("JednostkaMiary" + tag, JpkXmlText(l.jm), true));
            section.push_back(JpkElement("CenaJedn" + tag, JpkNumber(l.cena), true));
            // The exact value is written straight from whole grosze, without going through a
            // double.
            section.push_back(JpkElement("WartoscPozycji" + tag,
                                         exact ? qz::core::JpkGroszeNumber(*exact) : JpkNumber(value), true));
            section.push_back("</" + tag + "Wiersz>");
        }
        // Documents whose lines were all skipped or absent stop the whole file, not just this
        // section.
        if (lineCount == 0)
            problems_.push_back(std::string("Sekcja ") + tag + " : brak pozycji dowodów z ceną (wymagana co najmniej jedna)");
        lines.push_back("<" + tag + ">");
        lines.insert(lines.end(), section.begin(), section.end());
        lines.push_back("<" + tag + "Ctrl>");
        // Counts documents, not lines, to match the control sum, which also adds up document
        // values.
        lines.push_back(JpkElement("Liczba" + tag, std::to_string(counter), true));
        lines.push_back(JpkElement("Suma" + tag, qz::core::JpkGroszeNumber(sum), true));
        lines.push_back("</" + tag + "Ctrl>");
        lines.push_back("</" + tag + ">");
    } else {
        // An empty group is only a warning: its section is missing, but the file can still be
        // written.
        const bool pz = p.number == 1;
        ShowWarning("Uwaga !",
                    MessageLines({pz ? "Brak danych w rejestrze PZ-ZAKUPÓW (Przychody zewnętrzne)"
                                     : "Brak danych w rejestrze WZ -SPRZEDAŻY (Rozchody zewnętrzne)",
                                  "w okresie od : " + in_.dateFrom + "  do : " + in_.dateTo, "",
                                  "Program pomija niezaksięgowane dowody.",
                                  pz ? "- sprawdź czy wszystkie dowody grup 20 - są zaksięgowane"
                                     : "- sprawdź czy wszystkie dowody grup 10 - są zaksięgowane",
                                  "- zmień zakres dat od ... do."}));
    }
    if (p.number == 1) {
        out_.pzDocuments = counter;
        out_.pzLines = lineCount;
        out_.pzSum = sum / 100.0;
    } else {
        out_.wzDocuments = counter;
        out_.wzLines = lineCount;
        out_.wzSum = sum / 100.0;
    }
}

// Checks the company data, collects both groups, and writes the file only if no problem was noted.
// Every early return leaves written false after the reason was shown in a message.
JpkMagOutcome MagRun::Run() {
    const JpkFormKind kind = JpkFormKind::Mag;
    // Comes first, so a refusal leaves the in-memory table as it was.
    if (!qz::core::CheckJpkSubject(kind, in_.subject, in_.knownTaxOffice)) return out_;
    if (mem_) {
        // A layout already present is kept; it is defined only for a table without fields. The
        // rows are filled during the passes, so they remain available even when the file is
        // refused.
        mem_->Close();
        if (mem_->FieldCount() == 0) DefineMemRejMag(*mem_);
        mem_->CreateDataSet();
    }
    const std::string yearFolder =
        qz::os::JoinPath(in_.companyDataPath, std::to_string(in_.currentYear) + in_.yearSuffix);
    std::vector<std::string> lines;
    qz::core::JpkRunHeader header;
    header.purposeInFile = qz::core::JpkPurposeInFile(kind, in_.purpose);
    header.timestamp = in_.timestamp;
    header.dateFrom = in_.dateFrom;
    header.dateTo = in_.dateTo;
    qz::core::AppendJpkHeaderAndSubject(lines, kind, header, in_.subject);
    // The warehouse is named by the company's short name (never empty: the symbol stands in).
    const std::string warehouse = Blank(in_.warehouseName) ? in_.companySymbol : in_.warehouseName;
    lines.push_back(JpkElement("Magazyn", JpkXmlText(warehouse)));
    for (const Pass& p : kPasses) Body(p, yearFolder, lines);
    lines.push_back("</JPK>");
    if (mem_ && mem_->Active()) mem_->First();

    if (!problems_.empty()) {
        std::vector<std::string> text{"Plik " + std::string(kKod) + " nie został utworzony.",
                                      "Dane niezgodne ze schematem pliku:", ""};
        text.insert(text.end(), problems_.begin(), problems_.end());
        text.insert(text.end(), {"", "- Popraw te dowody i ponownie uruchom funkcję generowania pliku " + std::string(kKod)});
        std::string joined;
        // Puts the separator before each entry but the first, so the message has no leading empty
        // line.
        for (std::size_t i = 0; i < text.size(); ++i) joined += (i ? "\r" : "") + text[i];
        ShowWarning("Uwaga - błąd !", joined);
        return out_;
    }
    // Reached only when there are no problems, so the user is not told about rounding in a file
    // that will not exist.
    if (!rounded_.empty()) {
        std::string joined = "Kwoty zapisane w pliku po zaokrągleniu do groszy :\r";
        for (const auto& r : rounded_) joined += "\r" + r;
        ShowWarning("Uwaga !", joined);
    }

    const std::string folder = qz::os::JoinPath(in_.paramFolderPath, "JPK");
    const std::string fileName =
        qz::core::JpkFileName(kind, in_.companySymbol, in_.purpose, in_.dateFrom, in_.dateTo, ".xml");
    // Set before writing, so a path in the outcome does not prove that the file exists; written
    // does.
    out_.path = qz::os::JoinPath(folder, fileName);
    if (!qz::os::MakeFolders(folder)) {
        ShowWarning("Uwaga - błąd zapisu !", "Nie można utworzyć folderu " + folder);
        return out_;
    }
    const std::string failure =
        qz::core::WriteJpkFiles({{out_.path, qz::core::JpkJoinLines(lines), qz::os::Encoding::Utf8, [](std::string_view name) {
                                      // Picks elements by the start of their name: CenaJednPZ and
                                      // SumaWZ match, NumerPZ and DataPZ do not. A new numeric
                                      // element with another beginning has to be added to this
                                      // list.
                                      for (std::string_view lead : {"Cena", "Ilosc", "Wartosc", "Suma", "Liczba"})
                                          if (name.substr(0, lead.size()) == lead) return true;
                                      return false;
                                  }}});
    // An empty text means success; otherwise it is the message to show.
    if (!failure.empty()) {
        ShowWarning("Uwaga - błąd zapisu !", failure);
        return out_;
    }
    out_.written = true;
    // With both groups empty the file has still been written, and this warning takes the place of
    // the success box.
    if (out_.pzDocuments + out_.wzDocuments == 0) {
        ShowWarning("Uwaga !", MessageLines({"Brak danych w rejestrach w okresie ", Period(), "",
                                             "- Program pomija niezaksięgowane dowody",
                                             "- Sprawdź czy wszystkie dowody są zaksięgowane",
                                             "- Zmień zakres dat od ... do."}));
    } else {
        ShowInformation(qz::core::JpkCreatedCaption(kind), qz::core::JpkCreatedText(folder, fileName));
    }
    return out_;
}

}  // namespace

// Runs one export and turns any standard exception, such as one thrown while reading a table, into
// a warning. The caller then gets a default outcome, so counts gathered before the failure are
// lost.
JpkMagOutcome WriteJpkMagFile(const JpkMagInput& input, ClientDataSet* memRejMag) {
    MagRun run(input, memRejMag);
    try {
        return run.Run();
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\rPlik JPK_MAG nie został utworzony.");
    }
    return JpkMagOutcome{};
}

// ---- The main window's command --------------------------------------------------------------

void AskWarehousePeriod(const std::string& caption) {
    // Fills the date dialog from the context and stores the answer there. It returns nothing, so
    // callers must read DialogConfirmed before relying on the dates.
    WarehouseContext& c = Mag();
    c.DialogText = caption;
    qz::shared::DateRangeRequest q;
    q.caption = caption;
    q.format.yearFirst = c.DateOrderIsYmd;
    q.format.separator = c.DateSeparator.empty() ? std::string("-") : c.DateSeparator;
    q.currentYearText = c.CurrentYearText;
    q.currentMonthText = c.CurrentMonthText;
    q.todayIso = c.TodayIso;
    q.dateFrom = c.DateFrom;
    // The month is limited to 1..12 before use, so 0 counts as January and 13 as December.
    c.LastDayOfMonth = qz::shared::LastDayOfMonthText(std::max(1, std::min(12, c.CurrentMonth)), c.CurrentYear);
    qz::shared::TDataQueryDlgM dialog(q);
    const qz::shared::DateRangeAnswer a = qz::shared::RunDateQuery(dialog);
    c.DialogConfirmed = a.confirmed;
    // The dates are stored whether or not the dialog was confirmed.
    c.DateFrom = a.dateFrom;
    c.DateTo = a.dateTo;
}

// Goes through the steps of the menu command: confirmation, period, parameter record, form. Each
// step that fails or is declined ends the command, so showForm runs only after the record has been
// written.
void JpkMagCommand(const std::function<void()>& showForm) {
    WarehouseContext& c = Mag();
    if (c.DataEngineFailed) return;
    if (!qz::core::AskInformation(
            "Uwaga !",
            "Utworzenie pliku JPK_MAG(1)\r\rZaleca się wykonanie : Narzędzia -> Renumeracja Lp dziennika\rporządkujące "
            "kolejność numerów dziennika chronologicznie.\rZignoruj to jeżeli kolejność jest prawidłowa.\r\rCzy chcesz "
            "uruchomić procedurę generującą plik JPK_MAG ?"))
        return;
    AskWarehousePeriod("Varoror JPK_MAG za okres Od..Do:");
    // Compares the start of the date with the year's text: 2024-05-01 fits 2024. The test for
    // empty text is needed because an empty year would match every date.
    auto inYear = [&](const std::string& d) { return d.compare(0, c.CurrentYearText.size(), c.CurrentYearText) == 0 && !c.CurrentYearText.empty(); };
    if (!c.DialogConfirmed || !inYear(c.DateFrom) || !inYear(c.DateTo)) return;
    // Must be set before the parameters are written, since the record carries it as NrJPK.
    c.JpkKind = 6;
    if (!WriteWarehouseAddInParameters()) return;
    showForm();
}

}  // namespace qz::warehouse
