#pragma once
// What every statement table of a year shares: the three folders it is made
// from (this year, last year, the shipped templates in SYSTEM), the creation of
// a missing table seeded from last year's table or the template, and the
// one-record tables (balance records, introduction, income-statement records).
//
// A table is created under a temporary name with all its rows and only then
// moved into place, so a failure never leaves a half-seeded table; an existing
// table, also an empty one, is never replaced. A table that has to be seeded
// when neither last year nor the templates hold it is not created: a message
// names the missing template, and the next opening seeds it once it is there.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Table.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::statements {

struct StatementFolders {
    std::string year;          // CompanyDataPath + "\" + CurrentYearText
    std::string lastYear;      // CompanyDataPath + "\" + (year - 1)
    std::string templates;     // RqRootFolder + SystemFolderName
    std::string yearText;      // "2019"
    std::string lastYearText;  // "2018"
};
// The folders of the working context's company year.
StatementFolders FoldersFromContext();

enum class TableReady {
    Existed,   // the table was there and was left as it is
    Created,   // made now
    NoSource,  // had to be seeded, but neither last year nor the templates hold it: not made
    Failed,    // the engine refused; reported
};
inline bool Usable(TableReady r) { return r == TableReady::Existed || r == TableReady::Created; }

// Values of one row by field name (regardless of letter case).
class RowValues {
public:
    RowValues() = default;
    RowValues(const std::vector<qz::db::FieldDef>* fields, std::vector<qz::db::Value> values)
        : fields_(fields), values_(std::move(values)) {}
    qz::db::Value Get(const std::string& field) const;  // null when the row has no such field
    std::string Text(const std::string& field) const;   // "" for null
    double Number(const std::string& field) const;      // 0 for null or text that is no number
    bool Has(const std::string& field) const;

private:
    const std::vector<qz::db::FieldDef>* fields_ = nullptr;
    std::vector<qz::db::Value> values_;
};

// All rows of a table in its primary-index order. Throws qz::db::DbError.
struct TableRows {
    std::vector<qz::db::FieldDef> fields;
    std::vector<std::vector<qz::db::Value>> rows;
    std::size_t size() const { return rows.size(); }
    RowValues operator[](std::size_t i) const { return RowValues(&fields, rows[i]); }
};
TableRows ReadAllRows(const std::string& folder, const std::string& fileName);

using FieldValues = std::vector<std::pair<std::string, qz::db::Value>>;

// Creates `def` in `folder` with the rows that `fill` appends to the open new
// table (all in one transaction), building it under a temporary name and moving
// it into place. Throws qz::db::DbError, also when the table exists already.
void CreateTableWithRows(const std::string& folder, const qz::db::TableDef& def,
                         const std::function<void(qz::db::Table&)>& fill = {});

// The folder to seed `fileName` from: last year's when it holds the table, else
// the templates' when they do, else "".
std::string SeedSource(const StatementFolders& folders, const std::string& fileName);

// Makes `def` in the year folder when it is missing, one row per row of the seed
// source, each row's values given by `copy`. Reports a failure or a missing
// template through the message port.
TableReady EnsureSeededTable(const StatementFolders& folders, const qz::db::TableDef& def,
                             const std::function<FieldValues(const RowValues& source)>& copy);
// Makes `def` in the year folder when it is missing, with the rows `fill` writes
// (none by default). Reports a failure.
TableReady EnsureTable(const std::string& folder, const qz::db::TableDef& def,
                       const std::function<void(qz::db::Table&)>& fill = {});

// The messages.
inline constexpr const char* CreateFailureCaption = "Uwaga !";
std::string CreateFailureText(const std::string& engineText, const std::string& fileName);
std::string MissingTemplateText(const StatementFolders& folders, const std::string& fileName);

// ---- One-record tables ------------------------------------------------------
// The first record's values by field name; empty when the table has no record.
// Throws qz::db::DbError (a missing table too).
std::map<std::string, qz::db::Value> ReadFirstRecord(const std::string& folder, const std::string& fileName);
// Writes the values into the first record (appended when there is none) in one
// transaction. Throws qz::db::DbError; the table is then as it was.
void WriteFirstRecord(const std::string& folder, const std::string& fileName, const FieldValues& values);

}  // namespace qz::statements
