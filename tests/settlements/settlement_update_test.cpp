// The settlement update for one account: the two lists of unplaced entries, the
// three ways to place them, the buttons, and the start without Rozlicz.db.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGroupBox>
#include <QPushButton>
#include <optional>
#include <tuple>

#include "SettlementYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/WebLinks.h"
#include "settlements/SettlementBook.h"
#include "settlements/SettlementUpdate.h"
#include "platform/db/WriteUnit.h"
#include "platform/ui/Grid.h"
#include "settlements/TRozrachAktualO.h"
#include "support/HeldLock.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::db::Value;
using qz::test::SettlementEntry;
using qz::test::SettlementYear;
using qz::ui::MessageKind;

namespace {

// Runs the settlement update on a seeded year and reads back what it stored in three places: the
// transactions, the clearings and the NRTRANS marks of the journal. A mark that is null or -1
// leaves an entry free to be listed, 0 says it is an unlinked clearing, and a positive number
// names its transaction. One test goes through the main window's command, for which this class
// registers the program's launcher; the others mostly drive SettlementUpdate directly. There the
// order is to open both tables, load an account's entries, place them, and close before a final
// look at the year. The later tests break a pairing midway or remove the clearings' table and
// check that marks and rows still agree.
class LauncherScope {
public:
    LauncherScope() { qz::core::SetLauncher(&launcher_); }
    // The body runs before launcher_ is destroyed, so the global pointer is cleared while the
    // object still exists.
    ~LauncherScope() { qz::core::SetLauncher(nullptr); }

private:
    qz::apps::QzLauncher launcher_;
};

// Sets an entry's NRTRANS as stored (null when `nr` is empty).
void SetMark(SettlementYear& y, int id, std::optional<std::int64_t> nr) {
    qz::db::Table t;
    t.Open(y.year, qz::core::files::Entries);
    // A fatal assertion returns from this helper only; the calling test is marked failed but
    // carries on.
    ASSERT_TRUE(t.FindKey({Value(std::int64_t(id))}));
    t.Edit();
    t.SetField("NRTRANS", nr ? Value(*nr) : Value());
    t.Post();
}

// Reads by moving the list's own cursor and leaves it at the end, so a test with several rows
// calls Focus before it places one.
std::vector<std::string> Documents(qz::data::ClientDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("DOWOD").AsString());
    return out;
}

// Moves the list to the document's row, because the placing methods work on the current row. False
// means the document is not listed.
bool Focus(qz::data::ClientDataSet& ds, const std::string& dowod) { return ds.Locate("DOWOD", {Value(dowod)}); }

}  // namespace

