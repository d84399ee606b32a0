// Transactions and clearings derived from the journal, the editor's operations on
// them, and a derivation after an interruption or a lost Rozlicz.db: no entry is
// ever placed twice.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "SettlementYear.h"
#include "core/RangeDialogs.h"
#include "platform/db/WriteUnit.h"
#include "settlements/SettlementBook.h"
#include "settlements/TORozrach.h"
#include "shared/DateRangeDialog.h"
#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "support/HostileInput.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::db::Table;
using qz::db::Value;
using qz::test::SettlementYear;
using qz::test::StoredRow;
using qz::ui::MessageKind;

namespace {

void ExpectEachEntryPlacedOnce(const SettlementYear& y) {
    for (const auto& [id, n] : y.Placements()) EXPECT_EQ(n, 1) << "entry " << id;
}

// Derives with Yes to the question.
void Derive(SettlementBook& book, qz::test::ScriptedMessages& m) {
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", RefreshQuestionText(ContextSettlementSettings()), true);
    book.RefreshSettlementEntries();
}

// A book opened on an account after a derivation.
struct Opened {
    SettlementBook book;
    Opened(qz::core::TDM& dm, qz::test::ScriptedMessages& m, const std::string& account) : book(dm) {
        Derive(book, m);
        qz::core::Ctx().SelectedAccountSymbol = account;
        book.OpenLists();
    }
    ~Opened() { book.Close(); }
    bool FocusUnlinked(int idnoty) { return book.Unlinked().Locate("IDNOTY", {Value(std::int64_t(idnoty))}); }
    bool FocusTransaction(int nr) { return book.Transactions().Locate("NRTRANS", {Value(std::int64_t(nr))}); }
};

AmountAsker Answer(double wn, double ma, bool ok = true) {
    return [=](const AmountRequest&) { return AmountAnswer{ok, wn, ma}; };
}
AmountAsker NoDialog() {
    return [](const AmountRequest&) {
        ADD_FAILURE() << "the amount dialog was not expected";
        return AmountAnswer{};
    };
}

}  // namespace

TEST(SettlementDerivation, TransactionsClearingsAndMarksOfANewYear) {
    qz::test::EnsureApplication();
    SettlementYear y;
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "1";
    y.Register({"10-05-00001"}, 1);
    y.Register({"10-05-00002"}, 2);
    y.Register({"10-05-00003"}, 3);
    y.Register({"10-05-00004", 0, 0, 0, 0, "WNST"}, 4);
    y.Register({"20-05-00001"}, 5);
    y.Entries({
        {1, "10-05-00001", "200-01", "700", 1230},
        {2, "10-05-00002", "200-01", "700", 500},
        {3, "10-05-00002", "130", "200-01", 500.0005},  // paid in the document: linked, closed
        {4, "10-05-00003", "200-01", "700", 300},
        {5, "10-05-00003", "130", "200-01", 300.01},  // a grosz apart: stays unlinked
        {6, "10-05-00004", "200-01", "700", 100},     // WNST: neither
        {7, "30-05-00001", "130", "200-01", 400},
        {8, "30-05-00001", "201-05", "130", 200},
        {9, "15-05-00001", "130", "200-01", 50},  // never touched
        {10, "00-00-00000-BO", "200-01", "", 700, "2019-01-01"},
        {11, "00-00-00000-BO", "", "200-01", 70, "2019-01-01"},
        {12, "20-05-00001", "402", "201-07", 100},
        {13, "20-05-00001", "223", "201-07", 23},
        {14, "10-05-00001", "200-01", "700", 0},  // no amount: no transaction
        {15, "80-05-00001", "200-01", "130", 10},
        {16, "40-05-00001", "402", "700", 10},  // no settlement account
    });
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    {
        SettlementBook book(dm);
        Derive(book, m);
        book.Close();
    }
    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 6u);
    struct T {
        long long nr, id;
        const char* konto;
        double wn, ma;
        const char* due;
        bool closed;
    } want[] = {{1, 1, "200-01", 1230, 0, "2019-05-24", false}, {2, 2, "200-01", 500, 0, "2019-05-24", true},
                {3, 4, "200-01", 300, 0, "2019-05-24", false},  {4, 10, "200-01", 700, 0, "2019-01-01", false},
                {5, 12, "201-07", 0, 100, "2019-05-24", false}, {6, 13, "201-07", 0, 23, "2019-05-24", false}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].nrtrans, want[i].nr);
        EXPECT_EQ(t[i].idnoty, want[i].id);
        EXPECT_EQ(t[i].konto, want[i].konto);
        EXPECT_DOUBLE_EQ(t[i].wn, want[i].wn);
        EXPECT_DOUBLE_EQ(t[i].ma, want[i].ma);
        EXPECT_EQ(t[i].terminpl, want[i].due);
        EXPECT_EQ(t[i].checkrozl, want[i].closed);
    }
    // Clearings: the matched payment linked, the others unlinked on their side.
    std::map<long long, StoredRow> cl;
    for (const auto& r : y.Clearings()) cl[r.idnoty] = r;
    ASSERT_EQ(cl.size(), 5u);
    EXPECT_EQ(cl[3].nrtrans, 2);
    EXPECT_TRUE(cl[3].checkrozl);
    EXPECT_EQ(cl[5].nrtrans, 0);
    EXPECT_DOUBLE_EQ(cl[7].ma, 400);
    EXPECT_DOUBLE_EQ(cl[8].wn, 200);
    EXPECT_EQ(cl[8].konto, "201-05");
    EXPECT_DOUBLE_EQ(cl[11].ma, 70);
    // Marks.
    struct M {
        int id;
        Value nr;
        const char* side;
    } marks[] = {{1, Value(std::int64_t(1)), "1"}, {3, Value(std::int64_t(2)), ""}, {5, Value(std::int64_t(0)), ""},
                 {6, Value(std::int64_t(0)), ""},  {9, Value(), ""},                 {12, Value(std::int64_t(5)), "2"},
                 {14, Value(std::int64_t(0)), ""}, {15, Value(), ""}};
    for (const auto& mk : marks) {
        SCOPED_TRACE(mk.id);
        EXPECT_EQ(y.Mark(mk.id), mk.nr);
        EXPECT_EQ(y.Side(mk.id), mk.side);
    }
    EXPECT_EQ(y.Mark(16), Value());  // outside the settlement accounts

    // A second derivation adds nothing; No leaves everything as it is.
    {
        SettlementBook book(dm);
        Derive(book, m);
        EXPECT_EQ(c.LastTransactionNumber, 6);
        book.Close();
    }
    EXPECT_EQ(y.Transactions().size(), 6u);
    EXPECT_EQ(y.Clearings().size(), 5u);
    ExpectEachEntryPlacedOnce(y);
    y.Entries({{20, "10-05-00009", "200-01", "700", 10}});
    y.Register({"10-05-00009"}, 9);
    {
        SettlementBook book(dm);
        m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", false);
        book.RefreshSettlementEntries();
        book.Close();
    }
    EXPECT_EQ(y.Transactions().size(), 6u);
    EXPECT_EQ(y.Mark(20), Value());
}

