#pragma once
// The frame of a year-folder preparation, shared by both programs: a table
// read whole into memory, a new table built in a staging folder and moved into
// place only when complete, symbol cleaning, the postal codes of a new year,
// the preparation's messages and the step runner (a step that fails is reported
// with its table's name and the engine's text, and the following steps still run).
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"

namespace qz::core {

// One step that did not complete: the table and the text shown to the operator.
struct StepFailure {
    std::string table;
    std::string text;
};

// What one preparation did.
struct YearPrepReport {
    bool alreadyPrepared = false;           // the year was prepared before: only the folders were checked
    std::vector<StepFailure> failures;      // steps that did not complete
    std::vector<std::string> notices;       // other messages shown (skipped duplicates, old tables not deleted)
    bool Succeeded() const { return failures.empty(); }
};

// The messages a running preparation shows, collected in its report, and the
// previous year's folder it carries from. Each program's preparation derives its
// own run (folders, context) from it.
class PrepReporter {
public:
    explicit PrepReporter(std::string previousYearFolder = {}) : previousYear_(std::move(previousYearFolder)) {}
    virtual ~PrepReporter() = default;
    YearPrepReport report;
    // Shows a warning box ("Uwaga !" unless given) that does not fail the step.
    void Notice(const std::string& text, const std::string& caption = "Uwaga !");
    // The previous year's folder, for a step about to carry something from it,
    // with that year's tables as its last whole save left them: the first call
    // puts back a save of that year that a stop interrupted, as that year's own
    // opening does, and says so. When it cannot be put back the reason is said
    // once, and this step and every later one that would carry from that year
    // are refused (StepFailed): nothing is carried from half-written tables.
    const std::string& PreviousYear();

private:
    enum class Previous { Unchecked, Whole, Refused };
    std::string previousYear_;
    Previous previous_ = Previous::Unchecked;
};

// A step's failure with the message the operator is shown (an empty caption: the
// failure was already shown by the code that met it); any other exception thrown
// by a step is shown with the creation message of the step's table.
struct StepFailed : std::runtime_error {
    StepFailed(std::string caption, std::string text)
        : std::runtime_error(text), caption(std::move(caption)), text(std::move(text)) {}
    std::string caption;
    std::string text;
};

// The messages of the preparation (line breaks are "\r").
std::string CreationMessage(const std::string& engineText, const std::string& table, bool registerTable = false);
std::string WideningMessage(const std::string& engineText, const std::string& table);
std::string DeletionMessage(const std::string& engineText, const std::string& table);
std::string OpeningMessage(const std::string& engineText, const std::string& table);
std::string WritingMessage(const std::string& engineText, const std::string& table);

// One step: the table it makes sure of and the work.
struct PrepStep {
    std::string table;
    std::function<void()> run;
};
// Runs the steps in order; a failure is recorded and shown, and the next step
// runs. A failed step of `registerTable` gets the creation message's closing advice.
void RunPrepSteps(PrepReporter& run, const std::vector<PrepStep>& steps, const std::string& registerTable = "");

// A source table read whole: its field names and rows in primary-index order.
class MemTable {
public:
    static MemTable Read(const std::string& folder, const std::string& fileName);

    const std::string& FileName() const { return fileName_; }
    std::size_t Size() const { return rows_.size(); }
    bool HasField(const std::string& name) const { return Index(name) >= 0; }
    int FieldCount() const { return static_cast<int>(names_.size()); }
    const std::vector<std::string>& FieldNames() const { return names_; }
    // Value of a field of row r (name regardless of letter case); DbError when the
    // table has no such field, as reading a missing field of an old table fails.
    const qz::db::Value& Get(std::size_t r, const std::string& name) const;

private:
    int Index(const std::string& name) const;
    std::string fileName_;
    std::vector<std::string> names_;
    std::vector<std::vector<qz::db::Value>> rows_;
};

using PrepFieldValues = std::vector<std::pair<std::string, qz::db::Value>>;

// A new table built in a staging folder beside its final place, filled in one
// transaction and put in place whole by Install(): a new table only while its name
// is free, a rebuilt one only over the file that held the name when the building
// began. Destroyed without Install(), or when Install() fails, it leaves nothing
// behind and the table in place as it was.
class StagedTable {
public:
    StagedTable(const std::string& folder, const qz::db::TableDef& def);
    ~StagedTable();
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;

    // Appends a row unless a row with the same primary key is already in the
    // table; false when it was skipped. With `reportDuplicate` a skipped key is
    // remembered and named in a notice at Install().
    bool Append(const PrepFieldValues& values, bool reportDuplicate = true);
    // True when the primary key (the given values, in key order) is present.
    bool HasKey(const std::vector<qz::db::Value>& key);
    qz::db::Table& Table() { return built_.Rows(); }
    std::size_t Appended() const { return appended_; }

    // Commits and puts the table in place, its rows confirmed on the disk first; throws
    // DbError when it cannot be written whole. Duplicates skipped from `sourceName`
    // are reported.
    void Install(PrepReporter& run, const std::string& sourceName = {});
    // The same without reporting; returns the keys that were skipped.
    std::vector<std::string> InstallQuiet();

private:
    qz::db::TableDef def_;
    qz::db::TableBuiltAside built_;
    qz::db::Table& table_;
    std::vector<std::string> skipped_;
    std::size_t appended_ = 0;
};

// Deletes an old table that has been read; a failure is reported with the
// deletion message and does not fail the step.
void DeleteOldTable(PrepReporter& run, const std::string& folder, const std::string& fileName);

// Symbols taken from another table: upper case with Polish letters folded, only
// "-", "0"-"9" and "A"-"Z" kept; contractors are padded with "-" to 5 characters.
std::string CleanSymbol(const std::string& symbol);
std::string CleanContractorSymbol(const std::string& symbol);

// Text of a value as stored ("" for null).
inline std::string PrepText(const qz::db::Value& v) { return v.IsNull() ? std::string() : v.AsString(); }
// Characters from..to (1-based, inclusive) of a text, as the system's Copy did.
std::string Chars(const std::string& s, std::size_t from, std::size_t to);

// --- Postal codes of a new year ------------------------------------------------------

// A postal-code row is taken over only with a post office and a code of exactly
// six characters ("34-500").
bool PostcodeRowAccepted(const std::string& kod, const std::string& poczta);

struct PostcodeReport {
    bool created = false;
    bool convertedOld = false;              // Miastauz.db was read (and deleted)
    std::string carriedFrom;                // "previous" / "system" / "default"
    int rowsWritten = 0;
    std::vector<std::string> duplicates;    // codes of Miastauz.db met again and skipped
};

// Gives the year folder its Miastau.db when it has none: the old system table
// Miastauz.db (then deleted), then the codes the table lacks from the previous
// year's table or else from the system master, or else the single code "34-500"
// ZAKOPANE. An existing table is left alone. Throws DbError when the table cannot
// be written (the whole table is then left as it was: it is built beside the year
// folder and moved in only when complete).
PostcodeReport EnsurePostcodes(const std::string& yearFolder, const std::string& previousYearFolder,
                               const std::string& systemFolder);

}  // namespace qz::core
