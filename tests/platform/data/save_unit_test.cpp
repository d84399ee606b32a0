// Several datasets saved to their tables as one unit: a refused row, a held table
// or a stop in the middle of the commit leaves every table as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "support/TempFolder.h"

using namespace qz::data;
using qz::db::Value;
namespace db = qz::db;

namespace {

db::TableDef Def(const char* file) {
    db::TableDef d;
    d.fileName = file;
    d.fields = {db::I("ID"), db::A("DOWOD", 15), db::N("KWOTA"), db::A("TEKST", 20)};
    d.primaryKey = {"ID"};
    d.indexes = {{"DOWODX", {"DOWOD"}, true, false, false}};
    return d;
}

// Every row of a table file by row id, as text.
std::map<std::int64_t, std::string> Rows(const std::string& folder, const char* file) {
    db::Table t;
    t.Open(folder, file);
    std::map<std::int64_t, std::string> rows;
    t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
        std::string s;
        for (const Value& v : row) s += (v.IsNull() ? "<null>" : v.AsString()) + "|";
        rows[id] = s;
    });
    return rows;
}

struct TwoTables : ::testing::Test {
    void SetUp() override {
        db::Table::SetBusyTimeout(50);  // another program's write is waited for briefly
        for (const char* f : {"Rejestr.db", "Noty.db"}) {
            db::Table::Create(tmp.Str(), Def(f));
            db::Table t;
            t.Open(tmp.Str(), f);
            for (int i = 1; i <= 5; ++i) {
                t.Append();
                t.SetField("ID", Value(i));
                t.SetField("DOWOD", Value("D" + std::to_string(i)));
                t.SetField("KWOTA", Value(10.5 * i));
                t.SetField("TEKST", Value("stary"));
                t.Post();
            }
        }
        OpenSets();
        before = {Rows(tmp.Str(), "Rejestr.db"), Rows(tmp.Str(), "Noty.db")};
    }
    void TearDown() override { db::Table::SetBusyTimeout(10000); }
    void OpenSets() {
        for (auto [t, ds, f] : {std::tuple{&regT, &reg, "Rejestr.db"}, std::tuple{&notyT, &noty, "Noty.db"}}) {
            ds->Close();
            t->Close();
            t->Open(tmp.Str(), f);
            ds->SetTable(t);
            ds->Open();
        }
    }
    // An edit, a deletion and an insertion in each dataset.
    void Change() {
        for (ClientDataSet* ds : {&reg, &noty}) {
            ASSERT_TRUE(ds->Locate("ID", {Value(2)}));
            ds->Edit();
            ds->FieldByName("TEKST").SetAsString("nowy");
            ds->FieldByName("KWOTA").SetAsFloat(99.75);
            ds->Post();
            ASSERT_TRUE(ds->Locate("ID", {Value(4)}));
            ds->Delete();
            ds->AppendRecord({6, "D6", 1.25, "nowy"});
        }
    }
    std::vector<std::map<std::int64_t, std::string>> Now() {
        return {Rows(tmp.Str(), "Rejestr.db"), Rows(tmp.Str(), "Noty.db")};
    }
    SaveUnit::Outcome Save() {
        SaveUnit unit(tmp.Str());
        unit.Add(reg);
        unit.Add(noty);
        return unit.Save();
    }

    qz::test::TempFolder tmp;
    db::Table regT, notyT;
    ClientDataSet reg{"cdsRejestr"}, noty{"cdsNoty"};
    std::vector<std::map<std::int64_t, std::string>> before;
};

}  // namespace

TEST_F(TwoTables, ARefusedRowOrAHeldTableWritesNothingAndKeepsEveryChange) {
    Change();
    noty.AppendRecord({7, "D1", 1.0, "powtórzony"});  // the unique index refuses it
    SaveUnit::Outcome o = Save();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.dataSet, "cdsNoty");
    EXPECT_EQ(o.table, "Noty.db");
    // Refused as a rule refuses a row: named, with the engine's text.
    EXPECT_TRUE(o.ruleRefused);
    EXPECT_NE(o.error.find("Wiersz zbioru Noty.db"), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("UNIQUE constraint failed"), std::string::npos) << o.error;
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(reg.ChangeCount(), 3);
    EXPECT_EQ(noty.ChangeCount(), 4);
    EXPECT_FALSE(db::WriteUnit::Pending(tmp.Str()));

    ASSERT_TRUE(noty.Locate("ID", {Value(7)}));
    noty.Delete();
    {
        // Another program writes the entries meanwhile.
        db::Table other;
        other.Open(tmp.Str(), "Noty.db");
        other.StartTransaction();
        o = Save();
        other.Rollback();
    }
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.table, "Noty.db");
    EXPECT_EQ(o.error, "database is locked");
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(reg.ChangeCount(), 3);

    o = Save();
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_EQ(reg.ChangeCount(), 0);
    EXPECT_EQ(noty.ChangeCount(), 0);
    const auto after = Now();
    for (const auto& rows : after) {
        EXPECT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.count(4), 0u);
        EXPECT_EQ(rows.at(2), "2|D2|99.75|nowy|");
    }
    EXPECT_FALSE(db::WriteUnit::Pending(tmp.Str()));
}

