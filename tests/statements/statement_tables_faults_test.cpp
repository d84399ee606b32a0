// A statement table seeded from last year's (the balance formulas, the income
// statement's groups, the introduction) under a failing disk: after an I/O error
// once, or a full disk from then on, at any write, sync or rename, the table holds
// every row of its source, or its creation was said to fail and no table is left
// under its name; the next opening builds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/Table.h"
#include "statements/StatementTables.h"
#include "support/WriteFaultWalk.h"

namespace {

using qz::db::Table;
using qz::db::Value;
using qz::statements::StatementFolders;
using qz::statements::TableReady;
using qz::test::FaultWalk;
using qz::test::HeardMessages;

constexpr int kRows = 40;

qz::db::TableDef Formulas() {
    qz::db::TableDef d;
    d.fileName = "Z1_Inne_Bil_Form.db";
    d.fields = {qz::db::I("LP"), qz::db::A("POZYCJA", 20), qz::db::A("FORMULA", 120)};
    d.primaryKey = {"LP"};
    return d;
}

StatementFolders Folders(const std::string& root) {
    StatementFolders f;
    f.year = root + "/FIRMA/2019";
    f.lastYear = root + "/FIRMA/2018";
    f.yearText = "2019";
    f.lastYearText = "2018";
    f.templates = root + "/SYSTEM";
    return f;
}

std::int64_t RowsOf(const std::string& folder) {
    if (!Table::Exists(folder, Formulas().fileName)) return -1;
    Table t;
    t.Open(folder, Formulas().fileName);
    return t.RecordCount();
}

TEST(StatementTablesUnderFaults, ASeededTableIsWholeOrNotThere) {
    TableReady ready = TableReady::Failed;
    FaultWalk walk;
    walk.make = [](const std::string& root) {
        const auto f = Folders(root);
        std::filesystem::create_directories(f.year);
        std::filesystem::create_directories(f.lastYear);
        Table::Create(f.lastYear, Formulas());
        Table t;
        t.Open(f.lastYear, Formulas().fileName);
        t.StartTransaction();
        for (int i = 1; i <= kRows; ++i) {
            t.Append();
            t.SetField("LP", Value(i));
            t.SetField("POZYCJA", Value("A." + std::to_string(i)));
            t.SetField("FORMULA", Value("[201]+[202]-[" + std::to_string(300 + i) + "]"));
            t.Post();
        }
        t.Commit();
    };
    walk.watched = [](const std::string& root) { return Folders(root).year; };
    walk.step = [&](const std::string& root) {
        ready = qz::statements::EnsureSeededTable(Folders(root), Formulas(), [](const qz::statements::RowValues& row) {
            return qz::statements::FieldValues{
                {"LP", row.Get("LP")}, {"POZYCJA", row.Get("POZYCJA")}, {"FORMULA", row.Get("FORMULA")}};
        });
    };
    walk.afterFault = [&](const std::string& root, const HeardMessages& heard) {
        const auto rows = RowsOf(Folders(root).year);
        if (ready == TableReady::Created) {
            EXPECT_EQ(rows, kRows);
        } else {
            EXPECT_EQ(ready, TableReady::Failed);
            EXPECT_TRUE(heard.Heard("Problem podczas próby utworzenia zbioru : Z1_Inne_Bil_Form.db"));
            EXPECT_TRUE(rows == -1 || rows == kRows) << rows;
        }
    };
    walk.afterAgain = [&](const std::string& root) {
        EXPECT_TRUE(qz::statements::Usable(ready));
        EXPECT_EQ(RowsOf(Folders(root).year), kRows);
    };
    walk.Run();
}

}  // namespace
