// Tables the companies' side builds aside and puts in place, under a failing disk:
// the company list's layout rebuild, the postcode step and the operators' conversion
// from clear passwords. After an I/O error once, or a full disk from then on, at any
// write, sync or rename, the table holds every row its source held, or the step said
// it failed and the old table is as it was; the same step again completes it.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "companies/Operators.h"
#include "companies/Postcodes.h"
#include "core/Tables.h"
#include "shared/CompanyList.h"
#include "support/WriteFaultWalk.h"

using namespace qz::companies;
using qz::db::Table;
using qz::test::FaultWalk;
using qz::test::HeardMessages;
using qz::test::ReadTable;
using qz::test::Row;
using qz::test::WriteTable;

namespace {

std::string System(const std::string& root) { return root + "/RQ/SYSTEM"; }

int FieldsOf(const std::string& folder, const std::string& file) {
    Table t;
    t.Open(folder, file);
    return t.FieldCount();
}

TEST(BuiltTablesUnderFaults, TheCompanyListsRebuildKeepsEveryCompanyOrTheOldList) {
    constexpr int kCompanies = 30;
    FaultWalk walk;
    walk.make = [](const std::string& root) {
        qz::db::TableDef old = qz::core::TableLayout("Uzytk_QZ.db");
        old.fields.resize(26);
        std::vector<Row> rows;
        for (int i = 0; i < kCompanies; ++i)
            rows.push_back({{"FOLDER", "F" + std::to_string(100 + i)}, {"NAZWASKR", "FIRMA " + std::to_string(i)}});
        std::filesystem::create_directories(System(root));
        WriteTable(System(root), old, rows);
    };
    walk.watched = System;
    walk.step = [](const std::string& root) {
        int remembered = 0;
        qz::shared::CheckCompanyListLayout(CompanyListQz(), System(root), remembered);
    };
    walk.afterFault = [](const std::string& root, const HeardMessages& heard) {
        EXPECT_EQ(ReadTable(System(root), "Uzytk_QZ.db").size(), std::size_t(kCompanies));
        if (FieldsOf(System(root), "Uzytk_QZ.db") != 27) {
            // Said: the list could not be read (opened) or written (created).
            EXPECT_TRUE(heard.Heard("zbioru : Uzytk_QZ.db"));
        }
    };
    walk.afterAgain = [](const std::string& root) {
        EXPECT_EQ(ReadTable(System(root), "Uzytk_QZ.db").size(), std::size_t(kCompanies));
        EXPECT_EQ(FieldsOf(System(root), "Uzytk_QZ.db"), 27);
    };
    walk.Run();
}

TEST(BuiltTablesUnderFaults, ThePostcodeStepInstallsEveryCodeOrKeepsTheOldSystemTable) {
    constexpr int kCodes = 60;
    const auto year = [](const std::string& root) { return root + "/RQ/ALFA/2019"; };
    FaultWalk walk;
    walk.make = [&](const std::string& root) {
        auto old = qz::core::TableLayout("Miastau.db");
        old.fileName = "Miastauz.db";
        std::vector<Row> rows;
        for (int i = 0; i < kCodes; ++i)
            rows.push_back({{"KOD", std::to_string(10 + i) + "-001"}, {"POCZTA", "POCZTA"}, {"POWIAT", "P"}, {"WOJEW", "W"}});
        std::filesystem::create_directories(System(root));
        std::filesystem::create_directories(year(root));
        WriteTable(System(root), old, rows);
    };
    walk.watched = [](const std::string& root) { return root + "/RQ"; };
    bool said = false;
    walk.step = [&](const std::string& root) {
        said = false;
        try {
            EnsurePostcodes(year(root), root + "/RQ/ALFA/2018", System(root));
        } catch (const std::exception&) {
            said = true;
        }
    };
    walk.afterFault = [&](const std::string& root, const HeardMessages&) {
        if (Table::Exists(year(root), "Miastau.db")) {
            EXPECT_EQ(ReadTable(year(root), "Miastau.db").size(), std::size_t(kCodes + 1));
        } else {
            EXPECT_TRUE(said);
        }
        if (said) {
            EXPECT_EQ(ReadTable(System(root), "Miastauz.db").size(), std::size_t(kCodes));
        }
    };
    walk.afterAgain = [&](const std::string& root) {
        EXPECT_EQ(ReadTable(year(root), "Miastau.db").size(), std::size_t(kCodes + 1));  // and the default code
        // The old table goes once the new one stands; one kept by a failed sync of the
        // folder after the new one took its name is still whole.
        if (Table::Exists(System(root), "Miastauz.db")) {
            EXPECT_EQ(ReadTable(System(root), "Miastauz.db").size(), std::size_t(kCodes));
        }
    };
    walk.Run();
}

TEST(BuiltTablesUnderFaults, TheOperatorsConversionKeepsEveryPasswordOrTheOldTable) {
    constexpr int kOperators = 2;
    const auto code = [](int i) { return std::string(i < 10 ? "0" : "") + std::to_string(i); };
    FaultWalk walk;
    walk.make = [&](const std::string& root) {
        qz::db::TableDef clear;
        clear.fileName = "Operator.db";
        clear.fields = {qz::db::A("OPRSYMB", 2), qz::db::A("OPRNAZWA", 35), qz::db::A("OPRPASW", 10)};
        clear.primaryKey = {"OPRSYMB"};
        std::vector<Row> rows;
        for (int i = 0; i < kOperators; ++i)
            rows.push_back({{"OPRSYMB", code(i)}, {"OPRNAZWA", "OPERATOR"}, {"OPRPASW", "HASLO" + code(i)}});
        std::filesystem::create_directories(System(root));
        WriteTable(System(root), clear, rows);
    };
    walk.watched = System;
    OperatorTableState state;
    walk.step = [&](const std::string& root) { state = PrepareOperatorTable(System(root)); };
    const auto everyPasswordLogsIn = [&] {
        ASSERT_EQ(state.operators.size(), std::size_t(kOperators));
        for (int i = 0; i < kOperators; ++i)
            EXPECT_EQ(CheckLogin(state.operators, code(i), "HASLO" + code(i)), LoginCheck::Accepted) << i;
    };
    walk.afterFault = [&](const std::string& root, const HeardMessages& heard) {
        // The table under the name: the converted one, every password logging in, or
        // the old one whole after the failure was said.
        const auto rows = ReadTable(System(root), "Operator.db");
        ASSERT_EQ(rows.size(), std::size_t(kOperators));
        if (FieldsOf(System(root), "Operator.db") == 3 && IsPasswordHash(rows[0][2].AsString())) {
            for (int i = 0; i < kOperators; ++i)
                EXPECT_TRUE(VerifyPassword("HASLO" + code(i), rows[std::size_t(i)][2].AsString())) << i;
        } else {
            EXPECT_EQ(rows[0][2].AsString(), "HASLO00");
            EXPECT_TRUE(state.openFailed);
            EXPECT_TRUE(heard.Heard("zbioru : Operator.db"));
        }
    };
    walk.afterAgain = [&](const std::string&) { everyPasswordLogsIn(); };
    walk.most = 60;  // every conversion derives the hashes anew
    walk.Run();
}

}  // namespace