TEST_F(TwoTables, AStopBetweenTheCommitsIsPutBackAtTheNextRecovery) {
    for (int stopAt : {1, 2}) {
        SCOPED_TRACE(stopAt);
        // The child saves on connections of its own.
        reg.Close();
        noty.Close();
        regT.Close();
        notyT.Close();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            OpenSets();
            Change();
            static int at;
            at = stopAt;
            db::WriteUnit::SetCommitProbe([](int committed) {
                if (committed == at) ::_exit(3);
            });
            Save();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        ASSERT_TRUE(db::WriteUnit::Pending(tmp.Str()));
        EXPECT_NE(Now()[0], before[0]) << "the register was committed before the stop";
        db::WriteUnit::Recover(tmp.Str());
        EXPECT_FALSE(db::WriteUnit::Pending(tmp.Str()));
        EXPECT_EQ(Now(), before);
    }
    OpenSets();
    Change();
    EXPECT_TRUE(Save().ok);
    EXPECT_EQ(Now()[0].at(2), "2|D2|99.75|nowy|");
    EXPECT_EQ(Now()[1].count(6), 1u);
}

// A commit that fails part-way leaves no table of the unit holding its write
// transaction: the table whose commit failed is rolled back with those after it.
TEST_F(TwoTables, AFailedCommitLeavesNoTableHeld) {
    Change();
    db::WriteUnit::SetCommitProbe([](int committed) {
        if (committed == 1) throw db::DbError("disk I/O error");
    });
    const SaveUnit::Outcome o = Save();
    db::WriteUnit::SetCommitProbe(nullptr);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(db::WriteUnit::Pending(tmp.Str()));
    EXPECT_EQ(Now(), before);
    db::Table other;
    other.Open(tmp.Str(), "Noty.db");
    EXPECT_NO_THROW({
        other.StartTransaction();
        other.Append();
        other.SetField("ID", Value(8));
        other.SetField("DOWOD", Value("D8"));
        other.Post();
        other.Commit();
    });
}

// --- Change logs a failed unit leaves waiting ------------------------------------------------

namespace {

// A unit refused because another program holds the register: both change logs wait.
void FailWhileRegisterHeld(TwoTables& f) {
    db::Table other;
    other.Open(f.tmp.Str(), "Rejestr.db");
    other.StartTransaction();
    ASSERT_FALSE(f.Save().ok);
    other.Rollback();
}

struct NoticeLog {
    NoticeLog() {
        SetWaitingChangesNotice([this](const std::vector<std::string>& t) { told.push_back(t); });
    }
    ~NoticeLog() { SetWaitingChangesNotice(nullptr); }
    std::vector<std::vector<std::string>> told;
};

}  // namespace