TEST(SettlementDerivation, NewTransactionTableHoldsTheHeaderRow) {
    qz::test::EnsureApplication();
    SettlementYear y;
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    SettlementBook book(dm);
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", false);
    book.RefreshSettlementEntries();
    qz::db::Table t;
    t.Open(y.year, "Transroz.db");
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("NRTRANS"), Value(std::int64_t(0)));
    EXPECT_EQ(t.FieldByName("DOWOD").AsString(), "TRANSAKCJA-0");
    EXPECT_EQ(t.FieldByName("OPIS").AsString(), "      < TRANSAKCJE NIEROZLICZONE >");
    EXPECT_TRUE(qz::db::Table::Exists(y.year, "Rozlicz.db"));
    book.Close();
}

TEST(SettlementDerivation, AnInterruptionBetweenRowsAndMarksPlacesNoEntryTwice) {
    qz::test::EnsureApplication();
    SettlementYear y;
    qz::core::Ctx().CompanyVatPayer = "1";
    y.Register({"10-05-00001"}, 1);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000},
               {2, "30-05-00001", "130", "200-01", 400},
               {3, "20-05-00001", "402", "201-07", 100}});
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    for (int failAt : {1, 2}) {  // after the transactions, after the clearings
        SCOPED_TRACE(failAt);
        qz::db::Table::Delete(y.year, "Transroz.db");
        qz::db::Table::Delete(y.year, "Rozlicz.db");
        {
            SettlementBook book(dm);
            int calls = 0;
            book.AfterRowsWritten = [&] {
                if (++calls == failAt) throw std::runtime_error("przerwano");
            };
            m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
            EXPECT_THROW(book.RefreshSettlementEntries(), std::runtime_error);
            // Nothing more is written: the program stopped here.
        }
        {
            SettlementBook book(dm);
            Derive(book, m);
            book.Close();
        }
        EXPECT_EQ(y.Transactions().size(), 2u);
        EXPECT_EQ(y.Clearings().size(), 1u);
        ExpectEachEntryPlacedOnce(y);
        EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
        EXPECT_EQ(y.Side(1), "1");
        EXPECT_EQ(y.Mark(2), Value(std::int64_t(0)));
    }
}

