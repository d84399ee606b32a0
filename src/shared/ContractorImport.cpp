/*
 * Adds contractors to a company's data in two ways, leaving alone those whose symbol is already
 * present. One copies rows from a contractor table in another folder, in a single transaction. The
 * other takes CSV records: a stored scheme says which column feeds which field, ConvertCsvRecord
 * makes a row of each record, a work table can hold the rows, and WriteCsvContractors appends them
 * to the open dataset and applies it once. New postal codes found on the way join that apply
 * through a companion object, so that both are written in one unit.
 */
#include "shared/ContractorImport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/TableDef.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRules.h"

namespace qz::shared {

using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Counts characters with CharCount, not bytes: "AB" becomes "AB---". An empty string becomes
// "-----", so a caller for whom empty means "no symbol" must test for it first.
std::string PadDashes(std::string s) {
    while (qz::os::CharCount(s) < 5) s += '-';
    return s;
}

std::string Without(const std::string& s, const std::string& chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string::npos) out += c;
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Cut(const std::string& s, std::size_t n) { return qz::os::LeftChars(s, n); }

}  // namespace

// --- Import from another contractor table ---------------------------------------------

const std::vector<std::string>& ContractorImportFields() {
    static const std::vector<std::string> f = {"SYMBOLKL", "NAZWASKR", "NIP",    "KOD",       "MIASTO",
                                               "ULICA",    "NRDOM",    "NRLOK",  "NAZWA1",    "PRZELNAZ1",
                                               "PRZELNAZ2", "PRZELRACH", "DOPISEK"};
    return f;
}

std::string ImportedContractorSymbol(const std::string& sourceSymbol) {
    return PadDashes(CleanContractorSymbol(sourceSymbol));
}

// Refuses the target's own folder, then opens both tables and checks the source, then copies. A
// failure before the copying returns with nothing written; a failure at a row leaves the loop but
// still reaches the commit.
TableImportResult ImportContractorsFromTable(const std::string& targetFolder, const std::string& targetFile,
                                             const std::string& sourceFile) {
    namespace fs = std::filesystem;
    TableImportResult r;
    // Lets two spellings of one folder compare equal, with dots and links resolved and letter case
    // levelled. If weakly_canonical reports an error, the path is compared as given.
    auto canonical = [](const fs::path& p) {
        std::error_code ec;
        fs::path c = fs::weakly_canonical(p, ec);
        return qz::os::UpperCase((ec ? p : c).string());
    };
    const fs::path source(sourceFile);
    if (canonical(source.parent_path()) == canonical(fs::path(targetFolder))) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
        r.refused = true;
        return r;
    }
    const std::string sourceName = qz::os::UpperCase(source.filename().string());
    qz::db::Table target, src;
    // Reports and marks the failure but does not leave the function: each caller must return,
    // break or go on by itself.
    auto stop = [&](const std::string& error) {
        qz::ui::Messages().Show(
            MessageKind::WarningOk, "Uwaga !",
            error + "\r\r" + "Problem podczas próby zapisu do zbioru : " + targetFile + "\r\r" +
                "Można importować tylko z plików utworzonych w programach " + "\r" +
                "QZ100 (ryczałt, KPiR), fakturowania i magazynu (Varoror) pakietu QZtek" + "\r" +
                "Sprawdź poprawność wczytywanego zbioru : " + sourceName);
        r.failed = true;
    };
    try {
        target.Open(targetFolder, targetFile);
        src.Open(source.parent_path().string(), source.filename().string());
        // A source without one of the fields could not give a single whole row.
        for (const auto& f : ContractorImportFields())
            if (src.FieldIndex(f) < 0) throw std::runtime_error("Pole '" + f + "' nie zostało znalezione.");
    } catch (const std::exception& e) {
        stop(e.what());
        return r;
    }
    // One transaction for speed; it is committed also after a failed row, so the
    // rows written before it stay.
    target.StartTransaction();
    for (src.First(); !src.Eof(); src.Next()) {
        try {
            const std::string original = src.FieldByName("SYMBOLKL").AsString();
            // The key is looked up in its converted form, because that is the form stored;
            // `original` would miss contractors imported earlier.
            const std::string symbol = ImportedContractorSymbol(original);
            if (target.FindKey({Value(symbol)})) {
                ++r.skipped;
                continue;
            }
            target.Append();
            target.SetField("SYMBOLKL", Value(symbol));
            for (const auto& f : ContractorImportFields())
                if (f != "SYMBOLKL" && f != "NIP") target.SetField(f, src.FieldByName(f));
            const std::string nip = src.FieldByName("NIP").AsString();
            // A missing NIP is replaced by the symbol as the source spells it: "ab" stays "ab"
            // here, while SYMBOLKL gets "AB---".
            target.SetField("NIP", Value(nip.empty() ? original : nip));
            target.SetField("GRUPA", Value(std::int64_t(0)));
            target.SetField("OSTDATA", Value(std::string()));
            target.Post();
            ++r.added;
        } catch (const std::exception& e) {
            // Drops the half-filled row, so that the commit below takes only rows posted in full.
            if (target.Active()) target.Cancel();
            stop(e.what());
            break;
        }
    }
    try {
        target.Commit();
    } catch (const std::exception& e) {
        // A row failure has already been reported, so a failing commit adds no second message.
        // `added` returns to 0 because rows are counted at Post, before the commit that keeps
        // them.
        if (!r.failed) stop(e.what());
        r.added = 0;
    }
    src.Close();
    target.Close();
    if (!r.failed) qz::ui::Messages().Show(MessageKind::InformationOk, "Informacja", "Import kontrahentów zakończony.");
    return r;
}

