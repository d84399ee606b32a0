// The settlements' transaction table and the budget plans, made with their first
// row, after a kill, an I/O error or a full disk at any write of it: the row is
// there or no table is, and the next opening makes it.
#include <gtest/gtest.h>

#include <functional>

#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "settlements/BudgetPlan.h"
#include "settlements/SettlementBook.h"
#include "support/FaultWalk.h"

using qz::db::Table;
using qz::test::FaultedRun;

namespace {

TEST(SeededYearTables, TheFirstRowOrNoTable) {
    using namespace qz::settlements;
    const std::tuple<const char*, std::string, std::function<void(const std::string&)>> tables[] = {
        {"transactions", qz::core::files::Transactions, [](const std::string& f) { CreateTransactionTable(f); }},
        {"income plan", IncomePlan().file, [](const std::string& f) { EnsureBudgetTable(f, IncomePlan()); }},
    };
    for (const auto& [name, file, make] : tables) {
        SCOPED_TRACE(name);
        qz::test::WalkWritePoints([](const std::string&) {}, make, [&](const std::string& root, const FaultedRun& run) {
            const bool there = Table::Exists(root, file);
            if (there) {
                EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(root, file)), 1) << "a table in place is whole";
            }
            qz::test::ExpectFailureSaid(run, root, there, "");
            if (!there) make(root);  // the next opening
            EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(root, file)), 1);
        });
    }
}

}  // namespace