TEST(SettlementDerivation, ALostClearingTableKeepsTheTransactionsAndPlacesNoEntryTwice) {
    qz::test::EnsureApplication();
    SettlementYear y;
    qz::core::Ctx().CompanyVatPayer = "1";
    y.Register({"10-05-00001"}, 1);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000},
               {2, "10-05-00001", "130", "200-01", 1000},  // closes it at once
               {3, "30-05-00001", "130", "200-01", 400},
               {4, "10-05-00002", "200-01", "700", 0}});
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    {
        SettlementBook book(dm);
        Derive(book, m);
        book.Close();
    }
    ASSERT_TRUE(y.Transactions()[0].checkrozl);
    qz::db::Table::Delete(y.year, "Rozlicz.db");
    {
        SettlementBook book(dm);
        Derive(book, m);
        book.Close();
    }
    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].nrtrans, 1);
    EXPECT_TRUE(t[0].checkrozl);  // reopened, then matched again by its own document
    EXPECT_EQ(y.Clearings().size(), 2u);
    ExpectEachEntryPlacedOnce(y);
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));
    EXPECT_EQ(y.Mark(3), Value(std::int64_t(0)));
}

// --- The editor's operations ---------------------------------------------------------------------------------

class SettlementEditing : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        qz::core::Ctx().CompanyVatPayer = "1";
        y.Register({"10-05-00001"}, 1);
        y.Entries({{1, "10-05-00001", "200-01", "700", 1000},
                   {2, "30-05-00001", "130", "200-01", 400},
                   {3, "30-05-00001", "130", "200-01", 1500},
                   {4, "30-05-00001", "130", "200-01", 1000.004},
                   {5, "30-05-00001", "200-01", "130", 30, "2019-05-12"},
                   {6, "00-00-00000-BO", "200-01", "", 0, "2019-01-01"},
                   {7, "30-05-00001", "130", "200-01", 0}});
        dm = &y.Open();
    }
    SettlementYear y;
    qz::core::TDM* dm = nullptr;
    qz::test::ScriptedMessages m;
};

TEST_F(SettlementEditing, LinkingPartAndWholeClearings) {
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    ASSERT_EQ(b.Transactions().RecordCount(), 1);
    // 400 against 1 000: no dialog, 600 left open.
    ASSERT_TRUE(o.FocusUnlinked(2));
    ASSERT_TRUE(b.Link(NoDialog()));
    auto bal = b.RecalcTransactionBalance(false);
    EXPECT_DOUBLE_EQ(bal.saldoWn, 600);
    EXPECT_FALSE(bal.settled);
    EXPECT_FALSE(o.FocusUnlinked(2));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));
    EXPECT_EQ(y.Side(2), "2");

    // 1 500 against the 600 left: the dialog settles 600, 900 stays unlinked, closed.
    ASSERT_TRUE(o.FocusUnlinked(3));
    AmountRequest asked;
    ASSERT_TRUE(b.Link([&](const AmountRequest& q) {
        asked = q;
        return AmountAnswer{true, 0, 600};
    }));
    EXPECT_DOUBLE_EQ(asked.saldoWn, 600);
    EXPECT_DOUBLE_EQ(asked.kwotaMa, 1500);
    EXPECT_EQ(asked.transactionDowod, "10-05-00001");
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
    EXPECT_EQ(b.Transactions().RecordCount(), 0);  // closed ones leave the list
    ASSERT_TRUE(o.FocusUnlinked(3));
    EXPECT_DOUBLE_EQ(b.Unlinked().FieldByName("KWOTAMA").AsFloat(), 900);
}

TEST_F(SettlementEditing, TheAmountDialogCapsTheSettledAmount) {
    qz::test::ScriptedDialogs d;
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    ASSERT_TRUE(o.FocusUnlinked(3));
    const auto clearings = y.Clearings().size();
    // 1 000.01 is refused and "&Zapisz" then cancels.
    d.ExpectForm("qz::settlements::TORozrach2", [&](QDialog& dlg) {
        auto& f = static_cast<TORozrach2&>(dlg);
        EXPECT_FALSE(f.cxKwotaWn->isEnabled());
        f.cxKwotaMa->setText("1000,01");
        m.Expect(MessageKind::WarningOk, "Uwaga !", " Kwota rozliczana nie może być większa od salda WN transakcji ");
        f.AmountExit(false);
        EXPECT_EQ(f.cxKwotaMa->text().toStdString(), "1 500,00");
        f.ZapiszBtnClick();
        return f.result();
    });
    EXPECT_FALSE(b.Link([](const AmountRequest& q) { return AskSettledAmount(q, nullptr); }));
    EXPECT_EQ(y.Clearings().size(), clearings);
    // 1 000.00 links and closes; 500 stays.
    d.ExpectForm("qz::settlements::TORozrach2", [&](QDialog& dlg) {
        auto& f = static_cast<TORozrach2&>(dlg);
        f.cxKwotaMa->setText("1000,00");
        f.AmountExit(false);
        f.ZapiszBtnClick();
        return f.result();
    });
    EXPECT_TRUE(b.Link([](const AmountRequest& q) { return AskSettledAmount(q, nullptr); }));
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
    ASSERT_TRUE(o.FocusUnlinked(3));
    EXPECT_DOUBLE_EQ(b.Unlinked().FieldByName("KWOTAMA").AsFloat(), 500);
    EXPECT_EQ(y.Mark(3), Value(std::int64_t(1)));
}

