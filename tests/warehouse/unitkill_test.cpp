// Warehouse writes that touch several rows or tables are stored as one unit:
// a child process killed before each commit of the operation leaves, once the
// year is opened again, the operation wholly done or wholly not done.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "MagDocsFixture.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagDocuments.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

class MagUnitKill : public qz::test::MagDocsFixture {
protected:
    // Every row of the year's goods and lines and the headers, as stored.
    std::string Stored() {
        std::string out;
        for (const char* file : {"Kontab.db", "Notym.db", "Magnag.db"}) {
            qz::db::Table t;
            t.Open(YearFolder(), file);
            out += std::string(file) + ":";
            t.ForEachRow([&](const std::vector<Value>& row) {
                for (const Value& v : row) out += v.AsString() + "|";
                out += "\n";
            });
        }
        return out;
    }
    // The year folder kept aside, and put back (the year closed).
    void Keep() {
        std::filesystem::remove_all(kept_);
        std::filesystem::copy(YearFolder(), kept_, std::filesystem::copy_options::recursive);
    }
    void PutBack() {
        std::filesystem::remove_all(YearFolder());
        std::filesystem::copy(kept_, YearFolder(), std::filesystem::copy_options::recursive);
    }
    std::string kept_ = (std::filesystem::temp_directory_path() / ("qz_unitkill_" + std::to_string(::getpid()))).string();
    void TearDown() override {
        MagDocsFixture::TearDown();
        std::filesystem::remove_all(kept_);
    }
};

// The analysis full run sets the stock of 20 goods; the deletion removes a
// header with its one empty line. Killed before each commit (the old run
// committed every 31 rows, the old deletion the line and then the header).
TEST_F(MagUnitKill, EachOperationKilledAtEachCommitIsWhollyOldOrWhollyNew) {
    OpenYear();
    auto& goods = Dm().cdsKontaM;
    for (int i = 1; i <= 20; ++i) {
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString("G" + std::to_string(100 + i));
        goods.FieldByName("GRTOWUSL").SetAsString("1");
        goods.FieldByName("STANP").SetAsFloat(99);
        goods.Post();
    }
    ASSERT_TRUE(goods.ApplyUpdates().Ok());
    AddHeader("20-03-00001-PZ", "2019-03-05", NextNrlp(), 1, 0);
    AddLine(900, "20-03-00001-PZ", "", 1, 0, "2019-03-05");
    Dm().CloseYearData();
    Keep();

    struct Road {
        const char* what;
        std::function<void(qz::test::ScriptedMessages&)> run;  // in the child, on the year opened again
    } roads[] = {
        {"goods analysis, full run",
         [&](qz::test::ScriptedMessages&) {
             std::vector<AnalyticsLine> lines;
             for (int i = 1; i <= 20; ++i)
                 lines.push_back({"20-03-00009-PZ", "G" + std::to_string(100 + i), "2019-03-05", 2, 5, 1});
             const AnalyticsResult r =
                 ComputeAnalytics(lines, "2019-01-01", "2019-12-31", [](const std::string&, double) {
                     GoodsInfo g;
                     g.found = true;
                     return g;
                 });
             ApplyGoodsFigures(Dm().cdsKontaM, r, true);
         }},
        {"document deletion",
         [&](qz::test::ScriptedMessages& m) {
             ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {Value("20-03-00001-PZ")}));
             m.ExpectContaining(MessageKind::WarningYesNo, "Kasowanie dowodu", true);
             DeleteDocument();
         }},
    };
    static int stopAt;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        // The outcome when the operation runs whole.
        std::string before, after;
        {
            qz::test::ScriptedMessages m;
            Quiet w;
            ASSERT_TRUE(OpenWarehouseYearData(w));
            before = Stored();
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                qz::test::ScriptedMessages cm;
                road.run(cm);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            Dm().CloseYearData();
            after = Stored();
            PutBack();
            ASSERT_NE(after, before) << "the operation changed nothing";
        }
        // Back to the state before, then killed before each commit.
        int killed = 0;
        for (stopAt = 0; stopAt < 4; ++stopAt) {
            SCOPED_TRACE(stopAt);
            Dm().CloseYearData();
            PutBack();
            qz::test::ScriptedMessages m;
            Quiet w;
            ASSERT_TRUE(OpenWarehouseYearData(w));
            ASSERT_EQ(Stored(), before);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                qz::test::ScriptedMessages cm;
                qz::db::Table::SetCommitProbe([](int committed) {
                    if (committed == stopAt) ::kill(::getpid(), SIGKILL);
                });
                road.run(cm);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            if (WIFSIGNALED(status)) ++killed;
            Dm().CloseYearData();
            qz::db::WriteUnit::Recover(YearFolder());  // as the year's opening does
            const std::string now = Stored();
            EXPECT_TRUE(now == before || now == after) << "a part of the operation is stored";
        }
        EXPECT_GT(killed, 0);
        Dm().CloseYearData();
        PutBack();
    }
}

}  // namespace