// Follows one account through the window: a refused pairing, an accepted one, then a leftover
// payment stored without a transaction. The stored tables, the marks and the context's counters
// are compared after the window has closed.
TEST(SettlementUpdate, CustomersSidePairsASaleWithItsPaymentFromTheMainWindow) {
    qz::test::EnsureApplication();
    SettlementYear y;
    // Two customers' accounts among others, so the count of 2 in the window shows that the account
    // list is filtered.
    for (const char* a : {"200-01", "200-02", "201-05", "130", "700"}) y.Account(a);
    y.Register({"10-05-00001", 1000, 230}, 1);
    y.Register({"30-05-00001"}, 2);
    y.Register({"80-05-00001"}, 3);
    y.Register({"10-05-00002", 100, 0}, 4);
    // Entry 5 is one grosz short of the sale in entry 1, which is what provokes the refusal; entry
    // 2 equals it exactly.
    y.Entries({{1, "10-05-00001", "200-01", "700", 1230, "2019-05-06"},
               {2, "30-05-00001", "130", "200-01", 1230},
               {3, "30-05-00002", "200-01", "130", 50},      // a debit of the bank: on neither side
               {4, "80-05-00001", "200-01", "700", 70},      // outside the settlements
               {5, "60-05-00001", "100", "200-01", 1229.99},
               {6, "10-05-00002", "200-01", "700", 100}});    // already placed
    // Null and -1 are both used on purpose: entries 1 and 2 must be listed alike.
    SetMark(y, 1, std::nullopt);
    SetMark(y, 2, -1);
    SetMark(y, 6, 7);
    // The settlement tables exist; only the transaction of entry 6 is in them.
    CreateTransactionTable(y.year);
    CreateClearingTable(y.year);
    {
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Transactions);
        t.Append();
        // The highest number in the table, so the next transaction is expected to be 8.
        t.SetField("NRTRANS", Value(std::int64_t(7)));
        t.SetField("CHECKROZL", Value(false));
        t.SetField("DOWOD", Value("10-05-00002"));
        t.SetField("KONTO", Value("200-01"));
        t.SetField("KWOTAWN", Value(100.0));
        t.SetField("IDNOTY", Value(std::int64_t(6)));
        t.Post();
    }
    auto& c = qz::core::Ctx();
    auto& dm = y.Open();
    // The main window's command works in the company under its lock, as the
    // program does from the year's opening.
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(c.CompanyDataPath));
    // Starts the month view on its first row, so finding it on the last one afterwards proves that
    // the command moved it.
    dm.cdsNotyRejT.First();
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    bool ran = false;
    // The function stands in for the operator while the form is open. It has to be registered
    // before the command below runs, and its return value serves as the dialog's result.
    d.ExpectForm("qz::settlements::TRozrachAktualO", [&](QDialog& dlg) -> int {
        ran = true;
        // The cast checks nothing at run time, so the class named in ExpectForm has to be the one
        // cast to here.
        auto& f = static_cast<TRozrachAktualO&>(dlg);
        auto& u = f.Update();
        EXPECT_TRUE(u.Customers());
        EXPECT_EQ(f.Accounts().RecordCount(), 2);  // 200-01 and 200-02 only
        EXPECT_EQ(u.Account(), "200-01");
        EXPECT_EQ(f.AktualneKonto->title().toStdString(), "ROZRACHUNKI Z ODBIORCAMI dla : 200-01  Konto 200-01 ");
        EXPECT_EQ(f.TransGroup->title().toStdString(), "Transakcje  WN ");
        EXPECT_EQ(f.TransGrid->EmptyText().toStdString(), "< Brak transakcji >");   // shown once the list empties
        EXPECT_EQ(f.RozlGrid->EmptyText().toStdString(), "< Brak rozliczeń >");
        // Entry 4 is left out for its group and entry 6 because its mark already names transaction
        // 7.
        EXPECT_EQ(Documents(u.TransactionSide()), (std::vector<std::string>{"10-05-00001"}));
        EXPECT_EQ(Documents(u.ClearingSide()), (std::vector<std::string>{"30-05-00001", "60-05-00001"}));
        // The entry lists are read-only: no amount of an entry is typed into a cell.
        for (qz::ui::GridView* grid : {f.TransGrid, f.RozlGrid})
            for (int col = 0; col < grid->Model().columnCount(); ++col)
                EXPECT_FALSE(grid->Model().index(0, col).flags() & Qt::ItemIsEditable) << col;
        EXPECT_TRUE(f.DodajDoRozl->isEnabled() && f.DodajTrans->isEnabled() && f.DodajRozl->isEnabled());

        // 1 229.99 against 1 230.00: refused, nothing written.
        EXPECT_TRUE(Focus(u.ClearingSide(), "60-05-00001"));
        // The expected message is set before the click, as the warning comes up during it.
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nierówne kwoty");
        f.DodajDoRozlClick();
        // The one row is transaction 7 from the seed, so the refused pairing added nothing.
        EXPECT_EQ(y.Transactions().size(), 1u);
        EXPECT_TRUE(y.Clearings().empty());

        EXPECT_TRUE(Focus(u.ClearingSide(), "30-05-00001"));
        f.DodajDoRozlClick();
        EXPECT_TRUE(u.TransactionSide().IsEmpty());
        EXPECT_EQ(Documents(u.ClearingSide()), (std::vector<std::string>{"60-05-00001"}));
        // Pairing needs a row on both sides and adding a transaction needs one on its own side;
        // with the sale gone, only adding a clearing remains possible.
        EXPECT_FALSE(f.DodajDoRozl->isEnabled());
        EXPECT_FALSE(f.DodajTrans->isEnabled());
        EXPECT_TRUE(f.DodajRozl->isEnabled());

        // The rest becomes an unlinked clearing and leaves the list.
        f.DodajRozlClick();
        EXPECT_TRUE(u.ClearingSide().IsEmpty());
        EXPECT_FALSE(f.DodajRozl->isEnabled());
        f.ZamknijBtn->click();
        return f.result();
    });
    // The second argument picks the side: true opens the customers' window, as Customers()
    // confirms inside the form.
    EXPECT_TRUE(qz::core::SettlementUpdateClick(c, true));
    // Had the form never opened, the expectations inside it would have been skipped in silence.
    ASSERT_TRUE(ran);
    // The main window's month view comes back on the month's last document.
    EXPECT_EQ(dm.cdsNotyRejT.RecNo(), dm.cdsNotyRejT.RecordCount());
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DOWOD").AsString(), "10-05-00002");

    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 2u);
    // Row 0 is the seeded transaction 7, row 1 the pairing.
    EXPECT_EQ(t[1].nrtrans, 8);
    EXPECT_TRUE(t[1].checkrozl);
    EXPECT_EQ(t[1].dowod, "10-05-00001");
    EXPECT_EQ(t[1].konto, "200-01");
    // The date given with entry 1 in the seed.
    EXPECT_EQ(t[1].terminpl, "2019-05-06");
    EXPECT_DOUBLE_EQ(t[1].wn, 1230);
    EXPECT_DOUBLE_EQ(t[1].ma, 0);
    EXPECT_EQ(t[1].idnoty, 1);
    const auto r = y.Clearings();
    ASSERT_EQ(r.size(), 2u);
    // Clearings are numbered on their own from 1, independent of the transaction numbers.
    EXPECT_EQ(r[0].idrozl, 1);
    EXPECT_EQ(r[0].nrtrans, 8);
    EXPECT_TRUE(r[0].checkrozl);
    EXPECT_DOUBLE_EQ(r[0].ma, 1230);
    EXPECT_EQ(r[0].idnoty, 2);
    EXPECT_EQ(r[1].idrozl, 2);
    // No transaction is linked, so the number is 0; the journal's mark for entry 5 is the same 0,
    // which sets it apart from the null of the untouched entry 3.
    EXPECT_EQ(r[1].nrtrans, 0);
    EXPECT_FALSE(r[1].checkrozl);
    EXPECT_DOUBLE_EQ(r[1].ma, 1229.99);
    // Both halves of the pair carry the same transaction number.
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(8)));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(8)));
    EXPECT_EQ(y.Mark(5), Value(std::int64_t(0)));
    EXPECT_TRUE(y.Mark(3).IsNull());
    EXPECT_EQ(y.Side(1), "");  // the update writes no side marks
    EXPECT_EQ(c.LastTransactionNumber, 8);
    EXPECT_EQ(c.LastClearingId, 2);
}