// "&Zapisz" before the amount field was left checks the amount as leaving it
// does; the dialog opens in that field, and no answer links above the balance.
TEST_F(SettlementEditing, SavingBeforeLeavingTheAmountStillChecksIt) {
    qz::test::ScriptedDialogs d;
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    ASSERT_TRUE(o.FocusUnlinked(3));
    const auto clearings = y.Clearings().size();
    auto ask = [](const AmountRequest& q) { return AskSettledAmount(q, nullptr); };
    // The whole 1 500.00 of the clearing, saved at once: refused, nothing linked.
    d.ExpectForm("qz::settlements::TORozrach2", [&](QDialog& dlg) {
        auto& f = static_cast<TORozrach2&>(dlg);
        EXPECT_EQ(f.focusWidget(), f.cxKwotaMa);
        m.Expect(MessageKind::WarningOk, "Uwaga !", " Kwota rozliczana nie może być większa od salda WN transakcji ");
        f.ZapiszBtnClick();
        return f.result();
    });
    EXPECT_FALSE(b.Link(ask));
    EXPECT_EQ(y.Clearings().size(), clearings);
    EXPECT_FALSE(y.Transactions()[0].checkrozl);
    // An asker that answers above the balance is refused all the same.
    m.Expect(MessageKind::WarningOk, "Uwaga !", " Kwota rozliczana nie może być większa od salda WN transakcji ");
    EXPECT_FALSE(b.Link(Answer(0, 1500)));
    EXPECT_EQ(y.Clearings().size(), clearings);
    // 1 000.00 typed and saved without leaving the field: linked.
    ASSERT_TRUE(o.FocusUnlinked(3));
    d.ExpectForm("qz::settlements::TORozrach2", [&](QDialog& dlg) {
        auto& f = static_cast<TORozrach2&>(dlg);
        f.cxKwotaMa->setText("1000,00");
        f.ZapiszBtnClick();
        return f.result();
    });
    EXPECT_TRUE(b.Link(ask));
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
    ASSERT_TRUE(o.FocusUnlinked(3));
    EXPECT_DOUBLE_EQ(b.Unlinked().FieldByName("KWOTAMA").AsFloat(), 500);
}

// The settled amount is an amount above 0 and no more than the balance: what the
// dialog refuses, typed or answered, links nothing and leaves the balance as it was.
TEST_F(SettlementEditing, ASettledAmountIsAnAmountAboveZero) {
    qz::test::ScriptedDialogs d;
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    ASSERT_TRUE(o.FocusUnlinked(3));  // 1 500.00 against a balance of 1 000.00
    const auto clearings = y.Clearings().size();
    auto ask = [](const AmountRequest& q) { return AskSettledAmount(q, nullptr); };
    std::vector<std::pair<std::string, std::string>> typed = {
        {"-5", " Kwota rozliczana musi być większa od zera "},
        {"0,00", " Kwota rozliczana musi być większa od zera "},
        {"", " Kwota rozliczana musi być większa od zera "},
        {"10 000 000 000 000,00", qz::shared::AmountBeyondLimitText("Kwota rozliczana", 1e13)}};
    for (const std::string& text : qz::test::HostileAmounts())
        if (qz::shared::ReadTypedAmount(text).fault == qz::shared::TypedAmountFault::NotAmount)
            typed.push_back({text, "Błędna kwota: " + text});
    for (const auto& [text, refusal] : typed) {
        d.ExpectForm("qz::settlements::TORozrach2", [&, text = text, refusal = refusal](QDialog& dlg) {
            auto& f = static_cast<TORozrach2&>(dlg);
            f.cxKwotaMa->setText(QString::fromStdString(text));
            m.Expect(MessageKind::WarningOk, "Uwaga !", refusal);
            f.ZapiszBtnClick();
            EXPECT_EQ(f.cxKwotaMa->text().toStdString(), "1 500,00") << text;
            return f.result();
        });
        EXPECT_FALSE(b.Link(ask)) << text;
        EXPECT_EQ(y.Clearings().size(), clearings) << text;
        ASSERT_TRUE(o.FocusUnlinked(3));
        EXPECT_DOUBLE_EQ(b.Unlinked().FieldByName("KWOTAMA").AsFloat(), 1500) << text;
    }
    // An asker answering what the dialog refuses is refused all the same.
    for (const double bad : {-5.0, 0.0, std::nan(""), -1e20, std::numeric_limits<double>::infinity()}) {
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 std::isinf(bad) ? qz::shared::AmountBeyondLimitText("Kwota rozliczana", bad)
                                 : std::string(" Kwota rozliczana musi być większa od zera "));
        EXPECT_FALSE(b.Link(Answer(0, bad))) << bad;
        if (bad == 0 || std::isinf(bad)) continue;
        // Nor anything but 0 on the other side.
        m.Expect(MessageKind::WarningOk, "Uwaga !", " Kwota rozliczana musi być większa od zera ");
        EXPECT_FALSE(b.Link(Answer(bad, 600))) << bad;
    }
    EXPECT_EQ(y.Clearings().size(), clearings);
    EXPECT_DOUBLE_EQ(b.RecalcTransactionBalance(false).saldoWn, 1000);
    EXPECT_FALSE(y.Transactions()[0].checkrozl);
}

