/*
 * Supplies the machinery for preparing a year's tables: a runner for named steps, a reporter that
 * collects notices and failures, in-memory copies of old tables, and staged tables that are filled
 * aside and then installed. A failing step is recorded and the following ones still run. Rows
 * refused as repeated are skipped and can be listed for the operator once the new table is in
 * place. The postal-code table is prepared here too, merged from the sources found in the system
 * folder and the previous year.
 */
#include "core/YearPrepFrame.h"


#include "core/CompanyYear.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::core {

using qz::db::DbError;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

// The text goes into the report as well as into a box, so the caller can still read it after the
// box is closed.
void PrepReporter::Notice(const std::string& text, const std::string& caption) {
    report.notices.push_back(text);
    ShowWarning(caption, text);
}

namespace {
constexpr const char* kNothingCarried =
    "Dane poprzedniego roku nie zostaną przeniesione na nowy rok, aby nie przenosić danych niepełnych.";
}  // namespace

// The first call settles whether the previous year can be read, and later calls reuse the answer,
// so recovery is not repeated for each step. An empty folder name counts as whole without a
// recovery attempt, so a caller can get "" back, meaning there is no previous year.
const std::string& PrepReporter::PreviousYear() {
    // A save of that year stopped half-way is journalled in its own folder (the
    // journal names every table the save wrote, the postal codes among them), and
    // is put back whole from there.
    if (previous_ == Previous::Unchecked)
        previous_ = previousYear_.empty() || RecoverInterruptedSave(previousYear_, kNothingCarried) ? Previous::Whole
                                                                                                 : Previous::Refused;
    // Thrown at each call after a refusal, so every step that needs the old data fails. The empty
    // caption makes RunPrepSteps record the failure without another box.
    if (previous_ == Previous::Refused) throw StepFailed("", kNothingCarried);  // said already
    return previousYear_;
}

// ---- Messages ----------------------------------------------------------------

std::string CreationMessage(const std::string& engineText, const std::string& table, bool registerTable) {
    std::string s = engineText + "\r\r" + "Problem podczas próby utworzenia zbioru : " + table;
    if (registerTable) s += "\rZakończ program i spróbuj ponownie uruchomić.";
    return s;
}

std::string WideningMessage(const std::string& engineText, const std::string& table) {
    return engineText + "\r" + "Wystąpił błąd przy tworzeniu zbioru : " + table;
}

std::string DeletionMessage(const std::string& engineText, const std::string& table) {
    return engineText + "\r\r" + "Wystąpił błąd przy próbie usunięcia nieaktualnego pliku : " + table;
}

std::string OpeningMessage(const std::string& engineText, const std::string& table) {
    return engineText + "\r\r" + "Problem podczas próby otwarcia zbioru : " + table;
}

std::string WritingMessage(const std::string& engineText, const std::string& table) {
    return engineText + "\r\r" + "Problem podczas próby zapisu do zbioru : " + table;
}

// ---- The step runner ---------------------------------------------------------

void RunPrepSteps(PrepReporter& run, const std::vector<PrepStep>& steps, const std::string& registerTable) {
    // The try block is inside the loop, so an exception ends its own step and the next one still
    // starts.
    for (const auto& step : steps) {
        try {
            step.run();
        } catch (const StepFailed& e) {
            // This kind of failure brings its finished wording; the box appears only when it has a
            // caption.
            run.report.failures.push_back({step.table, e.text});
            if (!e.caption.empty()) ShowWarning(e.caption, e.text);
        } catch (const std::exception& e) {
            // Other exceptions are worded as a failure to create the step's table. The test for an
            // empty registerTable keeps a step without a table name from getting the restart
            // advice by matching "" with "".
            std::string text = CreationMessage(e.what(), step.table, !registerTable.empty() && step.table == registerTable);
            run.report.failures.push_back({step.table, text});
            ShowWarning("Uwaga !", text);
        }
    }
}

// ---- MemTable ----------------------------------------------------------------

MemTable MemTable::Read(const std::string& folder, const std::string& fileName) {
    // Copies the rows into memory and closes the table, so the caller works on the copy without
    // holding the file open. The names are kept in the same order as the values of each row, which
    // lets Index serve as the column number.
    MemTable m;
    qz::db::Table t;
    t.Open(folder, fileName);
    m.fileName_ = fileName;
    for (const auto& f : t.Fields()) m.names_.push_back(f.name);
    t.ForEachRow([&](const std::vector<Value>& row) { m.rows_.push_back(row); });
    t.Close();
    return m;
}

int MemTable::Index(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (qz::os::EqualNoCase(names_[i], name)) return static_cast<int>(i);
    return -1;
}

const Value& MemTable::Get(std::size_t r, const std::string& name) const {
    int i = Index(name);
    // An unknown field is an error here, whereas Index only returns -1; a row number past the end
    // makes at() throw std::out_of_range.
    if (i < 0) throw DbError("Field '" + name + "' not found in table " + fileName_);
    return rows_.at(r)[static_cast<std::size_t>(i)];
}

// ---- StagedTable -------------------------------------------------------------

