// The account analysis's collection: the period rules, the group sums, the
// classes of the entry sides, the documents left out, the day-book check and
// the two passes of a fiscal year begun in the previous calendar year.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "AnalysisYear.h"
#include "core/AccountMasks.h"
#include "core/WorkingContext.h"
#include "settlements/AnalysisCollect.h"
#include "support/ScriptedUi.h"
#include "support/DataFromBefore.h"

using namespace qz::settlements;
using qz::test::Line;
using qz::ui::MessageKind;

namespace {

// The tests use this short name as the document number of an opening balance.
const std::string Bo = OpeningBalanceDocument;

// Records every message, answering No to questions, for tables of cases.
struct Recorder {
    // The callback ignores the text it is given, since the port keeps the messages itself and
    // Texts reads them from there.
    qz::ui::ScriptedMessagePort port{[](const std::string&) {}};
    // Declared after the port because it refers to it. Members are destroyed in reverse order, so
    // the scope ends while the port still exists.
    qz::ui::MessagePortScope scope{port};
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& m : port.Shown()) out.push_back(m.caption + " | " + m.text);
        return out;
    }
};

// The result points into the collection passed in, so that collection must outlive it. Null means
// the account has no totals at all, which is how the tests check that a document was left out.
const AccountTotals* Find(const Collection& col, const std::string& account) {
    for (const auto& t : col.totals)
        if (t.account == account) return &t;
    return nullptr;
}

// Takes the period from the context at the moment of the call, so the fixture and any Period call
// must come first. Without arguments it collects a trial balance over the full range of accounts.
Collection Collect(int mode = TrialBalance, std::string from = FullRangeFrom, std::string to = FullRangeTo) {
    auto& c = qz::core::Ctx();
    CollectRequest r;
    r.mode = mode;
    r.accountFrom = from;
    r.accountTo = to;
    r.savedFrom = c.DateFrom;
    r.savedTo = c.DateTo;
    return CollectEntries(r, c);
}

}  // namespace

TEST(AnalysisPeriod, RulesMoveThePeriodIntoTheFiscalYear) {
    struct Case {
        std::string from, to;
        bool calendar;
        std::string expFrom, expTo;
        // An empty list means that no message may appear. A start on the 15th, or an end on the
        // 30th, is only remarked on and kept, while a date outside the fiscal year is also moved:
        // 2020-01-31 becomes 2019-12-31.
        std::vector<std::string> fragments;  // one per message, in order
    } cases[] = {
        {"2019-05-01", "2019-05-31", true, "2019-05-01", "2019-05-31", {}},
        {"2019-05-15", "2019-05-31", true, "2019-05-15", "2019-05-31", {"data OD jest różna od 1-go"}},
        {"2018-12-01", "2019-05-31", true, "2019-01-01", "2019-05-31", {"zmieni datę na :2019-01-01"}},
        {"2018-08-01", "2019-05-31", false, "2018-08-01", "2019-05-31", {}},
        {"2018-05-01", "2019-05-31", false, "2018-07-01", "2019-05-31", {"wcześniejszego nż data BO.\rProgram domyślnie zmieni datę na :2018-07-01"}},
        {"2019-05-01", "2019-05-30", true, "2019-05-01", "2019-05-30", {"data DO jest różna od ostatniego"}},
        {"2019-05-01", "2020-01-31", true, "2019-05-01", "2019-12-31", {"rozrachunkowy.\rProgram domyślnie zmieni datę na :2019-12-31"}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.from + ".." + cs.to);
        // The rules write the corrected dates back into the context, so each case needs a new year
        // and context.
        qz::test::AnalysisYear y;
        auto& c = qz::core::Ctx();
        c.FiscalYearIsCalendarYear = cs.calendar;
        // The same start can be right or wrong depending on this date: 2018-08-01 is kept when the
        // year begins on 2018-07-01, whereas 2018-12-01 is moved to 2019-01-01 in a calendar year.
        c.FiscalYearStartDate = cs.calendar ? "2019-01-01" : "2018-07-01";
        y.Period(cs.from, cs.to, 5);
        Recorder rec;
        ApplyPeriodRules(TrialBalance, c);
        EXPECT_EQ(c.DateFrom, cs.expFrom);
        EXPECT_EQ(c.DateTo, cs.expTo);
        const auto texts = rec.Texts();
        // Fatal, because the loop below reads a fragment for each message and would run past the
        // end if there were more messages than fragments.
        ASSERT_EQ(texts.size(), cs.fragments.size());
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_NE(texts[i].find(cs.fragments[i]), std::string::npos) << texts[i];
    }
    qz::test::AnalysisYear y;
    auto& c = qz::core::Ctx();
    ApplyPeriodRules(OpeningBalanceList, c);
    // For the list of opening balances the period shrinks to a single day, although the fixture
    // had set the whole of May.
    EXPECT_EQ(c.DateFrom + " " + c.DateTo, "2019-01-01 2019-01-01");
    c.FiscalYearIsCalendarYear = false;
    // Only the opening balance date is changed and the fiscal year start stays 2019-01-01, so the
    // result below shows which of the two is used.
    c.OpeningBalanceDate = "2018-07-01";
    ApplyPeriodRules(OpeningBalanceList, c);
    EXPECT_EQ(c.DateFrom + " " + c.DateTo, "2018-07-01 2018-07-01");
}

