// Tables made at the first start (the company list of both programs, the
// operators) after a kill, an I/O error or a full disk at any write of their fill:
// whole or not there, so that the next start makes them whole; an old table goes
// only once the new one is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "companies/Operators.h"
#include "core/Tables.h"
#include "shared/CompanyList.h"
#include "warehouse/WarehouseTables.h"
#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "support/FaultWalk.h"

using namespace qz::companies;
using qz::db::Table;
using qz::test::FaultedRun;

namespace {

std::string System(const std::string& root) { return root + "/RQ/SYSTEM"; }

std::vector<std::string> Folders(const qz::shared::CompanyListProfile& profile, const std::string& system) {
    std::vector<std::string> f;
    for (const auto& r : qz::shared::ReadCompanyList(profile, system)) f.push_back(r.at("FOLDER"));
    std::sort(f.begin(), f.end());
    return f;
}

// QZ100's list takes the starter company and every old company; Varoror's every old
// warehouse (the starter only on a new installation).
TEST(CompanyListFill, EveryOldCompanyOnceOrTheListIsBuiltAgain) {
    struct Case {
        const char* name;
        qz::shared::CompanyListProfile profile;
        const char* oldList;  // "" = a new installation
        std::vector<std::string> folders;
    };
    const auto qz100 = qz::shared::BookkeepingCompanyList(qz::core::TableLayout("Uzytk_QZ.db"));
    const auto varoror = qz::shared::WarehouseCompanyList(qz::warehouse::WarehouseLayout(qz::warehouse::files::CompanyList));
    const Case cases[] = {
        {"QZ100, old list", qz100, "RqUz7.db", {"ALFA", "BETA", "GAMMA", "WZOR"}},
        {"QZ100, new installation", qz100, "", {"WZOR"}},
        {"Varoror, old list", varoror, "Maguz.db", {"ALFA", "BETA", "GAMMA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string oldList = c.oldList, file = c.profile.layout.fileName;
        auto lay = [&](const std::string& root) {
            std::filesystem::create_directories(System(root));
            if (oldList.empty()) return;
            qz::db::TableDef old = c.profile.layout;
            old.fileName = oldList;
            Table::Create(System(root), old);
            Table t;
            t.Open(System(root), oldList);
            for (const char* f : {"ALFA", "BETA", "GAMMA"}) {
                t.Append();
                t.SetField("FOLDER", qz::db::Value(f));
                t.SetField("NAZWASKR", qz::db::Value(std::string(f) + " SP. Z O.O."));
                t.Post();
            }
        };
        auto step = [&](const std::string& root) { qz::shared::EnsureCompanyList(c.profile, System(root)); };
        qz::test::WalkWritePoints(lay, step, [&](const std::string& root, const FaultedRun& run) {
            const std::string system = System(root);
            const bool there = Table::Exists(system, file);
            if (there) {
                EXPECT_EQ(Folders(c.profile, system), c.folders) << "a list in place is whole";
            }
            if (!there && !oldList.empty()) {
                EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(system, oldList)), 3) << "the old list stays";
            }
            qz::test::ExpectFailureSaid(run, root, there, "Problem podczas próby zapisu zbioru : " + file);
            step(root);  // the next start, the disk freed
            EXPECT_EQ(Folders(c.profile, system), c.folders);
            if (!there && !oldList.empty()) {
                EXPECT_FALSE(Table::Exists(system, oldList));
            }
        });
    }
}

// The operators as the login reads them: code and whether `typed` lets them in
// ("" for an operator with no password set).
std::vector<std::pair<std::string, bool>> Logins(const std::string& system, const std::string& typed) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& o : ReadOperators(system))
        out.push_back({o.code, o.hash.empty() ? typed.empty() : VerifyPassword(typed, o.hash)});
    return out;
}

TEST(OperatorTableFill, EveryOperatorLogsInAfterAnInterruptedFirstStart) {
    // The walk hashes hundreds of times: a lighter hash keeps it short.
    const int iterations = SetPasswordHashIterations(1000);
    for (const bool withOld : {true, false}) {
        SCOPED_TRACE(withOld ? "an old operators' table" : "a new installation");
        auto lay = [&](const std::string& root) {
            std::filesystem::create_directories(System(root));
            if (!withOld) return;
            qz::db::TableDef d;
            d.fileName = OldOperatorFile;
            d.fields = {qz::db::A("OPRSYMB", 2), qz::db::A("OPRNAZWA", 35), qz::db::A("OPRPASW", 10)};
            d.primaryKey = {"OPRSYMB"};
            Table::Create(System(root), d);
            Table t;
            t.Open(System(root), OldOperatorFile);
            for (const auto& [code, pass] : {std::pair{"00", " "}, std::pair{"07", "TAJNE"}}) {
                t.Append();
                t.SetField("OPRSYMB", qz::db::Value(code));
                t.SetField("OPRNAZWA", qz::db::Value("KSIĘGOWA " + std::string(code)));
                t.SetField("OPRPASW", qz::db::Value(pass));
                t.Post();
            }
        };
        const std::vector<std::pair<std::string, bool>> expected =
            withOld ? std::vector<std::pair<std::string, bool>>{{"00", false}, {"07", true}}
                    : std::vector<std::pair<std::string, bool>>{{"00", false}, {"01", false}};
        auto step = [](const std::string& root) { PrepareOperatorTable(System(root)); };
        qz::test::WalkWritePoints(lay, step, [&](const std::string& root, const FaultedRun& run) {
            const std::string system = System(root);
            const bool there = Table::Exists(system, OperatorFile);
            if (there) {
                EXPECT_EQ(Logins(system, "TAJNE"), expected) << "a table in place is whole";
            }
            if (withOld && !there) {
                EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(system, OldOperatorFile)), 2);
            }
            qz::test::ExpectFailureSaid(run, root, there, "Problem podczas próby zapisu zbioru : Operator.db");
            const auto st = PrepareOperatorTable(system);  // the next start
            EXPECT_FALSE(st.openFailed);
            EXPECT_EQ(Logins(system, "TAJNE"), expected);
            if (!there) {
                EXPECT_FALSE(Table::Exists(system, OldOperatorFile));
            }
        });
    }
    SetPasswordHashIterations(iterations);
}

}  // namespace