StagedTable::StagedTable(const std::string& folder, const TableDef& def)
    : def_(def), built_(folder, def), table_(built_.Rows()) {}

StagedTable::~StagedTable() = default;

// The key is looked up exactly as given, in primary-key order. Unlike Append, this does not cut
// text to the field width, so the caller passes it already cut.
bool StagedTable::HasKey(const std::vector<Value>& key) { return table_.FindKey(key); }

bool StagedTable::Append(const PrepFieldValues& values, bool reportDuplicate) {
    // The primary key of the new row, when every key field is given.
    std::vector<Value> key;
    // The key is gathered in the order of the declaration, whatever the order of the values. If a
    // key field is missing, the partial key is dropped and the lookup is left out; the table
    // itself then decides at Post.
    for (const auto& k : def_.primaryKey) {
        const Value* v = nullptr;
        for (const auto& [name, value] : values)
            if (qz::os::EqualNoCase(name, k)) v = &value;
        if (!v) {
            key.clear();
            break;
        }
        // The key as the table stores it (A fields cut to their width).
        const auto* fd = def_.FindField(k);
        // With a width of 5, "200-10" and "200-12" are both looked up as "200-1", so the second
        // counts as a repeat. Without the cut the lookup would miss the stored row.
        if (fd && fd->type == qz::db::FieldType::Alpha && v->IsText())
            key.emplace_back(qz::os::LeftChars(v->AsString(), static_cast<std::size_t>(fd->size)));
        else
            key.push_back(*v);
    }
    if (!key.empty() && table_.FindKey(key)) {
        if (reportDuplicate) {
            std::string k;
            for (const auto& v : key) k += (k.empty() ? "" : ", ") + PrepText(v);
            skipped_.push_back(k);
        }
        return false;
    }
    table_.Append();
    for (const auto& [name, value] : values) table_.SetField(name, value);
    // SQLite keeps the basic result code in the low byte of an extended one: 2067, a unique
    // violation, gives 19 after the mask. Other engine errors are passed on and not treated as
    // duplicates.
    try {
        table_.Post();
    } catch (const DbError& e) {
        // A unique secondary index refused the row: skipped like a repeated key.
        if ((e.Code() & 0xff) != 19 /* SQLITE_CONSTRAINT */) throw;
        // Drops the refused row, so that the next Append starts with a fresh one.
        table_.Cancel();
        if (reportDuplicate) {
            std::string k;
            for (const auto& [name, value] : values) k += (k.empty() ? "" : ", ") + name + "=" + PrepText(value);
            // Which index refused the row is not worked out, so its fields are listed as
            // name=value, shortened to 120 bytes.
            skipped_.push_back(k.substr(0, 120));
        }
        return false;
    }
    ++appended_;
    return true;
}

void StagedTable::Install(PrepReporter& run, const std::string& sourceName) {
    // Installed before the notice: if this throws, no message about skipped rows appears for a
    // table that was not put in place.
    InstallQuiet();
    if (!skipped_.empty()) {
        std::string list;
        for (const auto& k : skipped_) list += "\r" + k;
        run.Notice("Pominięto powtórzone pozycje przy przenoszeniu danych do zbioru : " + def_.fileName +
                   (sourceName.empty() ? std::string() : "\rz pliku : " + sourceName) +
                   "\r\rPominięte klucze :" + list);
    }
}

std::vector<std::string> StagedTable::InstallQuiet() {
    built_.Install();
    // The skipped keys go back to the caller, which has to report them itself if they matter.
    return skipped_;
}

// ---- Helpers -----------------------------------------------------------------

void DeleteOldTable(PrepReporter& run, const std::string& folder, const std::string& fileName) {
    try {
        qz::db::Table::Delete(folder, fileName);
    } catch (const std::exception& e) {
        // A file that cannot be deleted leads to a notice only, and the calling step goes on.
        run.Notice(DeletionMessage(e.what(), fileName));
    }
}