TEST(AnalysisSums, GroupSumsAndSummaryColumns) {
    struct Case {
        std::string account;
        // The cases pin the edges of the groups: 469-99 still belongs to group 4 but 470 does not,
        // and 490 has a sum of its own that also takes 4901 and 490-02.
        int group;  // 4, 490, 5 or 0 for none
    } cases[] = {{"401-01", 4}, {"469-99", 4}, {"4", 4}, {"470", 0}, {"470-01", 0}, {"490", 490},
                 {"4901", 490}, {"490-02", 490}, {"501", 5}, {"599-03", 5}, {"700-05", 0}, {"201-01", 0}};
    for (const auto& cs : cases) {
        SummarySums s;
        // Debit and credit differ, 10 and 3, so a mix-up of the sides would show in the checks.
        AddToGroupSums(s, cs.account, 10, 3);
        EXPECT_EQ(s.p4Wn, cs.group == 4 ? 10 : 0) << cs.account;
        EXPECT_EQ(s.p490Wn, cs.group == 490 ? 10 : 0) << cs.account;
        EXPECT_EQ(s.p5Ma, cs.group == 5 ? 3 : 0) << cs.account;
    }
    SummarySums s;
    s.boWn = 100.004;
    s.boMa = 40;
    s.poczWn = 5;
    s.poczMa = 25.555;
    s.mcWn = 10;
    s.mcMa = 10;
    const SummaryColumns k = ComputeSummaryColumns(s);
    // 100.004 less 40 is 60.004, which rounds to 60.00 on the debit side and leaves the credit
    // column at 0.
    EXPECT_DOUBLE_EQ(k.c[1], 60.0);  // each pair one balance on one side, rounded to grosze
    EXPECT_EQ(k.c[2], 0);
    EXPECT_EQ(k.c[3], 0);
    // 25.555 less 5 is 20.555 and the credit side is larger, so the balance lands in the credit
    // column as 20.56.
    EXPECT_DOUBLE_EQ(k.c[4], 20.56);
    EXPECT_EQ(k.c[5] + k.c[6], 0);
    EXPECT_DOUBLE_EQ(k.c[8], 20.56);   // year without the opening balance
    // The debits are 115.004 and the credits 75.555, which leaves 39.449 and rounds to 39.45.
    // Subtracting the rounded columns, 60.00 less 20.56, would give 39.44, so the cumulative
    // balance must come from the unrounded sums.
    EXPECT_DOUBLE_EQ(k.c[9], 39.45);   // cumulative
}