// --- CSV schemes ------------------------------------------------------------------------

namespace {

// One row per scheme. The names start at Combo2, so field box i lives in Combo(i + 2): box 0 in
// Combo2, box 8 in Combo10. Loading and saving rely on this shift.
qz::db::TableDef SchemeDef() {
    qz::db::TableDef d;
    d.fileName = CsvSchemeFile;
    d.fields.push_back(qz::db::I("ID"));
    for (int i = 2; i <= 10; ++i) d.fields.push_back(qz::db::I("Combo" + std::to_string(i)));
    d.primaryKey = {"ID"};
    return d;
}

// The widths repeat the limits of the converters below: 14 for the symbol, 13 for the NIP, 55 for
// a name, 30 for town and street, 5 for house and flat. Change both together.
qz::db::TableDef WorkDef() {
    qz::db::TableDef d;
    d.fileName = CsvWorkFile;
    using qz::db::A;
    d.fields = {qz::db::I("ID"), qz::db::I("Wyb"), A("SymbolKl", 14), A("NIP", 13), A("Nazwa1", 55), A("Nazwa2", 55),
                A("KodP", 6),    A("Miasto", 30),  A("Ulica", 30),    A("Nrdom", 5), A("NrLok", 5),   A("Opis1", 55),
                A("Opis2", 55)};
    d.primaryKey = {"ID"};
    return d;
}

}  // namespace

void EnsureCsvSchemeTable(const std::string& companyFolder) {
    if (qz::db::Table::Exists(companyFolder, CsvSchemeFile)) return;
    qz::db::Table::Create(companyFolder, SchemeDef());
    qz::db::Table t;
    t.Open(companyFolder, CsvSchemeFile);
    t.StartTransaction();
    for (int id = 0; id <= 3; ++id) {
        t.Append();
        t.SetField("ID", Value(std::int64_t(id)));
        for (int i = 2; i <= 10; ++i) t.SetField("Combo" + std::to_string(i), Value(std::int64_t(0)));
        t.Post();
    }
    t.Commit();
}

CsvColumnChoice LoadCsvScheme(const std::string& companyFolder, int scheme) {
    CsvColumnChoice c{};
    EnsureCsvSchemeTable(companyFolder);
    qz::db::Table t;
    t.Open(companyFolder, CsvSchemeFile);
    // A scheme without a row gets one with zeros, and `c`, still all zeros, is returned.
    // SaveCsvScheme depends on this, as it writes only to a row that exists.
    if (!t.FindKey({Value(std::int64_t(scheme))})) {
        t.Append();
        t.SetField("ID", Value(std::int64_t(scheme)));
        for (int i = 2; i <= 10; ++i) t.SetField("Combo" + std::to_string(i), Value(std::int64_t(0)));
        t.Post();
        return c;
    }
    for (int i = 0; i < kCsvFieldBoxes; ++i) {
        const auto v = t.FieldByName("Combo" + std::to_string(i + 2)).AsInt();
        // A stored number outside 0 to 25 is read as 0, no column; the table keeps it as it was.
        c[std::size_t(i)] = (v >= 0 && v <= 25) ? int(v) : 0;
    }
    return c;
}