TEST_F(SettlementEditing, ARemainderUnderHalfAGroszIsDeleted) {
    Opened o(*dm, m, "200-01");
    ASSERT_TRUE(o.FocusUnlinked(4));
    ASSERT_TRUE(o.book.Link(Answer(0, 1000)));
    EXPECT_FALSE(o.FocusUnlinked(4));
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
}

TEST_F(SettlementEditing, ClosedTransactionsRefuseLinksAndUnlinkingReopens) {
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    ASSERT_TRUE(o.FocusUnlinked(7));  // a clearing of 0.00
    ASSERT_TRUE(b.Link(NoDialog()));
    ASSERT_TRUE(o.FocusUnlinked(4));
    ASSERT_TRUE(b.Link(Answer(0, 1000)));
    b.ShowAccount("200-01", true);
    ASSERT_TRUE(o.FocusTransaction(1));
    ASSERT_TRUE(o.FocusUnlinked(2));
    m.Expect(MessageKind::WarningOk, "Uwaga !", "");
    EXPECT_FALSE(b.Link(NoDialog()));
    EXPECT_EQ(m.Shown().back().text.rfind("Transakcja rozliczona. \r", 0), 0u);

    // Unlinking the 0.00 clearing reopens the transaction, and the recalculation
    // that follows closes it again: the rest still settles it.
    ASSERT_EQ(b.Clearings().RecordCount(), 2);
    ASSERT_TRUE(b.Clearings().Locate("IDNOTY", {Value(std::int64_t(7))}));
    ASSERT_TRUE(b.Unlink());
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
    EXPECT_EQ(y.Mark(7), Value(std::int64_t(-1)));
    // Unlinking the 1 000 leaves it open.
    ASSERT_TRUE(b.Clearings().Locate("IDNOTY", {Value(std::int64_t(4))}));
    ASSERT_TRUE(b.Unlink());
    EXPECT_FALSE(y.Transactions()[0].checkrozl);
    EXPECT_EQ(y.Side(4), "");
}

TEST_F(SettlementEditing, PartialUnlinkAndANewDerivationCountTheEntryOnce) {
    {
        Opened o(*dm, m, "200-01");
        ASSERT_TRUE(o.FocusUnlinked(3));
        ASSERT_TRUE(o.book.Link(Answer(0, 1000)));  // 1 000 linked, 500 left
        o.book.ShowAccount("200-01", true);  // the closed transaction
        ASSERT_TRUE(o.FocusTransaction(1));
        ASSERT_TRUE(o.book.Clearings().Locate("IDNOTY", {Value(std::int64_t(3))}));
        ASSERT_TRUE(o.book.Unlink());
        ASSERT_TRUE(o.FocusUnlinked(3));
        EXPECT_DOUBLE_EQ(o.book.Unlinked().FieldByName("KWOTAMA").AsFloat(), 1500);
        EXPECT_EQ(y.Mark(3), Value(std::int64_t(0)));
    }
    {
        SettlementBook again(*dm);
        Derive(again, m);
        again.Close();
    }
    ExpectEachEntryPlacedOnce(y);
    double total = 0;
    for (const auto& r : y.Clearings())
        if (r.idnoty == 3) total += r.ma;
    EXPECT_DOUBLE_EQ(total, 1500);
}

