#pragma once
// A company year with every declared year table and the data module open on it,
// for the contractor register's tests.
#include <filesystem>
#include <string>
#include <vector>

#include "Helpers.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "support/QtApp.h"

namespace qz::test {

// A company year with every declared year table and the data module open on it.
struct ContractorYear {
    TempFolder root;
    std::string year;

    explicit ContractorYear(const std::vector<Row>& contractors, const std::vector<Row>& documents = {}) {
        EnsureApplication();
        qz::core::ResetContext();
        qz::core::ResetAppDataModule();
        year = (root.Path() / "FIRMA" / "2019").string();
        std::filesystem::create_directories(year);
        for (const auto* t : qz::core::TablesOfFolder(qz::core::TableFolder::Year))
            qz::core::CreateDeclaredTable(year, t->def.fileName);
        {
            qz::db::Table t;
            t.Open(year, qz::core::files::Contractors);
            for (const auto& r : contractors) {
                t.Append();
                for (const auto& [f, v] : r) t.SetField(f, v);
                t.Post();
            }
        }
        if (!documents.empty()) WriteRows(year, qz::core::files::Register, documents);
        auto& c = qz::core::Ctx();
        c.CompanyDataPath = (root.Path() / "FIRMA").string();
        c.YearFolderPath = year;
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.CompanyCity = "RADOM";
        c.CompanyPostcode = "26-600";
        c.CurrentCompanySymbol = "FIRMA";
        qz::core::AppDataModule().OpenYearDataSets(year);
    }
    // Appends rows to a table of a folder.
    static void WriteRows(const std::string& folder, const std::string& file, const std::vector<Row>& rows) {
        qz::db::Table t;
        t.Open(folder, file);
        for (const auto& r : rows) {
            t.Append();
            for (const auto& [f, v] : r) t.SetField(f, v);
            t.Post();
        }
    }
    ~ContractorYear() { qz::core::ResetAppDataModule(); }

    // The stored contractor's field ("<none>" when the contractor is missing).
    std::string Stored(const std::string& symbol, const std::string& field) const {
        qz::db::Table t;
        t.Open(year, qz::core::files::Contractors);
        if (!t.FindKey({qz::db::Value(symbol)})) return "<none>";
        return t.FieldByName(field).AsString();
    }
};

}  // namespace qz::test