// A dataset's own apply, or a unit holding one of them, writes the other's waiting
// changes with it as one unit and says which tables it took in; once written, the
// logs wait together no more.
TEST_F(TwoTables, WaitingChangesAreWrittenOnlyTogether) {
    NoticeLog notice;
    const auto edit = [](ClientDataSet& ds, int id, const char* text) {
        ASSERT_TRUE(ds.Locate("ID", {Value(id)}));
        ds.Edit();
        ds.FieldByName("TEKST").SetAsString(text);
        ds.Post();
    };
    Change();
    FailWhileRegisterHeld(*this);
    edit(noty, 1, "własny");
    EXPECT_TRUE(WaitsWithOthers(noty));
    EXPECT_TRUE(noty.ApplyUpdates(-1).Ok());
    EXPECT_EQ(reg.ChangeCount(), 0);
    EXPECT_EQ(noty.ChangeCount(), 0);
    EXPECT_NE(Now()[0], before[0]) << "the register's waiting changes are written";
    // Every table the unit stored is named.
    EXPECT_EQ(notice.told, (std::vector<std::vector<std::string>>{{"Noty.db", "Rejestr.db"}}));
    // Nothing waits any more: one table's write is its own.
    edit(reg, 1, "sam");
    EXPECT_FALSE(WaitsWithOthers(reg));
    EXPECT_TRUE(reg.ApplyUpdates(-1).Ok());
    EXPECT_EQ(notice.told.size(), 1u);

    // A unit that holds only one of them takes the other in.
    const auto stored = Now();
    edit(reg, 3, "drugi");
    edit(noty, 3, "drugi");
    FailWhileRegisterHeld(*this);
    SaveUnit unit(tmp.Str());
    unit.Add(reg);
    EXPECT_TRUE(unit.Save().ok);
    EXPECT_EQ(noty.ChangeCount(), 0);
    EXPECT_NE(Now()[1], stored[1]);
    EXPECT_EQ(notice.told.back(), (std::vector<std::string>{"Rejestr.db", "Noty.db"}));

    // A unit that holds every table of the waiting set tells it as well.
    edit(reg, 2, "trzeci");
    edit(noty, 2, "trzeci");
    FailWhileRegisterHeld(*this);
    SaveUnit whole(tmp.Str());
    whole.Add(reg);
    whole.Add(noty);
    EXPECT_TRUE(whole.Save().ok);
    EXPECT_EQ(notice.told.size(), 3u);
    EXPECT_EQ(notice.told.back(), (std::vector<std::string>{"Rejestr.db", "Noty.db"}));
}

// When the waiting changes cannot be written with it, a one-table apply writes
// nothing, throws the reason, and every change log stays; changes taken back leave
// the other log free to be written alone.
TEST_F(TwoTables, AOneTableApplyThatCannotTakeTheWaitingChangesWritesNothing) {
    NoticeLog notice;
    Change();
    FailWhileRegisterHeld(*this);
    {
        db::Table other;
        other.Open(tmp.Str(), "Rejestr.db");
        other.StartTransaction();
        try {
            noty.ApplyUpdates(-1);
            ADD_FAILURE() << "the apply did not fail";
        } catch (const DataSetError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Rejestr.db"), std::string::npos) << what;
            EXPECT_NE(what.find("Nic nie zostało zapisane"), std::string::npos) << what;
        }
        other.Rollback();
    }
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(reg.ChangeCount(), 3);
    EXPECT_EQ(noty.ChangeCount(), 3);
    EXPECT_FALSE(db::WriteUnit::Pending(tmp.Str()));
    EXPECT_TRUE(notice.told.empty());

    reg.CancelUpdates();
    EXPECT_FALSE(WaitsWithOthers(noty));
    EXPECT_TRUE(noty.ApplyUpdates(-1).Ok());
    EXPECT_EQ(Now()[0], before[0]);
    EXPECT_TRUE(notice.told.empty());
}

// Waiting changes the table's unique key refuses are a rule's refusal, not a
// failure of the moment: the unit says so naming the row, the own work alone is
// found sound, and once the waiting changes are dropped every save stores again.
TEST_F(TwoTables, WaitingChangesAKeyRefusesCanBeDroppedAndTheNextSaveStores) {
    noty.AppendRecord({7, "D1", 1.0, "powtórzony"});  // DOWOD D1 is row 1's
    reg.AppendRecord({7, "D7", 1.0, "nagłówek"});
    FailWhileRegisterHeld(*this);
    ASSERT_GT(noty.ChangeCount(), 0);
    const auto ownWork = [&](const char* text) {
        ASSERT_TRUE(reg.Locate("ID", {Value(1)}));
        reg.Edit();
        reg.FieldByName("TEKST").SetAsString(text);
        reg.Post();
    };
    ownWork("własny");
    SaveUnit unit(tmp.Str());
    unit.Add(reg);
    const SaveUnit::Outcome o = unit.Save();
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.ruleRefused);
    EXPECT_TRUE(o.waitingRefused) << "the own work alone is sound";
    EXPECT_EQ(o.refusedDocuments, std::vector<std::string>{"D1"});
    EXPECT_NE(o.error.find("DOWOD = \"D1\""), std::string::npos) << o.error;
    EXPECT_EQ(Now(), before);

    EXPECT_EQ(DropWaitingChanges({&reg}), (std::vector<std::string>{"D7", "D1"}));
    ownWork("po odrzuceniu");
    SaveUnit again(tmp.Str());
    again.Add(reg);
    again.Add(noty);
    EXPECT_TRUE(again.Save().ok);
    EXPECT_EQ(Rows(tmp.Str(), "Rejestr.db").at(1), "1|D1|10.5|po odrzuceniu|");
}