TEST_F(SettlementEditing, ConversionsAndDeletions) {
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    auto& c = qz::core::Ctx();
    // A debit clearing of the bank group becomes a transaction dated and due on its date.
    ASSERT_TRUE(o.FocusUnlinked(5));
    ASSERT_TRUE(b.ConvertToTransaction());
    auto t = y.Transactions();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].nrtrans, c.LastTransactionNumber);
    EXPECT_EQ(t[1].terminpl, "2019-05-12");
    EXPECT_DOUBLE_EQ(t[1].wn, 30);
    EXPECT_EQ(y.Mark(5), Value(std::int64_t(t[1].nrtrans)));
    EXPECT_FALSE(o.FocusUnlinked(5));
    // A credit clearing on receivables is refused.
    ASSERT_TRUE(o.FocusUnlinked(2));
    m.Expect(MessageKind::WarningOk, ConversionRefusedCaption, ConversionRefusedText("30-05-00001", ContextSettlementSettings()));
    EXPECT_FALSE(b.ConvertToTransaction());

    // Deleting a transaction with clearings is refused; without them it goes and its
    // entry returns at the next derivation under a new number.
    ASSERT_TRUE(o.FocusTransaction(1));
    ASSERT_TRUE(o.FocusUnlinked(2));
    ASSERT_TRUE(b.Link(NoDialog()));
    ASSERT_TRUE(o.FocusTransaction(1));
    m.Expect(MessageKind::WarningOk, "Uwaga !", "");
    EXPECT_FALSE(b.DeleteTransaction());
    ASSERT_TRUE(b.Clearings().Locate("IDNOTY", {Value(std::int64_t(2))}));
    ASSERT_TRUE(b.Unlink());
    ASSERT_TRUE(o.FocusTransaction(1));
    ASSERT_TRUE(b.DeleteTransaction());
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(-1)));
    EXPECT_EQ(y.Side(1), "");

    // Deleting an unlinked clearing sends its entry back.
    ASSERT_TRUE(o.FocusUnlinked(3));
    ASSERT_TRUE(b.DeleteUnlinked());
    EXPECT_EQ(y.Mark(3), Value(std::int64_t(-1)));
}

namespace {

// The settlement tables and the journal marks as stored, as one text.
std::string StoredSettlements(const SettlementYear& y) {
    std::string out;
    for (const auto& rows : {y.Transactions(), y.Clearings()})
        for (const StoredRow& r : rows)
            out += std::to_string(r.idrozl) + "|" + std::to_string(r.nrtrans) + "|" + (r.checkrozl ? "1" : "0") + "|" +
                   std::to_string(r.idnoty) + "|" + std::to_string(r.wn) + "|" + std::to_string(r.ma) + "\n";
    for (int id = 1; id <= 7; ++id) {
        const Value mark = y.Mark(id);
        out += std::to_string(id) + ":" + (mark.IsNull() ? "~" : std::to_string(mark.AsInt())) + ":" + y.Side(id) + "\n";
    }
    return out;
}

}  // namespace

// A link, an unlink and the deletion of an unlinked clearing are each stored
// whole: with the journal held by another program none of their rows or marks is
// written, the lists show the tables again, and the operation can be made again.
TEST_F(SettlementEditing, EachOperationIsStoredWholeOrNotAtAll) {
    Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        ~RestoreTimeout() { Table::SetBusyTimeout(10000); }
    } restore;
    Opened o(*dm, m, "200-01");
    auto& b = o.book;
    auto refused = [&](const std::function<bool()>& op) {
        const int lastClearing = qz::core::Ctx().LastClearingId;
        const std::string before = StoredSettlements(y);
        Table other;
        other.Open(y.year, qz::core::files::Entries);
        other.StartTransaction();
        m.ExpectContaining(MessageKind::WarningOk, "Rozliczenie nie zostało zapisane.");
        EXPECT_FALSE(op());
        other.Rollback();
        EXPECT_EQ(StoredSettlements(y), before);
        EXPECT_EQ(qz::core::Ctx().LastClearingId, lastClearing);
    };
    // The 400.00 payment: not linked, still offered, the sale still 1 000.00 open.
    ASSERT_TRUE(o.FocusUnlinked(2));
    refused([&] { return b.Link(NoDialog()); });
    ASSERT_TRUE(o.FocusTransaction(1));
    EXPECT_DOUBLE_EQ(b.RecalcTransactionBalance(false).saldoWn, 1000);
    EXPECT_EQ(b.Clearings().RecordCount(), 0);
    ASSERT_TRUE(o.FocusUnlinked(2));
    ASSERT_TRUE(b.Link(NoDialog()));
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));

    // Unlinked: refused, it stays linked and is not offered.
    ASSERT_TRUE(o.FocusTransaction(1));
    ASSERT_TRUE(b.Clearings().Locate("IDNOTY", {Value(std::int64_t(2))}));
    refused([&] { return b.Unlink(); });
    EXPECT_FALSE(o.FocusUnlinked(2));
    ASSERT_TRUE(o.FocusTransaction(1));
    EXPECT_DOUBLE_EQ(b.RecalcTransactionBalance(false).saldoWn, 600);
    ASSERT_TRUE(b.Clearings().Locate("IDNOTY", {Value(std::int64_t(2))}));
    ASSERT_TRUE(b.Unlink());
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(-1))) << "placed again by the next derivation";

    // An unlinked clearing deleted: refused, it stays in the list.
    ASSERT_TRUE(o.FocusUnlinked(3));
    refused([&] { return b.DeleteUnlinked(); });
    EXPECT_TRUE(o.FocusUnlinked(3));
    ASSERT_TRUE(b.DeleteUnlinked());
    EXPECT_FALSE(o.FocusUnlinked(3));
    EXPECT_EQ(y.Mark(3), Value(std::int64_t(-1)));
    ExpectEachEntryPlacedOnce(y);
}