void SaveCsvScheme(const std::string& companyFolder, int scheme, const CsvColumnChoice& columns) {
    EnsureCsvSchemeTable(companyFolder);
    qz::db::Table t;
    t.Open(companyFolder, CsvSchemeFile);
    // An unknown scheme is not saved and raises no error. Its row has to come from
    // EnsureCsvSchemeTable or an earlier LoadCsvScheme.
    if (!t.FindKey({Value(std::int64_t(scheme))})) return;
    t.Edit();
    for (int i = 0; i < kCsvFieldBoxes; ++i)
        t.SetField("Combo" + std::to_string(i + 2), Value(std::int64_t(columns[std::size_t(i)])));
    t.Post();
}

// --- CSV conversion ---------------------------------------------------------------------

std::string CsvContractorSymbol(const std::string& text) {
    const std::string s = Without(text, "&\";");
    if (s.empty()) return {};
    std::string out = CleanContractorSymbol(s);
    // Left empty when cleaning removes everything, so that WriteCsvContractors can fall back to
    // the NIP; padding would give "-----", a symbol like any other.
    if (!out.empty()) out = PadDashes(out);
    return Cut(out, 14);
}

std::string CsvContractorNip(const std::string& text) {
    const std::string s = Without(text, "&\";");
    std::string out;
    for (char c : qz::os::UpperAsciiFold(s))
        if (IsDigit(c) || (c >= 'A' && c <= 'Z')) out += c;
    return Cut(out, 13);
}

// A postal code is taken when its digits and dashes, in their order, make "nn-nnn";
// the code so found is stored (the rest of the column, a town after it for
// instance, would not fit the field's six characters).
std::string CsvPostcode(const std::string& text) {
    // "34-500 Zakopane" gives "34-500", but a digit anywhere counts: "34-500 Zakopane 1" gives
    // "34-5001" and falls to the default code.
    std::string code;
    for (char c : text)
        if (IsDigit(c) || c == '-') code += c;
    // Six characters with their one dash at index 2 leave five digits; without the count "34-5-0"
    // would pass.
    if (code.size() == 6 && code[2] == '-' && std::count(code.begin(), code.end(), '-') == 1) return code;
    return DefaultPostcode;
}

std::string CsvTown(const std::string& text) {
    const std::string up = qz::os::UpperCaseAllLetters(text);
    // Steps over a postal code before the town, so "34-500 Zakopane" starts at the Z. A text of
    // nothing else ends in the default town.
    const auto b = up.find_first_not_of(" -0123456789");
    const std::string town = b == std::string::npos ? std::string() : TrimBlanks(up.substr(b));
    return town.empty() ? std::string(DefaultTown) : Cut(town, 30);
}

// A leading "UL" goes only as the word "UL" or "UL." ("ULICZNA" keeps its letters);
// a dot and a blank after it go too.
std::string CsvStreet(const std::string& text) {
    std::string s = qz::os::UpperCaseAllLetters(text);
    if (s.rfind("UL.", 0) == 0) s.erase(0, 3);
    else if (s == "UL" || s.rfind("UL ", 0) == 0) s.erase(0, 2);
    if (s.size() > 2 && s[0] == '.') s.erase(0, 1);
    s = TrimBlanks(s);
    return Cut(s, 30);
}