// The same update without its window, on the suppliers' side, where Wn and Ma swap: the purchase
// is stored on Ma and the payment on Wn. Neither is paired, so the transaction stays open and the
// clearing unlinked.
TEST(SettlementUpdate, SuppliersSideOpenTransactionAndUnlinkedClearing) {
    qz::test::EnsureApplication();
    SettlementYear y;
    y.Register({"20-05-00001", 500, 0}, 1);
    y.Entries({{1, "20-05-00001", "400", "201-05", 500, "2019-05-12"},
               {2, "60-05-00001", "201-05", "100", 80},
               {3, "10-05-00009", "201-05", "700", 10}});  // a sales document has no register row here
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    SettlementUpdate u(false);
    u.OpenTransactionTable();
    u.OpenSettlementTable();
    u.LoadUnsettledEntries("201-05");
    // Loading an account also makes it the selected account of the shared context.
    EXPECT_EQ(c.SelectedAccountSymbol, "201-05");
    EXPECT_EQ(Documents(u.TransactionSide()), (std::vector<std::string>{"20-05-00001"}));
    EXPECT_EQ(Documents(u.ClearingSide()), (std::vector<std::string>{"60-05-00001"}));
    // AddTransaction and AddClearing each take the current row of their own list; with one row in
    // each, no Focus is needed.
    ASSERT_TRUE(u.AddTransaction());
    ASSERT_TRUE(u.AddClearing());
    EXPECT_TRUE(u.TransactionSide().IsEmpty() && u.ClearingSide().IsEmpty());
    u.Close();

    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].checkrozl);
    EXPECT_DOUBLE_EQ(t[0].ma, 500);
    EXPECT_DOUBLE_EQ(t[0].wn, 0);
    EXPECT_EQ(t[0].terminpl, "2019-05-12");
    const auto r = y.Clearings();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].nrtrans, 0);
    EXPECT_DOUBLE_EQ(r[0].wn, 80);
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(0)));
}

