#pragma once
// Building blocks of the year-folder steps: reading a whole source table into
// memory, building a new table in a staging folder and moving it into place,
// the layouts of the tables the preparation owns, and symbol cleaning.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "companies/YearPrep.h"
#include "platform/db/Table.h"

namespace qz::companies {

using qz::db::Value;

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
    const Value& Get(std::size_t r, const std::string& name) const;

private:
    int Index(const std::string& name) const;
    std::string fileName_;
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
};

using FieldValues = std::vector<std::pair<std::string, Value>>;

// A new table built in a staging folder beside its final place, filled in one
// transaction and moved over the final file by Install(). Destroyed without
// Install(), it leaves nothing behind.
class StagedTable {
public:
    StagedTable(const std::string& folder, const qz::db::TableDef& def);
    ~StagedTable();
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;

    // Appends a row unless a row with the same primary key is already in the
    // table; false when it was skipped. With `reportDuplicate` a skipped key is
    // remembered and named in a notice at Install().
    bool Append(const FieldValues& values, bool reportDuplicate = true);
    // True when the primary key (the given values, in key order) is present.
    bool HasKey(const std::vector<Value>& key);
    qz::db::Table& Table() { return table_; }
    std::size_t Appended() const { return appended_; }

    // Commits, closes and moves the table into the final folder, replacing a
    // table of the same name. Duplicates skipped from `sourceName` are reported.
    void Install(PrepRun& run, const std::string& sourceName = {});
    // The same without reporting; returns the keys that were skipped.
    std::vector<std::string> InstallQuiet();

private:
    std::string folder_;
    std::string stage_;
    qz::db::TableDef def_;
    qz::db::Table table_;
    std::vector<std::string> skipped_;
    std::size_t appended_ = 0;
    bool installed_ = false;
};

// Deletes an old table that has been read; a failure is reported with the
// deletion message and does not fail the step.
void DeleteOldTable(PrepRun& run, const std::string& folder, const std::string& fileName);

// The table's declaration (core's when declared there, else the preparation's own).
const qz::db::TableDef& Layout(const std::string& fileName);
// A copy of a declaration under another file name (the system charts, templates).
qz::db::TableDef LayoutAs(const std::string& fileName, const std::string& asFileName);

// Symbols taken from another table: upper case with Polish letters folded, only
// "-", "0"-"9" and "A"-"Z" kept; contractors are padded with "-" to 5 characters.
std::string CleanSymbol(const std::string& symbol);
std::string CleanContractorSymbol(const std::string& symbol);

// Text of a value as stored ("" for null).
inline std::string Text(const Value& v) { return v.IsNull() ? std::string() : v.AsString(); }
// Characters from..to (1-based, inclusive) of a text, as the system's Copy did.
std::string Chars(const std::string& s, std::size_t from, std::size_t to);

}  // namespace qz::companies