// The number part of an address column: the text whole when it is one word (or
// its last blank stands second), otherwise its last word, taken together with the
// word before when that one ends in a digit ("12 A"), and together with "<n> M"
// when a lone "M" separates house and flat ("12 M 3"). The house number runs to
// the first "/" or, without one, to the first "M"; the flat number follows it.
HouseNumber CsvHouseNumber(const std::string& text) {
    // First the tail holding the number is cut out, then it is split. "POLNA 12/3" has its last
    // blank at 5, so the tail is "12/3", the house 12 and the flat 3.
    const std::string t = qz::os::UpperCaseAllLetters(text);
    std::string tail = t;
    const auto lastBlank = t.find_last_of(' ');
    // The search from index 1 passes over a leading blank. A last blank at index 1 has one
    // character before it, so "1 A" stays whole.
    const bool oneWord = t.find(' ', 1) == std::string::npos || lastBlank == 1;
    if (!oneWord) {
        tail = t.substr(lastBlank + 1);
        // In "POLNA 12 A" the last blank is at 8, after a digit, and the one before it at 5, so
        // the tail is "12 A". A trailing blank goes the same way: "POLNA 12 " gives "12 ", trimmed
        // at the end.
        if (lastBlank > 0 && IsDigit(t[lastBlank - 1])) {
            const auto before = t.find_last_of(' ', lastBlank - 1);
            tail = before == std::string::npos ? t : t.substr(before + 1);
        } else if (lastBlank >= 2 && t[lastBlank - 1] == 'M' && t[lastBlank - 2] == ' ') {
            // "... 12 M 3": the house number before the lone M.
            const std::string head = TrimBlanks(t.substr(0, lastBlank - 2));
            // For "POLNA 12 M 3" the head is "POLNA 12" and the house "12". The tail is rebuilt as
            // "12M3", so the split below needs no case for it.
            const auto hb = head.find_last_of(' ');
            const std::string house = hb == std::string::npos ? head : head.substr(hb + 1);
            if (!house.empty() && IsDigit(house[0])) tail = house + "M" + t.substr(lastBlank + 1);
        }
    }
    HouseNumber h;
    std::size_t cut = tail.find('/');
    if (cut == std::string::npos) cut = tail.find('M');
    if (cut == std::string::npos) {
        h.house = tail;
    } else {
        h.house = tail.substr(0, cut);
        h.flat = tail.substr(cut + 1);
    }
    h.house = Cut(TrimBlanks(h.house), 5);
    h.flat = Cut(TrimBlanks(h.flat), 5);
    return h;
}

CsvContractorRow ConvertCsvRecord(const std::vector<std::string>& columns, const CsvColumnChoice& choice) {
    auto col = [&](int box) -> std::string {
        const int n = choice[std::size_t(box)];
        // Columns count from 1. Zero, or a number beyond a short record, gives an empty text
        // instead of reading outside the vector; code and town then get their defaults.
        if (n < 1 || n > int(columns.size())) return {};
        return columns[std::size_t(n - 1)];
    };
    CsvContractorRow r;
    r.symbol = CsvContractorSymbol(col(0));
    r.nip = CsvContractorNip(col(1));
    r.nazwa1 = Cut(qz::os::UpperCaseAllLetters(col(2)), 55);
    r.nazwa2 = Cut(qz::os::UpperCaseAllLetters(col(3)), 55);
    r.kodP = CsvPostcode(col(4));
    r.miasto = CsvTown(col(5));
    r.ulica = CsvStreet(col(6));
    // Each box keeps one half of the split, so both may name the same column: "12/3" gives 12 here
    // and 3 below.
    r.nrDom = CsvHouseNumber(col(7)).house;
    r.nrLok = CsvHouseNumber(col(8)).flat;
    return r;
}

void WriteCsvWorkTable(const std::string& companyFolder, const std::vector<CsvContractorRow>& rows) {
    // Rows of an earlier run go with the old table, including Wyb and the Opis fields; the IDs
    // start again at 1.
    if (qz::db::Table::Exists(companyFolder, CsvWorkFile)) qz::db::Table::Delete(companyFolder, CsvWorkFile);
    qz::db::Table::Create(companyFolder, WorkDef());
    qz::db::Table t;
    t.Open(companyFolder, CsvWorkFile);
    t.StartTransaction();
    std::int64_t id = 0;
    for (const auto& r : rows) {
        t.Append();
        t.SetField("ID", Value(++id));
        t.SetField("Wyb", Value(std::int64_t(0)));
        t.SetField("SymbolKl", Value(r.symbol));
        t.SetField("NIP", Value(r.nip));
        t.SetField("Nazwa1", Value(r.nazwa1));
        t.SetField("Nazwa2", Value(r.nazwa2));
        t.SetField("KodP", Value(r.kodP));
        t.SetField("Miasto", Value(r.miasto));
        t.SetField("Ulica", Value(r.ulica));
        t.SetField("Nrdom", Value(r.nrDom));
        t.SetField("NrLok", Value(r.nrLok));
        t.SetField("Opis1", Value(std::string()));
        t.SetField("Opis2", Value(std::string()));
        t.Post();
    }
    t.Commit();
}