TEST(SettlementUpdate, AnEntryGoneFromTheJournalIsReportedAndItsRowStays) {
    qz::test::EnsureApplication();
    SettlementYear y;
    y.Register({"10-05-00001", 100, 0}, 1);
    y.Entries({{1, "10-05-00001", "200-01", "700", 100}});
    qz::test::ScriptedMessages m;
    SettlementUpdate u(true);
    u.OpenTransactionTable();
    u.OpenSettlementTable();
    u.LoadUnsettledEntries("200-01");
    // Delete removes the journal's current row, so the cursor has to stand on entry 1 first. The
    // lists were loaded earlier and still offer the entry.
    ASSERT_TRUE(u.Journal().Locate("IDNOTY", {Value(std::int64_t(1))}));
    u.Journal().Delete();  // the document was changed meanwhile
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Nie można zapisać zmian w bazie Notyqz.db\rBrak rekordu w zbiorze Notyqz.db dla dowodu: 10-05-00001\r"
             "Dowód, po zmianie zapisów księgowych mógł zostać usunięty.");
    // The call still reports success: the transaction is stored and only the mark had no entry to
    // go to. A locked journal, tested next, stores nothing instead.
    EXPECT_TRUE(u.AddTransaction());
    u.Close();
    EXPECT_EQ(y.Transactions().size(), 1u);
}

// Marks the journal cannot take (another program writing Notyqz.db) leave no
// transaction and no clearing behind: the lists still offer the two entries, and
// pairing them again once the journal is free stores them once.
TEST(SettlementUpdate, APairingWhoseMarksCannotBeWrittenStoresNothing) {
    qz::test::EnsureApplication();
    // A short wait makes the locked journal fail quickly instead of holding the test up for the
    // usual 10000.
    qz::db::Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        // The timeout is a static setting that later tests share, so it is restored in a
        // destructor, which also runs when an ASSERT leaves the test early.
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restore;
    SettlementYear y;
    y.Register({"10-05-00001", 1000, 0}, 1);
    y.Register({"30-05-00001"}, 2);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000}, {2, "30-05-00001", "130", "200-01", 1000}});
    CreateTransactionTable(y.year);
    CreateClearingTable(y.year);
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    SettlementUpdate u(true);
    u.OpenTransactionTable();
    u.OpenSettlementTable();
    u.LoadUnsettledEntries("200-01");
    // Both passes use the same update object without reloading, so the second succeeds only if the
    // failed one left the lists and counters as they were.
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "journal busy" : "journal free");
        ASSERT_TRUE(Focus(u.TransactionSide(), "10-05-00001"));
        ASSERT_TRUE(Focus(u.ClearingSide(), "30-05-00001"));
        // Declared outside the if so that its open transaction outlives the block and still locks
        // the journal when Pair runs.
        qz::db::Table other;
        if (busy) {
            other.Open(y.year, qz::core::files::Entries);
            other.StartTransaction();
            other.Append();
            other.SetField("IDNOTY", Value(std::int64_t(99)));
            // The row is posted but not committed, and that unfinished write is what holds the
            // lock.
            other.Post();
            m.ExpectContaining(MessageKind::WarningOk, "Nie zapisano zmian w zbiorze Notyqz.db:\r- database is locked");
        }
        EXPECT_EQ(u.Pair(), !busy);
        // Frees the journal for the second pass and drops entry 99 with it.
        if (busy) other.Rollback();
        EXPECT_EQ(y.Transactions().size(), busy ? 0u : 1u);
        EXPECT_EQ(y.Clearings().size(), busy ? 0u : 1u);
        // The counters must not move on a failure either; otherwise the second pass would store
        // number 2 and leave a gap.
        EXPECT_EQ(c.LastTransactionNumber, busy ? 0 : 1);
        EXPECT_EQ(c.LastClearingId, busy ? 0 : 1);
        EXPECT_EQ(u.TransactionSide().IsEmpty(), !busy);
        EXPECT_EQ(u.ClearingSide().IsEmpty(), !busy);
    }
    u.Close();
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));
}

