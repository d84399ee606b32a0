/*
 * Gives each test its own folder tree under a temporary root and points the global context at it,
 * so the steps under test find their folders there. A test usually picks a year with ChooseYear,
 * builds source tables with MakeTable or Put, runs the steps, then checks the result through Rows
 * or ExpectLayout. The folder strings are filled in once by SetUp, so a test that later changes
 * CompanyDataPath in the context still has the first company in them.
 */
#pragma once
// A temporary data root with one company for the year-folder tests, and small
// readers of the tables it leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "companies/SystemData.h"
#include "companies/YearPrep.h"
#include "companies/YearPrepSupport.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

namespace qz::test {

using Row = std::map<std::string, qz::db::Value>;

class YearPrepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context outlives a single test, so it is reset before the new paths go in; a reset
        // after them would undo them.
        qz::core::ResetContext();
        auto& c = qz::core::Ctx();
        rq = (tmp.Path() / "RQ").string();
        c.ProgramFolder = tmp.Str() + "/";
        c.RqRootFolder = rq + "/";
        c.SystemFolderName = "SYSTEM";
        c.ParamFolderPath = qz::os::JoinPath(rq, "-PARAM-");
        c.CompanyDataPath = qz::os::JoinPath(rq, "FIRMA1");
        system = qz::os::JoinPath(rq, "SYSTEM");
        param = c.ParamFolderPath;
        company = c.CompanyDataPath;
        common = qz::os::JoinPath(company, "WSPOLNY");
        for (const auto& f : {system, param, common}) qz::os::MakeFolders(f);
    }

    // Chooses the year as the fiscal-year dialog does: its row in the year list.
    void ChooseYear(int year) {
        auto& c = qz::core::Ctx();
        c.CurrentYear = year;
        c.CurrentYearText = std::to_string(year);
        c.PreparedYear = 0;
        // Needs the common folder, so a test that deletes the company folder makes it again before
        // choosing a year.
        if (!qz::db::Table::Exists(common, "Lataksqz.db"))
            qz::db::Table::Create(common, qz::core::TableLayout("Lataksqz.db"));
        qz::db::Table t;
        t.Open(common, "Lataksqz.db");
        // Choosing the same year twice keeps a single row.
        if (!t.FindKey({qz::db::Value(year)})) {
            t.Append();
            t.SetField("Rok", year);
            t.SetField("Transmisja", 0);
            t.Post();
        }
    }

    // Only builds the path; a test that puts tables there makes the folder first.
    std::string Year(int year) const { return qz::os::JoinPath(company, std::to_string(year)); }

    static std::vector<Row> Rows(const std::string& folder, const std::string& file) {
        std::vector<Row> out;
        qz::db::Table t;
        t.Open(folder, file);
        const auto& fields = t.Fields();
        t.ForEachRow([&](const std::vector<qz::db::Value>& v) {
            Row r;
            // Values are paired with names by position. Looking up a misspelt name with [] in the
            // resulting map adds a default value instead of failing.
            for (std::size_t i = 0; i < fields.size(); ++i) r[fields[i].name] = v[i];
            out.push_back(r);
        });
        return out;
    }

    static void Put(const std::string& folder, const std::string& file, const Row& row) {
        qz::db::Table t;
        t.Open(folder, file);
        t.Append();
        for (const auto& [k, v] : row) t.SetField(k, v);
        t.Post();
    }

    // Creates a table of the given fields (an old layout) with rows.
    static void MakeTable(const std::string& folder, qz::db::TableDef def, const std::vector<Row>& rows) {
        qz::db::Table::Create(folder, def);
        for (const auto& r : rows) Put(folder, def.fileName, r);
    }

    // The table's fields, key and indexes are those declared.
    static void ExpectLayout(const std::string& folder, const qz::db::TableDef& want) {
        SCOPED_TRACE(want.fileName);
        qz::db::Table t;
        ASSERT_NO_THROW(t.Open(folder, want.fileName));
        const auto& got = t.Definition();
        // The counts must match before the loop indexes both lists. A failed ASSERT leaves only
        // this function, and the calling test goes on.
        ASSERT_EQ(got.fields.size(), want.fields.size());
        for (std::size_t i = 0; i < want.fields.size(); ++i) {
            EXPECT_EQ(got.fields[i].name, want.fields[i].name);
            EXPECT_EQ(got.fields[i].type, want.fields[i].type) << want.fields[i].name;
            EXPECT_EQ(got.fields[i].size, want.fields[i].size) << want.fields[i].name;
        }
        EXPECT_EQ(got.primaryKey, want.primaryKey);
        ASSERT_EQ(got.indexes.size(), want.indexes.size());
        for (std::size_t i = 0; i < want.indexes.size(); ++i) {
            EXPECT_EQ(got.indexes[i].name, want.indexes[i].name);
            EXPECT_EQ(got.indexes[i].fields, want.indexes[i].fields);
            EXPECT_EQ(got.indexes[i].unique, want.indexes[i].unique);
            EXPECT_EQ(got.indexes[i].caseInsensitive, want.indexes[i].caseInsensitive);
        }
    }

    // No staging folder is left anywhere under the data root.
    void ExpectNoStagingLeft() const {
        // rfind with position 0 matches only at the start of a name: ".qzbuild1" gives 0 and fails
        // the check, while "a.qzbuild" gives npos and passes.
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path()))
            EXPECT_EQ(e.path().filename().string().rfind(".qzbuild", 0), std::string::npos) << e.path();
    }

    TempFolder tmp;
    std::string rq, system, param, company, common;
};

inline std::string S(const qz::db::Value& v) { return qz::companies::Text(v); }

}  // namespace qz::test