// Killed at every step of a link's commit: the next opening puts the tables back
// whole, the payment unlinked and offered again with its mark.
TEST_F(SettlementEditing, ALinkKilledInItsCommitIsPutBackWhole) {
    {
        Opened o(*dm, m, "200-01");
    }
    const std::string before = StoredSettlements(y);
    static int stopAt;
    for (int at : {0, 1, 2}) {  // before each of the two tables' commits, and after the last
        SCOPED_TRACE(at);
        stopAt = at;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::test::ScriptedMessages cm;
            Opened o(*dm, cm, "200-01");
            o.FocusUnlinked(2);
            qz::db::WriteUnit::SetCommitProbe([](int committed) {
                if (committed == stopAt) ::kill(::getpid(), SIGKILL);
            });
            o.book.Link(NoDialog());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the link was not stopped in its commit";
        qz::db::WriteUnit::Recover(y.year);  // as the year's opening does
        EXPECT_EQ(StoredSettlements(y), before);
    }
}

// A conversion into a transaction and the deletion of a transaction, each killed
// at every step of its commit: the next opening puts the tables back whole, the
// entry placed once, as an unlinked clearing or as its sale's transaction.
TEST_F(SettlementEditing, AConversionAndADeletionKilledInTheirCommitArePutBackWhole) {
    {
        Opened o(*dm, m, "200-01");
    }
    const std::string before = StoredSettlements(y);
    struct Case {
        const char* name;
        int tables;  // the tables the operation writes
        bool (*run)(Opened&);
    };
    const Case cases[] = {
        {"the bank payment converted", 3,
         [](Opened& o) { return o.FocusUnlinked(5) && o.book.ConvertToTransaction(); }},
        {"the sale's transaction deleted", 2,
         [](Opened& o) { return o.FocusTransaction(1) && o.book.DeleteTransaction(); }},
    };
    static int stopAt;
    for (const Case& c : cases) {
        for (int at = 0; at <= c.tables; ++at) {  // before each table's commit, and after the last
            SCOPED_TRACE(std::string(c.name) + ", killed at commit " + std::to_string(at));
            stopAt = at;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                qz::test::ScriptedMessages cm;
                Opened o(*dm, cm, "200-01");
                qz::db::WriteUnit::SetCommitProbe([](int committed) {
                    if (committed == stopAt) ::kill(::getpid(), SIGKILL);
                });
                c.run(o);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status)) << "the operation was not stopped in its commit";
            qz::db::WriteUnit::Recover(y.year);  // as the year's opening does
            EXPECT_EQ(StoredSettlements(y), before);
            ExpectEachEntryPlacedOnce(y);
        }
    }
}

TEST_F(SettlementEditing, OpeningBalanceRowsAreNotConverted) {
    Opened o(*dm, m, "200-01");
    // Entry 6 has no amount, so it is an unlinked debit clearing of 0: wrong side.
    ASSERT_TRUE(o.FocusUnlinked(6));
    m.Expect(MessageKind::WarningOk, ConversionRefusedCaption, "");
    EXPECT_FALSE(o.book.ConvertToTransaction());
    o.book.Unlinked().Edit();
    o.book.Unlinked().FieldByName("KWOTAWN").SetAsFloat(5);
    o.book.Unlinked().Post();
    EXPECT_FALSE(o.book.ConvertToTransaction());  // group 00: left as it is, silently
    EXPECT_TRUE(o.FocusUnlinked(6));
}

