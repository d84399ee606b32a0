// The partners' tax-advance formula table, made at the form's first opening, after
// a kill, an I/O error or a full disk at any write of its fill: both rows or no
// table, and the next opening makes it whole.
#include <gtest/gtest.h>

#include "platform/db/Table.h"
#include "support/FaultWalk.h"
#include "taxfiles/Pit5.h"

using namespace qz::taxfiles;
using qz::db::Table;
using qz::test::FaultedRun;

namespace {

std::vector<std::string> Rows(const std::string& folder, const Pit5Variant& v) {
    std::vector<std::string> rows;
    Table t;
    t.Open(folder, v.formulaFile);
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back(t.FieldByName("SYMB").AsString() + " " + t.FieldByName("WIERSZ").AsString() + " " +
                       t.FieldByName("OPIS").AsString());
    return rows;
}

TEST(Pit5FormulaTable, BothRowsOrNoTableAfterAnInterruptedOpening) {
    const std::vector<std::string> both{"C1 1 Przychody - pozarolnicza działalność gospodarcza",
                                        "C2 2 Koszty - pozarolnicza działalność gospodarcza"};
    for (const Pit5Variant* v : {&Pit5Scale(), &Pit5Linear()}) {
        SCOPED_TRACE(v->formulaFile);
        auto step = [&](const std::string& root) { EnsurePit5FormulaTable(root, *v); };
        qz::test::WalkWritePoints([](const std::string&) {}, step, [&](const std::string& root, const FaultedRun& run) {
            const bool there = Table::Exists(root, v->formulaFile);
            if (there) {
                EXPECT_EQ(Rows(root, *v), both) << "a table in place is whole";
            }
            qz::test::ExpectFailureSaid(run, root, there, "");
            step(root);  // the next opening
            EXPECT_EQ(Rows(root, *v), both);
        });
    }
}

}  // namespace
