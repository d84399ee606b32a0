// The company's year list, made at the first opening of the year window, after a
// kill, an I/O error or a full disk at any write of its fill: whole or not there,
// and the next opening makes it whole; the old list goes only once the new one is
// whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "shared/YearList.h"
#include "support/FaultWalk.h"

using namespace qz::shared;
using qz::db::Table;
using qz::test::FaultedRun;
namespace fs = std::filesystem;

namespace {

// The company's years as the list holds them.
std::vector<int> Years(const std::string& companyPath) {
    std::vector<int> y;
    for (const auto& r : ReadYearList(BookkeepingYears(), companyPath)) y.push_back(r.Rok);
    std::sort(y.begin(), y.end());
    return y;
}

TEST(FilledAtStart, TheYearListHoldsEveryYearOrIsBuiltAgain) {
    auto context = [](const std::string& root) {
        PeriodContext c;
        c.BuildYear = 2019;
        c.CompanyDataPath = root + "/RQ/ALFA";
        c.CurrentCompanySymbol = "ALFA";
        return c;
    };
    auto lay = [&](const std::string& root) {
        const PeriodContext c = context(root);
        for (const char* y : {"2015", "2017", "2019"}) fs::create_directories(qz::os::JoinPath(c.CompanyDataPath, y));
        fs::create_directories(CommonFolder(c.CompanyDataPath));
        qz::db::TableDef old;
        old.fileName = "Lataks.db";
        old.fields = {qz::db::I("Rok")};
        Table::Create(CommonFolder(c.CompanyDataPath), old);
    };
    auto step = [&](const std::string& root) {
        PeriodContext c = context(root);
        EnsureYearList(BookkeepingYears(), c);
    };
    const std::vector<int> all{2015, 2017, 2019};
    qz::test::WalkWritePoints(lay, step, [&](const std::string& root, const FaultedRun& run) {
        const PeriodContext c = context(root);
        const std::string common = CommonFolder(c.CompanyDataPath);
        const bool there = Table::Exists(common, "Lataksqz.db");
        if (there) {
            EXPECT_EQ(Years(c.CompanyDataPath), all) << "a list in place is whole";
        }
        if (!there) {
            EXPECT_TRUE(Table::Exists(common, "Lataks.db")) << "the old list stays until the new one is whole";
        }
        qz::test::ExpectFailureSaid(run, root, there, "Problem podczas próby zapisu zbioru : Lataksqz.db");
        step(root);
        EXPECT_EQ(Years(c.CompanyDataPath), all);
        if (!there) {
            EXPECT_FALSE(Table::Exists(common, "Lataks.db"));
        }
    });
}

}  // namespace
