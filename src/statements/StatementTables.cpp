/*
 * Works out the year, last-year and template folders, makes missing tables in the year folder, and
 * reads and writes one-record tables. Seeding runs from EnsureSeededTable through SeedSource and
 * ReadAllRows into EnsureTable, which hands the rows to CreateTableWithRows. The two Ensure
 * functions turn engine errors into a warning and a TableReady value, whereas the plain read,
 * create and write functions let them reach the caller.
 */
#include "statements/StatementTables.h"

#include "core/WorkingContext.h"
#include "platform/db/Errors.h"
#include "platform/db/TableInstall.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::statements {

using qz::db::DbError;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

StatementFolders FoldersFromContext() {
    const auto& c = qz::core::Ctx();
    StatementFolders f;
    f.yearText = c.CurrentYearText;
    int year = 0;
    try {
        // The text is parsed because last year's folder needs a number: "2019" gives 2019 and
        // lastYearText "2018". A text that does not parse falls back to the numeric CurrentYear.
        year = std::stoi(c.CurrentYearText);
    } catch (const std::exception&) {
        year = c.CurrentYear;
    }
    f.lastYearText = std::to_string(year - 1);
    f.year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    f.lastYear = qz::os::JoinPath(c.CompanyDataPath, f.lastYearText);
    f.templates = c.RqRootFolder + c.SystemFolderName;
    return f;
}

// ---- Rows -----------------------------------------------------------------------

Value RowValues::Get(const std::string& field) const {
    // fields_ points into the TableRows the row came from, so a RowValues must not outlive it. The
    // double bound lets a row shorter than the field list yield null instead of reading past its
    // end.
    if (!fields_) return {};
    for (std::size_t i = 0; i < fields_->size() && i < values_.size(); ++i)
        if (qz::os::EqualNoCase((*fields_)[i].name, field)) return values_[i];
    return {};
}

// Looks at the field list only, so it can be true where Get returns null.
bool RowValues::Has(const std::string& field) const {
    if (!fields_) return false;
    for (const auto& f : *fields_)
        if (qz::os::EqualNoCase(f.name, field)) return true;
    return false;
}

std::string RowValues::Text(const std::string& field) const {
    const Value v = Get(field);
    return v.IsNull() ? std::string() : v.AsString();
}

double RowValues::Number(const std::string& field) const {
    const Value v = Get(field);
    if (v.IsNull()) return 0.0;
    try {
        return v.AsDouble();
    } catch (const std::exception&) {
        return 0.0;
    }
}

TableRows ReadAllRows(const std::string& folder, const std::string& fileName) {
    Table t;
    t.Open(folder, fileName);
    TableRows out;
    out.fields = t.Fields();
    t.ForEachRow([&](const std::vector<Value>& row) { out.rows.push_back(row); });
    return out;
}

// ---- Creation -------------------------------------------------------------------

void CreateTableWithRows(const std::string& folder, const TableDef& def, const std::function<void(Table&)>& fill) {
    if (Table::Exists(folder, def.fileName)) throw DbError("Table exists already: " + def.fileName);
    // Built aside and put in place whole, only while the name is free (the other
    // letter case of an existing table counts as existing).
    qz::db::TableBuiltAside built(folder, def, qz::db::TableFileAtName{});
    // An exception from fill leaves before Install, so the table never takes its final name with
    // only part of its rows.
    if (fill) fill(built.Rows());
    built.Install();
}

std::string SeedSource(const StatementFolders& folders, const std::string& fileName) {
    // Last year's table wins over the template, so what a company changed there carries over. An
    // empty folder name counts as no source.
    if (!folders.lastYear.empty() && Table::Exists(folders.lastYear, fileName)) return folders.lastYear;
    if (!folders.templates.empty() && Table::Exists(folders.templates, fileName)) return folders.templates;
    return {};
}

std::string CreateFailureText(const std::string& engineText, const std::string& fileName) {
    return engineText + "\r\r" + "Problem podczas próby utworzenia zbioru : " + fileName;
}

std::string MissingTemplateText(const StatementFolders& folders, const std::string& fileName) {
    return "Brak wzorca zbioru : " + fileName + "\r" + "w folderze : " + folders.templates + "\r" +
           "ani zbioru z poprzedniego roku : " + folders.lastYearText + "\r\r" +
           "Zbiór nie został utworzony. Zostanie utworzony przy następnym otwarciu," + "\r" +
           "gdy wzorzec znajdzie się w folderze SYSTEM.";
}

TableReady EnsureTable(const std::string& folder, const TableDef& def, const std::function<void(Table&)>& fill) {
    // CreateTableWithRows tests for the table again and throws if it has appeared meanwhile; that
    // case ends here as Failed, not Existed.
    if (Table::Exists(folder, def.fileName)) return TableReady::Existed;
    try {
        CreateTableWithRows(folder, def, fill);
    } catch (const std::exception& e) {
        qz::core::ShowWarning(CreateFailureCaption, CreateFailureText(e.what(), def.fileName));
        return TableReady::Failed;
    }
    return TableReady::Created;
}

TableReady EnsureSeededTable(const StatementFolders& folders, const TableDef& def,
                             const std::function<FieldValues(const RowValues& source)>& copy) {
    if (Table::Exists(folders.year, def.fileName)) return TableReady::Existed;
    const std::string source = SeedSource(folders, def.fileName);
    if (source.empty()) {
        qz::core::ShowWarning(CreateFailureCaption, MissingTemplateText(folders, def.fileName));
        return TableReady::NoSource;
    }
    // The whole source is in memory before the new table is begun, so a read error is reported
    // without anything having been created in the year folder.
    TableRows rows;
    try {
        rows = ReadAllRows(source, def.fileName);
    } catch (const std::exception& e) {
        qz::core::ShowWarning(CreateFailureCaption, CreateFailureText(e.what(), def.fileName));
        return TableReady::Failed;
    }
    return EnsureTable(folders.year, def, [&](Table& t) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            t.Append();
            // Fields that copy leaves out are not set here, so a layout may have more fields than
            // its source.
            for (const auto& [name, value] : copy(rows[i])) t.SetField(name, value);
            t.Post();
        }
    });
}

// ---- One-record tables ----------------------------------------------------------

std::map<std::string, Value> ReadFirstRecord(const std::string& folder, const std::string& fileName) {
    Table t;
    t.Open(folder, fileName);
    std::map<std::string, Value> out;
    if (t.IsEmpty()) return out;
    t.First();
    // Keys carry the table's own spelling of the field names. Unlike RowValues, a lookup in this
    // map depends on letter case.
    for (int i = 0; i < t.FieldCount(); ++i) out[t.Fields()[static_cast<std::size_t>(i)].name] = t.Field(i);
    return out;
}

void WriteFirstRecord(const std::string& folder, const std::string& fileName, const FieldValues& values) {
    Table t;
    t.Open(folder, fileName);
    t.StartTransaction();
    try {
        // With an empty value list this still posts a record when the table has none, which
        // callers can use to make sure one exists.
        if (t.IsEmpty()) {
            t.Append();
        } else {
            t.First();
            t.Edit();
        }
        for (const auto& [name, value] : values) t.SetField(name, value);
        t.Post();
        t.Commit();
    } catch (...) {
        // A record still being edited is cancelled before the transaction is rolled back; the
        // original error then goes on to the caller.
        if (t.GetState() != Table::State::Browse) t.Cancel();
        t.Rollback();
        throw;
    }
}

}  // namespace qz::statements