TEST(AnalysisCollect, ClassesAndTheDocumentsLeftOut) {
    qz::test::AnalysisYear y;
    y.Document(Bo, "2019-05-02", {{"010-01", "080", 1000}});  // dated within the period: still class 0
    y.Document("10-03-00001", "2019-03-10", {{"200-01", "700-01", 500}});
    // The last two entries have one side each, 69 on the credit of 222 and 69 on the debit of
    // 200-01. The sides balance at 369, while the header amount is the sum of the three lines,
    // 438.
    y.Document("10-05-00002", "2019-05-10", {{"200-01", "700-01", 300}, {"", "222", 69}, {"200-01", "", 69}});
    y.Document("20-05-00003", "2019-05-11", {{"400", "201-01", 100}}, 0);                       // unposted
    y.Document("20-05-00004", "2019-05-12", {{"400", "201-01", 40, "2019-05-13"}});             // entry date differs
    y.Orphan("20-05-00005", "2019-05-14", {{"400", "201-01", 50}});                             // no header
    // Its amount of 0.004 is too small to be reported, so no message is scripted for this
    // document, unlike for the one above it.
    y.Orphan("20-05-00006", "2019-05-14", {{"400", "201-01", 0.004}});                          // no header, tiny
    y.Document("10-06-00007", "2019-06-05", {{"200-01", "700-01", 999}});                       // after the period
    qz::test::ScriptedMessages m;
    // The documents left out for a reason are each reported: not posted, an entry date that
    // differs, and no header, the last with two messages.
    m.ExpectContaining(MessageKind::WarningOk, "niezaksięgowany dowód < 20-05-00003 >");
    m.ExpectContaining(MessageKind::Error, "Brak poprawnej daty w dowodzie : 20-05-00004");
    m.ExpectContaining(MessageKind::Error, "W dzienniku brak nagłówka dowodu :20-05-00005");
    m.ExpectContaining(MessageKind::Error, "Upewnij się, czy zapis w dowodzie < 20-05-00005 >");
    const Collection col = Collect();
    ASSERT_EQ(col.totals.size(), 5u);
    const AccountTotals* a = Find(col, "010-01");
    ASSERT_TRUE(a);
    // Index 0 holds the opening balance, 1 the part of the year before the period and 2 the period
    // itself.
    EXPECT_EQ(a->debit[0], 1000);
    const AccountTotals* r = Find(col, "200-01");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->debit[1], 500);
    // 300 from the two-sided entry and 69 from the one-sided entry of the same document.
    EXPECT_EQ(r->debit[2], 369);
    // The four documents that use this account are all left out, so it must not appear even with
    // zero totals.
    EXPECT_EQ(Find(col, "400"), nullptr);
    EXPECT_EQ(Find(col, "201-01"), nullptr);
    EXPECT_EQ(col.sums.boWn, 1000);
    EXPECT_EQ(col.sums.poczMa, 500);
    EXPECT_EQ(col.sums.mcWn, 369);
    EXPECT_EQ(col.sums.mcMa, 369);
    // This is 1938 against 1869 on each side. The difference of 69 comes from the two one-sided
    // entries: the header counts both, but each side sees just one of them.
    EXPECT_DOUBLE_EQ(col.dayBookTotal, 1000 + 500 + 438);
    EXPECT_DOUBLE_EQ(col.debitTotal, 1869);
    EXPECT_DOUBLE_EQ(col.creditTotal, 1869);
    // Accounts are ordered as the print memory's key sorts them.
    std::vector<std::string> order;
    for (const auto& t : col.totals) order.push_back(t.account);
    EXPECT_EQ(order, (std::vector<std::string>{"010-01", "080", "200-01", "222", "700-01"}));
}

TEST(AnalysisCollect, NarrowRangeKeepsGroupSumsOfBothSidesAndNoLpWarning) {
    qz::test::AnalysisYear y;
    // LP 2 first seen: no warning with a narrow range.
    y.Document("20-05-00001", "2019-05-10", {{"700", "800", 5}, {"401-01", "201-01", 100}, {"501", "201-01", 30},
                                             {"201-01", "490", 20}});
    const Collection col = Collect(TrialBalance, "201-", "201-99");
    ASSERT_EQ(col.totals.size(), 1u);
    // 100 and 30 are credited to 201-01 in the period and 20 is debited. The accounts on the other
    // side of these entries are outside the range and get no totals.
    EXPECT_EQ(col.totals[0].credit[2], 130);
    EXPECT_EQ(col.totals[0].debit[2], 20);
    // These accounts are outside the range and are still counted, since a group sum takes an entry
    // when its other side is in the range.
    EXPECT_EQ(col.sums.p4Wn, 100);
    EXPECT_EQ(col.sums.p5Wn, 30);
    EXPECT_EQ(col.sums.p490Ma, 20);
    EXPECT_EQ(col.sums.mcMa, 130);  // only the sides in the range
}