TEST_F(SettlementEditing, DueDateUnderBothDateOrders) {
    auto& c = qz::core::Ctx();
    qz::test::ScriptedDialogs d;
    Opened o(*dm, m, "200-01");
    struct Case {
        bool ymd;
        const char* sep;
        const char* proposed;
        const char* typed;
    } cases[] = {{true, "-", "2019-05-24", "2019-03-31"}, {false, ".", "31.03.2019", "31.03.2019"}};
    for (const auto& k : cases) {
        c.DateOrderIsYmd = k.ymd;
        c.DateSeparator = k.sep;
        ASSERT_TRUE(o.FocusTransaction(1));
        d.ExpectForm("qz::shared::TDataQueryDlgH", [&](QDialog& dlg) {
            auto& f = static_cast<qz::shared::DateQueryDialog&>(dlg);
            f.FromEdit()->setText(k.typed);
            f.OkBtnClick();
            return f.result();
        });
        ASSERT_TRUE(o.book.EditDueDate());
        EXPECT_EQ(y.Transactions()[0].terminpl, "2019-03-31");
    }
    (void)cases[0].proposed;
    // An empty date is refused and the old one stays.
    d.ExpectForm("qz::shared::TDataQueryDlgH", [&](QDialog& dlg) {
        auto& f = static_cast<qz::shared::DateQueryDialog&>(dlg);
        f.FromEdit()->setText("");
        f.OkBtnClick();
        return f.result();
    });
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Brak daty terminu płatności.\rPole nie może być puste.\rProgram pozostawi poprzednią wartość daty.");
    EXPECT_FALSE(o.book.EditDueDate());
    EXPECT_EQ(y.Transactions()[0].terminpl, "2019-03-31");
}

// The dialog's single-date mode hands back whatever was typed. A date that names no
// day of the calendar, or one typed only in part, is refused with the text as the
// operator typed it, and the transaction keeps its due date; 29 February of a leap
// year is a day and is stored.
TEST_F(SettlementEditing, DueDateThatNamesNoCalendarDayIsRefused) {
    auto& c = qz::core::Ctx();
    qz::test::ScriptedDialogs d;
    Opened o(*dm, m, "200-01");
    const struct {
        bool ymd;
        const char* sep;
        const char* typed;
        const char* shown;  // the date named by the warning; nullptr: stored without a word
    } cases[] = {
        {true, "-", "2019-06-31", "2019-06-31"}, {true, "-", "2019-02-30", "2019-02-30"},
        {true, "-", "2019-13-01", "2019-13-01"}, {true, "-", "2019-05-00", "2019-05-00"},
        {true, "-", "3106", "3106-  -  "},       {false, ".", "30.02.2019", "30.02.2019"},
        {true, "-", "2020-02-29", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        c.DateOrderIsYmd = k.ymd;
        c.DateSeparator = k.sep;
        ASSERT_TRUE(o.FocusTransaction(1));
        const std::string before = y.Transactions()[0].terminpl;
        d.ExpectForm("qz::shared::TDataQueryDlgH", [&](QDialog& dlg) {
            auto& f = static_cast<qz::shared::DateQueryDialog&>(dlg);
            f.FromEdit()->setText(k.typed);
            f.OkBtnClick();
            return f.result();
        });
        if (k.shown) {
            m.Expect(MessageKind::WarningOk, "Uwaga !",
                     std::string("Błędna data Termin płatności : ") + k.shown +
                         "\r\rProgram pozostawi poprzednią wartość daty.");
        }
        EXPECT_EQ(o.book.EditDueDate(), k.shown == nullptr);
        EXPECT_EQ(y.Transactions()[0].terminpl, k.shown ? before : std::string(k.typed));
        EXPECT_EQ(o.book.Transactions().FieldByName("TERMINPL").AsString(), k.shown ? before : std::string(k.typed));
    }
}

TEST(SettlementDerivation, AVatPayersAmountsComeFromTheRegisterAndTheInternalDocumentList) {
    qz::test::EnsureApplication();
    SettlementYear y;
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    c.VatDeductionRatio = 80;
    y.Register({"10-05-00001", 1000, 230, 0, 0}, 1);
    y.Register({"20-05-00001-WNT", 100, 23}, 2);
    y.Register({"20-05-00009", 0, 0, 77.777, 0}, 3);  // the source document of the import
    y.Register({"20-05-00002", 500, 115}, 4);
    {
        qz::db::Table t;
        t.Open(y.year, "Dok_wewn.db");
        t.Append();
        t.SetField("Dowod", Value("20-05-00009"));
        t.SetField("DowodWewn", Value("20-05-00001-WNT"));
        t.Post();
    }
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000},    // the register's gross
               {2, "20-05-00001-WNT", "402", "201-07", 123},  // the source's outside net
               {3, "20-05-00002", "402", "201-08", 500},      // two payables: each its own amount
               {4, "20-05-00002", "223", "201-08", 115}});
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    SettlementBook book(dm);
    Derive(book, m);
    book.Close();
    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_DOUBLE_EQ(t[0].wn, 1230);
    EXPECT_DOUBLE_EQ(t[1].ma, 77.78);
    EXPECT_DOUBLE_EQ(t[2].ma, 500);
    EXPECT_DOUBLE_EQ(t[3].ma, 115);
}
