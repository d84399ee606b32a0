// The emergency reindex and the archive copy under a failing disk: after an I/O error
// once, or a full disk from then on, at any write, sync or rename, the table holds
// every row it held (in the year folder, and in the archive when the copy is said
// done), the run is said done only when the table is written whole, the backup is
// never cut; the same run again completes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "shared/TableRebuild.h"
#include "support/WriteFaultWalk.h"

namespace {

using qz::db::Table;
using qz::db::Value;
using qz::shared::RebuildPlan;
using qz::shared::RebuildRun;
using qz::test::FaultWalk;
using qz::test::HeardMessages;

// Rebuilds a one-table plan while the disk fails, and counts rows afterwards to see what survived.
// MakeYear fills a year folder, Plan describes the rebuild and RunPlan runs it; FaultWalk reaches
// these through its make and step functions, and its afterFault and afterAgain functions judge the
// result. The reindex uses the year folder as source and target, while the archive copy writes to
// another folder. RowsOf and BackupRows give -1 for an absent file, so absent and empty stay
// apart.
constexpr int kRows = 40;
// The plan says this text and the tests listen for it, so both sides must use the same constant.
constexpr const char* kDone = "Indeksacja zbiorów zakończona.";

qz::db::TableDef Register() {
    qz::db::TableDef d;
    d.fileName = "Rejestrqz.db";
    d.fields = {qz::db::I("NRLP"), qz::db::A("DOWOD", 15), qz::db::A("TEKST", 40)};
    d.primaryKey = {"DOWOD"};
    return d;
}

std::string YearOf(const std::string& root) { return root + "/FIRMA/2019"; }

void MakeYear(const std::string& root, int rows) {
    std::filesystem::create_directories(YearOf(root));
    Table::Create(YearOf(root), Register());
    Table t;
    t.Open(YearOf(root), "Rejestrqz.db");
    t.StartTransaction();
    for (int i = 1; i <= rows; ++i) {
        t.Append();
        t.SetField("NRLP", Value(i));
        // DOWOD is the primary key, so each row needs its own: 10-01-10001 up to 10-01-10040 for
        // 40 rows, all of one length and within the 15 characters.
        t.SetField("DOWOD", Value("10-01-" + std::to_string(10000 + i)));
        t.SetField("TEKST", Value("DOKUMENT " + std::to_string(i)));
        t.Post();
    }
    t.Commit();
}

RebuildPlan Plan(const std::string& doneText) {
    RebuildPlan plan;
    qz::shared::RebuildTableStep s;
    s.def = Register();
    // This name decides the backup's file name, which BackupRows derives from the same text.
    s.copyName = "cdsNotyRejT";
    s.requiredText = "DOWOD";
    qz::shared::RebuildStep step;
    step.table = s;
    plan.steps.push_back(step);
    plan.doneCaption = "Informacja";
    plan.doneText = doneText;
    return plan;
}

std::int64_t RowsOf(const std::string& folder) {
    if (!Table::Exists(folder, "Rejestrqz.db")) return -1;
    Table t;
    t.Open(folder, "Rejestrqz.db");
    return t.RecordCount();
}

int BackupRows(const std::string& folder) {
    const std::string path = folder + "/" + qz::shared::BackupFileName("cdsNotyRejT");
    if (!std::filesystem::exists(path)) return -1;
    qz::data::ClientDataSet ds("kopia");
    ds.LoadFromFile(path);
    return ds.RecordCount();
}

// Runs the plan; an error that ends the run is said too (the caller shows it).
RebuildRun RunPlan(const RebuildPlan& plan, const std::string& source, const std::string& target) {
    RebuildRun run;
    run.sourceFolder = source;
    run.targetFolder = target;
    try {
        qz::shared::RunRebuild(plan, run);
    } catch (const std::exception& e) {
        // An exception joins the failures the run recorded itself, so an empty failed list means
        // that neither happened.
        run.failed.push_back(e.what());
    }
    return run;
}

TEST(RebuildUnderFaults, TheReindexLeavesEveryRowAndIsSaidDoneOnlyWhenTheTableIsWritten) {
    // Shared by the functions below: step overwrites it on each run, and the checks read the
    // latest result.
    RebuildRun last;
    FaultWalk walk;
    walk.make = [](const std::string& root) { MakeYear(root, kRows); };
    walk.watched = YearOf;
    walk.step = [&](const std::string& root) { last = RunPlan(Plan(kDone), YearOf(root), YearOf(root)); };
    walk.afterFault = [&](const std::string& root, const HeardMessages& heard) {
        EXPECT_EQ(RowsOf(YearOf(root)), kRows);
        const int backup = BackupRows(YearOf(root));
        // A missing backup is allowed, since the fault may come before it is written; a partial
        // one is not.
        EXPECT_TRUE(backup == -1 || backup == kRows) << backup;
        if (heard.Heard(kDone)) {
            EXPECT_TRUE(last.failed.empty());
        } else {
            EXPECT_FALSE(last.failed.empty()) << "nothing was said";
        }
    };
    walk.afterAgain = [&](const std::string& root) {
        EXPECT_TRUE(last.failed.empty());
        EXPECT_EQ(RowsOf(YearOf(root)), kRows);
        EXPECT_EQ(BackupRows(YearOf(root)), kRows);
    };
    walk.Run();
}

TEST(RebuildUnderFaults, TheArchiveCopyIsSaidDoneOnlyWithEveryRowCopied) {
    const auto archive = [](const std::string& root) { return root + "/FIRMA/ARCHIWUM/2019/2019-11-15"; };
    RebuildRun last;
    FaultWalk walk;
    walk.make = [&](const std::string& root) {
        MakeYear(root, kRows);
        std::filesystem::create_directories(archive(root));
    };
    // The common parent of the year and archive folders is watched, so writes under either one are
    // covered.
    walk.watched = [](const std::string& root) { return root + "/FIRMA"; };
    walk.step = [&](const std::string& root) {
        last = RunPlan(Plan("Archiwizacja zbiorów zakończona."), YearOf(root), archive(root));
    };
    walk.afterFault = [&](const std::string& root, const HeardMessages& heard) {
        EXPECT_EQ(RowsOf(YearOf(root)), kRows);
        const auto copied = RowsOf(archive(root));
        if (heard.Heard("Archiwizacja zbiorów zakończona.")) {
            EXPECT_EQ(copied, kRows);
        } else {
            EXPECT_FALSE(last.failed.empty()) << "nothing was said";
            // A run not said done may leave no table or the whole one in the archive, but not a
            // part such as 17 rows.
            EXPECT_TRUE(copied == -1 || copied == kRows) << copied;
        }
    };
    walk.afterAgain = [&](const std::string& root) {
        EXPECT_TRUE(last.failed.empty());
        EXPECT_EQ(RowsOf(archive(root)), kRows);
    };
    walk.Run();
}

TEST(RebuildUnderFaults, AnEmptyTableNeverTakesThePlaceOfABackupWithRows) {
    qz::test::TempFolder dir;
    MakeYear(dir.Str(), 5);
    {
        HeardMessages heard;
        ASSERT_TRUE(RunPlan(Plan(kDone), YearOf(dir.Str()), YearOf(dir.Str())).failed.empty());
    }
    ASSERT_EQ(BackupRows(YearOf(dir.Str())), 5);
    // The table is replaced by an empty one with the same definition, so the second run has 0 rows
    // to set against the 5 already in the backup.
    std::filesystem::remove(Table::FilePath(YearOf(dir.Str()), "Rejestrqz.db"));
    Table::Create(YearOf(dir.Str()), Register());
    {
        HeardMessages heard;
        RunPlan(Plan(kDone), YearOf(dir.Str()), YearOf(dir.Str()));
    }
    EXPECT_EQ(BackupRows(YearOf(dir.Str())), 5);
}

}  // namespace