// A pairing stopped for good between the commits of its tables (the transaction,
// the clearing, the journal's marks) is put back whole when the year is opened
// again: no mark names a row that is not there, no row is left without its
// mark, and the two entries can be paired again.
TEST(SettlementUpdate, APairingKilledBetweenItsTablesCommitsLeavesNoHalfSettlement) {
    qz::test::EnsureApplication();
    SettlementYear y;
    y.Register({"10-05-00001", 1000, 0}, 1);
    y.Register({"30-05-00001"}, 2);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000}, {2, "30-05-00001", "130", "200-01", 1000}});
    CreateTransactionTable(y.year);
    CreateClearingTable(y.year);
    // Static, so the probe below can read it without capturing anything.
    static int stopAt;
    for (int at : {1, 2, 3}) {  // after the first table's commit, the second's, the last's
        SCOPED_TRACE(at);
        stopAt = at;
        // The child does the pairing and is killed in it, so no destructor or rollback tidies up,
        // as in a real crash. The parent keeps no update open meanwhile and inspects only what
        // reached the disk.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::test::ScriptedMessages m;
            SettlementUpdate u(true);
            u.OpenTransactionTable();
            u.OpenSettlementTable();
            u.LoadUnsettledEntries("200-01");
            // The probe is told how many tables have been committed: with stopAt 2, the
            // transaction and the clearing are stored but the journal's marks are not.
            qz::db::WriteUnit::SetCommitProbe([](int committed) {
                if (committed == stopAt) ::kill(::getpid(), SIGKILL);
            });
            u.Pair();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that got through Pair would leave by _exit with a normal status, and the pass
        // would prove nothing about recovery.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the pairing was not stopped in its commit";
        // Checked before the recovery, to show that the interrupted unit left a trace to recover
        // from.
        ASSERT_TRUE(qz::db::WriteUnit::Pending(y.year));
        qz::db::WriteUnit::Recover(y.year);  // as the year's opening does
        // Empty tables are expected even when the kill came after the third commit: until the unit
        // as a whole is finished, its tables are put back.
        EXPECT_TRUE(y.Transactions().empty());
        EXPECT_TRUE(y.Clearings().empty());
        EXPECT_TRUE(y.Mark(1).IsNull());
        EXPECT_TRUE(y.Mark(2).IsNull());
    }
    qz::test::ScriptedMessages m;
    SettlementUpdate u(true);
    u.OpenTransactionTable();
    u.OpenSettlementTable();
    u.LoadUnsettledEntries("200-01");
    EXPECT_EQ(Documents(u.TransactionSide()), (std::vector<std::string>{"10-05-00001"}));
    EXPECT_EQ(Documents(u.ClearingSide()), (std::vector<std::string>{"30-05-00001"}));
    EXPECT_TRUE(u.Pair());
    u.Close();
    ASSERT_EQ(y.Transactions().size(), 1u);
    ASSERT_EQ(y.Clearings().size(), 1u);
    // Number 1 again, so the three killed attempts used up no transaction numbers.
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));
}

TEST(SettlementUpdate, ButtonStates) {
    struct Case {
        bool trans, clear;
        // The expected flags stand in the order pair, add transaction, add clearing. With
        // clearings alone, for example, only the third is true.
        UpdateButtons expected;
    } cases[] = {{true, true, {true, true, true}},
                 {false, true, {false, false, true}},
                 {false, false, {false, false, false}},
                 {true, false, {false, true, false}}};
    for (const auto& k : cases) EXPECT_EQ(UpdateButtonStates(k.trans, k.clear), k.expected) << k.trans << k.clear;
}