// What is left after folding is filtered down to hyphens, digits and A-Z, so "12/3 4" becomes
// "1234". A symbol with none of these comes out empty, and different symbols can end up equal.
std::string CleanSymbol(const std::string& symbol) {
    std::string up = qz::core::UpperAsciiFold(symbol);
    std::string out;
    for (char c : up)
        if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

std::string CleanContractorSymbol(const std::string& symbol) {
    // A short symbol is filled up with hyphens to five characters: "12" becomes "12---".
    return qz::core::PadRightWithChar(CleanSymbol(symbol), 5, "-");
}

// Takes characters from..to, counted from 1 with both ends included: Chars("200-15", 5, 6) gives
// "15". An end past the text is clipped, and a range that starts outside it or runs backwards
// gives "".
std::string Chars(const std::string& s, std::size_t from, std::size_t to) {
    std::size_t n = qz::os::CharCount(s);
    if (from < 1 || from > n || to < from) return {};
    std::string head = qz::os::LeftChars(s, std::min(to, n));
    std::string skip = qz::os::LeftChars(s, from - 1);
    // The skipped characters are a prefix of head, so their size in bytes is where the wanted part
    // begins, even when letters take more than one byte.
    return head.substr(skip.size());
}

// ---- Postal codes ------------------------------------------------------------

namespace {

constexpr const char* kPostcodes = "Miastau.db";
constexpr const char* kOldPostcodes = "Miastauz.db";

struct CodeRow {
    std::string kod, poczta, powiat, wojew;
};

std::vector<CodeRow> ReadCodes(const std::string& folder, const std::string& file) {
    std::vector<CodeRow> rows;
    Table t;
    t.Open(folder, file);
    // A field the table lacks is read as "". Without KOD or POCZTA the rows are later turned down
    // by PostcodeRowAccepted; without POWIAT or WOJEW they only carry blanks.
    const int k = t.FieldIndex("KOD"), p = t.FieldIndex("POCZTA"), pw = t.FieldIndex("POWIAT"),
              w = t.FieldIndex("WOJEW");
    t.ForEachRow([&](const std::vector<Value>& v) {
        rows.push_back({k >= 0 ? v[k].AsString() : "", p >= 0 ? v[p].AsString() : "",
                        pw >= 0 ? v[pw].AsString() : "", w >= 0 ? v[w].AsString() : ""});
    });
    return rows;
}

void Append(Table& t, const CodeRow& r) {
    t.Append();
    t.SetField("KOD", Value(r.kod));
    t.SetField("POCZTA", Value(r.poczta));
    t.SetField("POWIAT", Value(r.powiat));
    t.SetField("WOJEW", Value(r.wojew));
    try {
        t.Post();
    } catch (...) {
        // The pending row is dropped and the error passed on, so a refused postal code stops the
        // build instead of being skipped.
        t.Cancel();
        throw;
    }
}

// Adds the accepted rows whose code the table does not have yet; returns how many.
int AddMissing(Table& t, const std::vector<CodeRow>& rows, std::vector<std::string>* duplicates) {
    int n = 0;
    for (const auto& r : rows) {
        if (!PostcodeRowAccepted(r.kod, r.poczta)) continue;
        // Rows added earlier in the same pass are found too, so the first row with a code wins,
        // both within a source and between sources.
        if (t.FindKey({Value(r.kod)})) {
            if (duplicates) duplicates->push_back(r.kod);
            continue;
        }
        Append(t, r);
        ++n;
    }
    return n;
}

}  // namespace

bool PostcodeRowAccepted(const std::string& kod, const std::string& poczta) {
    // "34-500" has the six characters required; their pattern is not examined.
    return !poczta.empty() && qz::os::CharCount(kod) == 6;
}

// Sources are taken in order of precedence: first the old system table, then the previous year's
// table or, failing that, the current system table. An error before the install leaves the old
// table in its place, so a later run can use it again.
PostcodeReport EnsurePostcodes(const std::string& yearFolder, const std::string& previousYearFolder,
                               const std::string& systemFolder) {
    PostcodeReport rep;
    // A table already in the year folder is left untouched, which makes repeated calls harmless to
    // its rows.
    if (Table::Exists(yearFolder, kPostcodes)) return rep;
    const bool old = Table::Exists(systemFolder, kOldPostcodes);
    {
        qz::db::TableBuiltAside built(yearFolder, qz::core::TableLayout(kPostcodes));
        Table& t = built.Rows();
        if (old) {
            // Only this source has its repeats collected. The later ones pass nullptr, since their
            // codes are expected to overlap with those already taken.
            rep.rowsWritten += AddMissing(t, ReadCodes(systemFolder, kOldPostcodes), &rep.duplicates);
            rep.convertedOld = true;
        }
        if (!previousYearFolder.empty() && Table::Exists(previousYearFolder, kPostcodes)) {
            rep.rowsWritten += AddMissing(t, ReadCodes(previousYearFolder, kPostcodes), nullptr);
            rep.carriedFrom = "previous";
        } else if (Table::Exists(systemFolder, kPostcodes)) {
            rep.rowsWritten += AddMissing(t, ReadCodes(systemFolder, kPostcodes), nullptr);
            rep.carriedFrom = "system";
        } else if (!t.FindKey({Value("34-500")})) {
            // Reached when neither later source exists and the old table did not bring this code;
            // the new table then starts with one known row.
            Append(t, {"34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE"});
            ++rep.rowsWritten;
            rep.carriedFrom = "default";
        }
        // The old system table goes only once the new one stands whole.
        built.Install();
    }
    // Set after the install, so an exception on the way never leaves a report claiming the table
    // was created.
    rep.created = true;
    if (!rep.duplicates.empty()) {
        std::string list;
        for (const auto& k : rep.duplicates) list += "\r - " + k;
        qz::core::ShowWarning("Uwaga !", "Pominięto powtórzone kody pocztowe zbioru " + std::string(kOldPostcodes) +
                                             " :" + list);
    }
    // Here an error from the delete reaches the caller, unlike in DeleteOldTable; the new table is
    // already installed by then.
    if (old) Table::Delete(systemFolder, kOldPostcodes);
    return rep;
}

}  // namespace qz::core