TEST(AnalysisCollect, DayBookToleranceIsNineThousandths) {
    // A difference of exactly 0.009 is accepted in both directions, and 0.011 is the first to be
    // reported.
    for (double delta : {0.009, -0.009, 0.011}) {
        SCOPED_TRACE(delta);
        qz::test::AnalysisYear y;
        // The single entry is 100 and the header amount is set apart from it by delta, so the day
        // book and the sides differ by just that much.
        y.Document("10-05-00001", "2019-05-10", {{"200-01", "700-01", 100}}, 1, 100 + delta);
        qz::test::ScriptedMessages m;
        const Collection col = Collect();
        if (delta > 0.01) {
            m.ExpectContaining(MessageKind::Error, "Suma z dziennika nie jest równa zapisom po stronie WN lub MA");
            // The question is answered Yes, which leads to the search that names the faulty
            // document in the next message.
            m.Expect(MessageKind::StopYesNo, "Uwaga BŁĄD !", "", true);
            m.ExpectContaining(MessageKind::Error, "Sprawdź dowód : 10-05-00001  z dnia : 2019-05-10");
        }
        CheckDayBook(col, qz::core::Ctx());
    }
    // Answered No: no further box; a clean month found no document.
    qz::test::AnalysisYear y;
    y.Document("10-05-00001", "2019-05-10", {{"200-01", "700-01", 100}}, 1, 100.5);
    const Collection col = Collect();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::Error, "Suma z dziennika");
    // The answer is No, so no message naming a document is scripted after it.
    m.Expect(MessageKind::StopYesNo, "Uwaga BŁĄD !", "", false);
    CheckDayBook(col, qz::core::Ctx());
}

// An opening balance of ten trillion złoty and ten documents of 0.05 (0.02 + 0.03)
// after it: summed in plain doubles the day book and the sides part by about two
// grosze and the sides lose one. The totals come out exact, equal to each
// other, and the day-book check stays silent.
TEST(AnalysisCollect, TotalsStayExactWhereDoublesDrift) {
    const double big = 1e13;
    qz::test::AnalysisYear y;
    {
        // An opening balance of 10^13 zł in one entry, from before the store rule.
        qz::test::DataFromBefore old;
        y.Document(Bo, "2019-01-01", {{"010-01", "080-01", big}});
    }
    // Near 10^13 a double moves in steps of about 0.00195. Adding 0.05 is rounded to 26 steps,
    // while 0.02 and 0.03 are rounded to 10 and 15. After ten documents the day book is 260 steps
    // up and the sides 250, where the exact 0.5 is 256.
    double dayBook = big, sides = big;  // what plain doubles make of the same amounts
    for (int d = 1; d <= 10; ++d) {
        char dowod[16];
        std::snprintf(dowod, sizeof dowod, "10-05-%05d", d);
        // The header amount is passed as 0.05, the same figure that is added to the plain day book
        // sum below.
        y.Document(dowod, "2019-05-10", {{"200-01", "700-01", 0.02}, {"200-01", "700-01", 0.03}}, 1, 0.05);
        dayBook += 0.05;
        sides += 0.02;
        sides += 0.03;
    }
    const double exact = big + 0.5;
    // These checks concern the fixture and not the collection. The first gap must exceed the
    // day-book tolerance, otherwise the silence expected below would prove nothing.
    ASSERT_GT(std::fabs(dayBook - sides), 0.009) << "the fixture must make plain doubles drift";
    ASSERT_GT(std::fabs(sides - exact), 0.005);

    qz::test::ScriptedMessages m;  // no box at all
    const Collection col = Collect();
    CheckDayBook(col, qz::core::Ctx());
    // Compared with EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ allows four steps, which at this size
    // is nearly 0.008 and would hide part of the drift.
    EXPECT_EQ(double(col.dayBookTotal), exact);
    EXPECT_EQ(double(col.debitTotal), exact);
    EXPECT_EQ(double(col.creditTotal), exact);
    EXPECT_EQ(double(col.sums.boWn), big);
    EXPECT_DOUBLE_EQ(col.sums.mcWn, 0.5);
    const SummaryColumns k = ComputeSummaryColumns(col.sums);
    // The cumulative sums join the opening balance of 10^13 with the 0.50 of the month, and must
    // be as exact as the totals.
    EXPECT_EQ(k.narWn, exact);
    EXPECT_EQ(k.narMa, exact);
    EXPECT_EQ(k.c[9] + k.c[10], 0);  // the books balance
}