std::vector<CsvContractorRow> ReadCsvWorkTable(const std::string& companyFolder) {
    std::vector<CsvContractorRow> rows;
    if (!qz::db::Table::Exists(companyFolder, CsvWorkFile)) return rows;
    qz::db::Table t;
    t.Open(companyFolder, CsvWorkFile);
    for (t.First(); !t.Eof(); t.Next()) {
        CsvContractorRow r;
        r.symbol = t.FieldByName("SymbolKl").AsString();
        r.nip = t.FieldByName("NIP").AsString();
        r.nazwa1 = t.FieldByName("Nazwa1").AsString();
        r.nazwa2 = t.FieldByName("Nazwa2").AsString();
        r.kodP = t.FieldByName("KodP").AsString();
        r.miasto = t.FieldByName("Miasto").AsString();
        r.ulica = t.FieldByName("Ulica").AsString();
        r.nrDom = t.FieldByName("Nrdom").AsString();
        r.nrLok = t.FieldByName("NrLok").AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// --- Writing the new contractors -----------------------------------------------------

namespace {

struct NewPostcode {
    std::string kod, poczta;
};

// Adds the codes the table lacks; each row added is recorded in the unit, when one is given.
void AppendPostcodes(qz::db::Table& t, const std::vector<NewPostcode>& codes, qz::db::WriteUnit* unit) {
    for (const NewPostcode& c : codes) {
        if (t.FindKey({Value(c.kod)})) continue;
        t.Append();
        t.SetField("KOD", Value(c.kod));
        t.SetField("POCZTA", Value(c.poczta));
        t.Post();
        if (unit) unit->RecordNewRow(t, t.RowId());
    }
}

// While it lives, the new postal codes go into the same write unit as the
// contractors' change log of `ds`: a stop at any moment leaves the new
// contractors with their codes, or neither.
class PostcodesWithContractors {
public:
    PostcodesWithContractors(const qz::data::ClientDataSet& ds, std::string folder, std::string file,
                             const std::vector<NewPostcode>& codes)
        : ds_(ds), folder_(std::move(folder)), file_(std::move(file)), codes_(codes) {
        // The callbacks depend on one another through `table_`: `join` opens it, `write` fills it,
        // `done` releases it. They capture `this`, so the object cannot be copied and must remove
        // them before it dies. `ds_` is a reference and must outlive it.
        qz::data::SaveUnit::Companion c;
        c.join = [this](const std::vector<qz::data::ClientDataSet*>& sets) {
            std::vector<qz::db::Table*> tables;
            // An empty list keeps the codes out of this save, when they are already written, when
            // there are none or when `ds_` is not being saved. `table_` then stays null and
            // `write` does nothing.
            if (written_ || codes_.empty() || std::find(sets.begin(), sets.end(), &ds_) == sets.end()) return tables;
            table_ = std::make_unique<qz::db::Table>();
            table_->Open(folder_, file_);
            tables.push_back(table_.get());
            return tables;
        };
        c.write = [this](qz::db::WriteUnit& unit) {
            if (table_) AppendPostcodes(*table_, codes_, &unit);
        };
        c.done = [this](bool written) {
            // Set only after a successful save that included the table, so a failed one can be
            // tried again while the object lives.
            if (written && table_) written_ = true;
            table_.reset();
        };
        c.holds = [this](const qz::data::ClientDataSet& ds) { return &ds == &ds_ && !written_ && !codes_.empty(); };
        id_ = qz::data::SaveUnit::AddCompanion(std::move(c));
    }
    ~PostcodesWithContractors() { qz::data::SaveUnit::RemoveCompanion(id_); }
    PostcodesWithContractors(const PostcodesWithContractors&) = delete;
    PostcodesWithContractors& operator=(const PostcodesWithContractors&) = delete;
    bool Written() const { return written_; }

private:
    const qz::data::ClientDataSet& ds_;
    std::string folder_, file_;
    std::vector<NewPostcode> codes_;
    std::unique_ptr<qz::db::Table> table_;
    bool written_ = false;
    int id_ = 0;
};

}  // namespace

CsvWriteResult WriteCsvContractors(const std::vector<CsvContractorRow>& rows, qz::data::ClientDataSet& ds,
                                   const std::string& yearFolder,
                                   const std::function<bool(qz::data::ClientDataSet&)>& apply) {
    using qz::data::DataSetState;
    CsvWriteResult res;
    // A pending edit is posted before the filter and index change. Both settings stay changed
    // after the call.
    if (ds.State() != DataSetState::Browse) ds.Post();
    ds.SetFiltered(false);
    ds.SetIndexFieldNames("SYMBOLKL");
    const char* postcodesFile = "Miastau.db";
    std::vector<NewPostcode> newCodes;
    std::unordered_set<std::string> knownCodes;
    try {
        if (!qz::db::Table::Exists(yearFolder, postcodesFile)) {
            qz::db::TableDef def;
            def.fileName = postcodesFile;
            def.fields = {qz::db::A("KOD", 6), qz::db::A("POCZTA", 30), qz::db::A("POWIAT", 30),
                          qz::db::A("WOJEW", 30)};
            def.primaryKey = {"KOD"};
            qz::db::Table::Create(yearFolder, def);
        }
        qz::db::Table postcodes;
        postcodes.Open(yearFolder, postcodesFile);
        postcodes.ForEachRow([&](const std::vector<Value>& row) {
            knownCodes.insert(row[std::size_t(postcodes.FieldIndex("KOD"))].AsString());
        });
    } catch (const std::exception& e) {
        // The contractors keep their codes; the list of codes misses them.
        res.postcodeError = e.what();
    }
    // The symbols the year has, letter case ignored.
    std::unordered_set<std::string> known;
    {
        // A clone leaves the cursor of `ds` in place, and its filter is off so that hidden
        // contractors count as present.
        auto k = ds.CloneCursor();
        k->SetFiltered(false);
        for (k->First(); !k->Eof(); k->Next()) known.insert(qz::os::FoldCase(k->FieldByName("SYMBOLKL").AsString()));
    }
    {
        // The list over the dataset is not redrawn row by row.
        struct ControlsHeld {
            qz::data::ClientDataSet& d;
            explicit ControlsHeld(qz::data::ClientDataSet& x) : d(x) { d.DisableControls(); }
            ~ControlsHeld() { d.EnableControls(); }
        } held(ds);
        for (const auto& row : rows) {
            std::string symbol = row.symbol, nip = row.nip;
            // Symbol and NIP stand in for each other: with no symbol, NIP "123" becomes "123--"
            // and serves as both; with no NIP, the symbol is cut to 13. An empty NIP is not
            // padded, since "-----" would get past the empty test below.
            if (symbol.empty()) {
                if (!nip.empty()) nip = PadDashes(nip);
                symbol = nip;
            } else if (nip.empty()) {
                nip = Cut(symbol, 13);
            }
            if (symbol.empty()) {
                ++res.skippedEmpty;
                continue;
            }
            std::string kod = row.kodP;
            if (qz::os::CharCount(kod) == 6) {
                // A code the list lacks needs a town for its POCZTA field; without one the
                // contractor gets the default code instead. The set takes the new code at once, so
                // a second row does not collect it again.
                if (kod != DefaultPostcode && !knownCodes.count(kod)) {
                    if (!row.miasto.empty()) {
                        if (res.postcodeError.empty()) {
                            knownCodes.insert(kod);
                            newCodes.push_back({kod, row.miasto});
                        }
                    } else {
                        kod = DefaultPostcode;
                    }
                }
            } else {
                kod = DefaultPostcode;
            }
            // A failed insert means the year has the symbol or an earlier row just added it, so
            // the first of two equal rows wins. A row skipped here may already have left its
            // postal code in `newCodes`.
            if (!known.insert(qz::os::FoldCase(symbol)).second) {
                ++res.skippedExisting;
                continue;
            }
            ds.Append();
            ds.FieldByName("SYMBOLKL").SetAsString(symbol);
            if (auto* f = ds.FindField("NAZWASKR")) f->SetAsString(Cut(row.nazwa1, std::size_t(std::max(f->Size(), 1))));
            if (auto* f = ds.FindField("NAZWA1"))
                f->SetAsString(Cut(TrimBlanks(row.nazwa1 + " " + row.nazwa2), std::size_t(std::max(f->Size(), 1))));
            ds.FieldByName("NIP").SetAsString(nip);
            ds.FieldByName("KOD").SetAsString(kod);
            ds.FieldByName("MIASTO").SetAsString(row.miasto);
            ds.FieldByName("ULICA").SetAsString(row.ulica);
            ds.FieldByName("NRDOM").SetAsString(row.nrDom);
            ds.FieldByName("NRLOK").SetAsString(row.nrLok);
            if (auto* f = ds.FindField("GRUPA")) f->SetAsInteger(0);
            ds.Post();
            ++res.added;
        }
    }
    // All pending changes count, so edits waiting before the call are applied too, even when no
    // row was added.
    if (ds.ChangeCount() > 0) {
        // The new contractors and their new postal codes are written together, in
        // one apply: a stop or a refusal leaves all of them or none.
        PostcodesWithContractors together(ds, yearFolder, postcodesFile, newCodes);
        ++res.applies;
        if (apply && !apply(ds)) res.applyFailed = true;
        // The companion is asked, not the result of `apply`: with an empty `apply` nothing fails,
        // yet no code was written.
        if (!together.Written() && !newCodes.empty() && res.postcodeError.empty())
            res.postcodeError = res.applyFailed ? "nowe kody zapisuje się tylko razem z nowymi kontrahentami"
                                                : "zbiór nie został zapisany razem z kontrahentami";
    } else if (!newCodes.empty()) {
        // Codes of contractors the year already holds: one transaction of their own.
        try {
            qz::db::Table postcodes;
            postcodes.Open(yearFolder, postcodesFile);
            postcodes.StartTransaction();
            try {
                AppendPostcodes(postcodes, newCodes, nullptr);
                postcodes.Commit();
            } catch (...) {
                // Rolled back while the table is still open, then passed on to the outer handler,
                // which turns the error into `postcodeError`.
                if (postcodes.InTransaction()) postcodes.Rollback();
                throw;
            }
        } catch (const std::exception& e) {
            res.postcodeError = e.what();
        }
    }
    return res;
}

std::string CsvWriteMessage(const CsvWriteResult& r) {
    const std::string postcodes =
        r.postcodeError.empty()
            ? ""
            : "\r\rNie zapisano nowych kodów pocztowych w zbiorze Miastau.db:\r- " + r.postcodeError;
    // Tested first, because `added` can be above 0 here although the rows are only in the dataset.
    if (r.applyFailed)
        return "Eksport kontrahentów nie został zakończony.\r\rNowi kontrahenci (" + std::to_string(r.added) +
               ") nie zostali zapisani w zbiorze kontrahentów;\rczekają na zapis danych roku." + postcodes;
    if (r.added == 0)
        return "Brak danych lub symbole kontrahentów już istnieją.\r\r"
               "-Program kopiuje dane tylko w sytuacji braku symbolu kontrahenta.\r"
               "-Program nie aktualizuje zmian w istniejących zapisach.";
    // The default code and town are spelled out in this text and must follow DefaultPostcode and
    // DefaultTown.
    return "Eksport kontrahentów zakończony.\r\rSkopiowano dane " + std::to_string(r.added) +
           " nowych kontrahentów.\r\r- W przypadku braku kodu pocztowego program wstawia \r"
           "  domyślnie 34-500 (poczta ZAKOPANE) \r  Należy zaktualizować kody pocztowe dla tych kontrahentów.\r\r"
           "- W przypadku braku NIPu program wstawia \r  SYMBOL danego kontrahenta." + postcodes;
}

}  // namespace qz::shared