TEST(SettlementUpdate, AMissingRozliczDbLeavesNoMarkWithoutItsRow) {
    qz::test::EnsureApplication();
    // The context's year is the one thing that differs between the passes; the outcome has to be
    // the same for both.
    for (int year : {2015, 2019}) {
        SettlementYear y;
        auto& c = qz::core::Ctx();
        c.CurrentYear = year;
        y.Register({"10-05-00001", 1000, 0}, 1);
        y.Register({"10-05-00002", 300, 0}, 2);
        y.Register({"30-05-00001"}, 3);
        y.Entries({{1, "10-05-00001", "200-01", "700", 1000},
                   {2, "30-05-00001", "130", "200-01", 1000},
                   {3, "30-05-00001", "130", "200-01", 40},
                   {4, "10-05-00002", "200-01", "700", 300}});
        // Transaction 1 settled by entry 2, entry 3 an unlinked clearing, entry 4 an
        // open transaction; then Rozlicz.db is lost.
        CreateTransactionTable(y.year);
        {
            qz::db::Table t;
            t.Open(y.year, qz::core::files::Transactions);
            // Each tuple holds the transaction number, the entry it came from and whether it is
            // settled: 1 from entry 1, settled, and 2 from entry 4, open.
            for (auto [nr, id, settled] : {std::tuple{1, 1, true}, std::tuple{2, 4, false}}) {
                t.Append();
                t.SetField("NRTRANS", Value(std::int64_t(nr)));
                t.SetField("CHECKROZL", Value(settled));
                t.SetField("DOWOD", Value(id == 1 ? "10-05-00001" : "10-05-00002"));
                t.SetField("KONTO", Value("200-01"));
                t.SetField("KWOTAWN", Value(id == 1 ? 1000.0 : 300.0));
                t.SetField("KWOTAMA", Value(0.0));
                t.SetField("IDNOTY", Value(std::int64_t(id)));
                t.Post();
            }
        }
        // Marks as they stood before the loss: entries 1 and 2 share transaction 1, entry 3 is an
        // unlinked clearing and entry 4 belongs to transaction 2.
        SetMark(y, 1, 1);
        SetMark(y, 2, 1);
        SetMark(y, 3, 0);
        SetMark(y, 4, 2);
        qz::db::Table::Delete(y.year, qz::core::files::Clearings);

        qz::test::ScriptedMessages m;
        {
            // The block ends the update's life before SettlementBook works on the same tables.
            SettlementUpdate u(true);
            u.OpenTransactionTable();
            u.OpenSettlementTable();
            u.LoadUnsettledEntries("200-01");
            // The clearings' entries are free again; the transactions keep theirs.
            EXPECT_EQ(Documents(u.ClearingSide()), (std::vector<std::string>{"30-05-00001", "30-05-00001"})) << year;
            EXPECT_TRUE(u.TransactionSide().IsEmpty()) << year;
            u.Close();
        }
        EXPECT_EQ(y.Mark(1), Value(std::int64_t(1))) << year;
        // Marks 1 and 0 both fall back to -1, the value for a free entry, since the clearings they
        // stood for no longer exist. Entries 1 and 4 keep theirs because their transactions are
        // still stored.
        EXPECT_EQ(y.Mark(2), Value(std::int64_t(-1))) << year;
        EXPECT_EQ(y.Mark(3), Value(std::int64_t(-1))) << year;
        EXPECT_EQ(y.Mark(4), Value(std::int64_t(2))) << year;
        EXPECT_FALSE(y.Transactions()[0].checkrozl) << year;  // reopened: its clearing is gone

        // The next derivation places every entry once.
        m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
        qz::core::TDM dm;
        SettlementBook book(dm);
        book.RefreshSettlementEntries();
        book.Close();
        // A count of 2 would mean an entry stored twice, for instance as a kept transaction and
        // again as a new one.
        for (const auto& [id, n] : y.Placements()) EXPECT_EQ(n, 1) << year << " entry " << id;
        // The loop above would pass on an empty result, so the size makes sure that none of the
        // four entries was left out.
        EXPECT_EQ(y.Placements().size(), 4u) << year;
    }
}