TEST(AnalysisCollect, FiscalYearBegunInThePreviousCalendarYear) {
    for (bool previousRegister : {true, false}) {
        SCOPED_TRACE(previousRegister ? "with the previous register" : "without it");
        qz::test::AnalysisYear y;
        auto& c = qz::core::Ctx();
        c.FiscalYearIsCalendarYear = false;
        c.FiscalYearStartDate = "2018-07-01";
        c.OpeningBalanceDate = "2018-07-01";
        c.FiscalYearFirstMonth = 7;
        // The period lies in 2019 but the fiscal year began in July 2018, so the part before the
        // period is spread over two year folders.
        y.Period("2019-03-01", "2019-03-31", 3);
        if (previousRegister) {
            const std::string prev = y.MakeYearFolder(2018);
            // The header amount is written out as -1, meaning the sum of the lines, because the
            // folder argument comes after it.
            y.Document(Bo, "2018-07-01", {{"100", "800", 70}}, 1, -1, prev);
            y.Document("10-08-00001", "2018-08-10", {{"200-01", "700-01", 100}}, 1, -1, prev);
            // It is in the previous folder but dated before 2018-07-01, so the earlier turnover
            // below must be 100 and not 109.
            y.Document("10-06-00002", "2018-06-10", {{"200-01", "700-01", 9}}, 1, -1, prev);  // before the year
        }
        y.Document("10-03-00001", "2019-03-05", {{"200-01", "700-01", 50}});
        y.Document("10-04-00002", "2019-04-05", {{"200-01", "700-01", 7}});  // after the period
        qz::test::ScriptedMessages m;
        // A missing 2018 register gives one warning and does not stop the work: the amounts of
        // March 2019 are still collected.
        if (!previousRegister) m.ExpectContaining(MessageKind::WarningOk, "Brak pliku rejestru za rok : 2018");
        const Collection col = Collect();
        const AccountTotals* r = Find(col, "200-01");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->debit[1], previousRegister ? 100 : 0);
        // Only the document of March counts. The 7 from April lies after the period and would
        // otherwise make this 57.
        EXPECT_EQ(r->debit[2], 50);
        EXPECT_EQ(col.sums.boWn, previousRegister ? 70 : 0);
        // The collection covers two calendar years and must leave the context with the end date it
        // started from.
        EXPECT_EQ(c.DateTo, "2019-03-31");
    }
}

TEST(AnalysisCollect, AccountMaskInput) {
    qz::core::MaskGroups g;
    // The first number is the leading digit of the account. In the cases below the second is how
    // many groups of two characters stand between the first three digits and the rest: one gives
    // 200-01-01, two give 300-01-01-X and none gives 100-1.
    g.Set(2, 1);
    g.Set(3, 2);
    g.Set(1, 0);
    struct Case {
        // Accounts starting with 5 have no setting here and stay as typed. A typed dash is not
        // doubled, and text that starts with a dash or a letter is left alone.
        std::string keys, shown;
    } cases[] = {{"1001", "100-1"}, {"2000101", "200-01-01"}, {"3000101X", "300-01-01-X"},
                 {"201-0", "201-0"}, {"5001", "5001"}, {"-001", "-001"}, {"ABC1", "ABC1"}};
    for (const auto& cs : cases) {
        std::string text;
        int kept = 0;
        // The keys go in one at a time and each result is the input for the next, as in a text
        // field. The kept value passes through all calls of one case and starts again at 0 for the
        // next.
        for (char k : cs.keys) text = qz::core::FormatAccountMaskInput(text + k, g, kept);
        EXPECT_EQ(text, cs.shown) << cs.keys;
    }
}
