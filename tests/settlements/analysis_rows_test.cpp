// The rows of Reja.db: kinds and writing order per analytic account, synthetic
// account and 6/9-character group, the entry rows of the analytical ledger, the
// thresholds of the monthly and cumulative turnovers, and the synthetic statement.
#include <gtest/gtest.h>

#include <map>

#include "settlements/AnalysisRows.h"

using namespace qz::settlements;

namespace {

// Stands in for the account book. It knows four accounts and logs each lookup in asked, in call
// order, so a test can check the rows and also which names were requested.
struct FakeBook : AccountBook {
    std::map<std::string, std::string> names{{"200-01-01", "Odbiorca A"}, {"200-01-02", "Odbiorca B"},
                                             {"201-01", "Dostawca"}, {"200-01", "Grupa jako konto"}};
    std::vector<std::string> asked;
    int applied = 0;
    // The symbol is logged before the lookup, so asked holds missing accounts too. A missing
    // account yields an empty name and nothing is added to the map.
    std::string AddMissingAccount(const std::string& a, const std::string&) override {
        asked.push_back(a);
        auto it = names.find(a);
        return it == names.end() ? std::string() : it->second;
    }
    // Only 200 has a name. The empty answer for 201 is what makes its rows fall back to
    // SyntheticFallbackName.
    std::string SyntheticName(const std::string& s) override { return s == "200" ? "Rozrachunki z odbiorcami" : ""; }
    void ApplyChanges() override { ++applied; }
};

// The amounts come newest class first (2, then 1, then 0), while the arrays are indexed by class.
// T("201-01", 1, 0, 50, 0, 900, 0) therefore gives debit {900, 50, 1}. Most cases need only class
// 2, so the other classes default to zero.
AccountTotals T(const std::string& a, double wn2, double ma2, double wn1 = 0, double ma1 = 0, double wn0 = 0,
                double ma0 = 0) {
    return AccountTotals{a, {wn0, wn1, wn2}, {ma0, ma1, ma2}, "10-05-00001"};
}

// Sorting here lets a case list its accounts in any order, as the rows are expected in key order.
Collection Of(std::vector<AccountTotals> totals) {
    Collection c;
    c.totals = std::move(totals);
    SortTotals(c.totals);
    return c;
}

// "KONTO TEKST3" of every row.
std::vector<std::string> Kinds(const std::vector<RejaRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.konto + " " + r.tekst3);
    return out;
}

}  // namespace

TEST(AnalysisRows, GroupRowsFollowTheFirstAccountOfAnotherGroupOrTheEnd) {
    FakeBook book;
    const auto rows =
        BuildAnalysisRows(TrialBalance, Of({T("201-01", 0, 30), T("200-01-02", 20, 0), T("200-01-01", 10, 0)}), book);
    // Three blocks of rules show here: each account writes its own rows, the synthetic account's
    // rows follow its last account, and the subtotal of 200-01 comes after the rows of 201. The
    // six-character account 201-01 gets no subtotal of its own.
    EXPECT_EQ(Kinds(rows), (std::vector<std::string>{
                               "200-01-01 MIESIĄC", "200-01-01 ROK", "200-01-01 B.Z.",        //
                               "200-01-02 MIESIĄC", "200-01-02 ROK", "200-01-02 B.Z.",        //
                               "200 MIESIĄC",       "200 ROK",       "200 SYNT.B.Z.",         //
                               "201-01 MIESIĄC",    "201-01 ROK",    "201-01 B.Z.",           //
                               "201 MIESIĄC",       "201 ROK",       "201 SYNT.B.Z.",         //
                               "200-01 MIESIĄC",    "200-01 ROK",    "200-01 SYNT.B.Z."}));
    EXPECT_EQ(rows[0].tekst1, "Odbiorca A");
    EXPECT_EQ(rows[6].tekst1, "Rozrachunki z odbiorcami");
    EXPECT_EQ(rows[12].tekst1, SyntheticFallbackName);
    EXPECT_EQ(rows[15].tekst1, " PODSUMA GRUPY : 200-01");
    // The subtotal adds 10 and 20 from the two accounts. Its debit balance is therefore 30 in
    // liczba3 and its credit balance 0 in liczba4.
    EXPECT_EQ(rows[17].liczba1, 30);
    EXPECT_EQ(rows[17].liczba3, 30.0);
    EXPECT_EQ(rows[17].liczba4, 0.0);
    EXPECT_EQ(book.applied, 1);  // at the end (every 31 accounts otherwise)
}

TEST(AnalysisRows, AccountThatIsAlsoAGroupPrefixAndNineCharacterGroups) {
    FakeBook book;
    // 200-01 is walked while 200-01 is the current group: its amounts join the group.
    const auto rows = BuildAnalysisRows(
        TrialBalance,
        Of({T("200-01", 5, 0), T("200-01-01", 10, 0), T("200-01-01-01", 1, 0), T("200-01-01-02", 2, 0)}), book);
    std::vector<std::string> owners;
    // Only closing rows are kept, one per owner. An account and a group can share a symbol, so the
    // amount tells them apart: 200-01=5 is the account and 200-01=18 the group.
    for (const auto& r : rows)
        if (r.tekst3 == "B.Z." || r.tekst3 == "SYNT.B.Z.") owners.push_back(r.konto + "=" + std::to_string(int(r.liczba1)));
    // The nine-character group 200-01-01 sums 1 + 2 + 10 = 13, taking in the account of the same
    // symbol. The group 200-01 and the synthetic 200 both reach 5 + 10 + 1 + 2 = 18. At the end
    // the synthetic rows come first, then the shorter group, then the longer.
    EXPECT_EQ(owners, (std::vector<std::string>{"200-01-01-01=1", "200-01-01-02=2", "200-01-01=10", "200-01=5",
                                                "200=18", "200-01=18", "200-01-01=13"}));
}

TEST(AnalysisRows, KindsByClassCancellingEntriesAndTheLedgersRows) {
    FakeBook book;
    // Only the opening balance; before the period without turnover; entries that cancel out.
    auto rows = BuildAnalysisRows(TrialBalance,
                                  Of({T("300-01", 0, 0, 0, 0, 50, 0), T("300-02", 0, 0, 8, 0), T("310-01", 40, 40)}),
                                  book);
    // A kind is written only where its class has amounts: 300-01 has no ROK row and 300-02 no
    // MIESIĄC row. 310-01 balances at 40 against 40 and still gets its B.Z. row, but the synthetic
    // 310 loses its SYNT.B.Z. row.
    EXPECT_EQ(Kinds(rows), (std::vector<std::string>{"300-01 B.O.", "300-01 B.Z.", "300-02 ROK", "300-02 B.Z.",
                                                     "300 B.O.", "300 ROK", "300 SYNT.B.Z.", "310-01 MIESIĄC",
                                                     "310-01 ROK", "310-01 B.Z.", "310 MIESIĄC", "310 ROK"}));
    EXPECT_EQ(rows[9].liczba1, 40);
    EXPECT_EQ(rows[9].liczba3, 0.0);
    EXPECT_EQ(rows[9].liczba4, 0.0);

    // Mode 150: entry rows of the period, the period opening, the closing balance row.
    Collection col;
    // The line number is also built into the document number, so lp 3 gives 10-05-00003 and a row
    // can be traced to its entry by either field.
    auto side = [](std::string a, std::string counter, double wn, double ma, char cls, int lp, std::string date) {
        EntrySide e;
        e.account = a;
        e.counterAccount = counter;
        e.debit = wn;
        e.credit = ma;
        e.cls = cls;
        e.lp = lp;
        e.document = "10-05-0000" + std::to_string(lp);
        e.documentDate = date;
        e.description = "opis " + std::to_string(lp);
        return e;
    };
    // One side of class 0, one of class 1 and two of class 2. The credits add up to 100 + 30 + 7 =
    // 137 against a debit of 12.345.
    col.sides = {side("201-01", "100", 0, 100, '0', 1, "2019-01-01"), side("201-01", "400", 0, 30, '1', 2, "2019-03-01"),
                 side("201-01", "100", 12.345, 0, '2', 3, "2019-05-02"), side("201-01", "401", 0, 7, '2', 4, "2019-05-03")};
    rows = BuildAnalysisRows(AnalyticalLedger, col, book);
    // Only the two class 2 sides get entry rows, with the document date in tekst3. The sides of
    // class 0 and 1 reach the result through the B.O. and Pocz.m-ca rows and the totals.
    EXPECT_EQ(Kinds(rows), (std::vector<std::string>{"201-01 2019-05-02", "201-01 2019-05-03", "201-01 B.O.",
                                                     "201-01 Pocz.m-ca", "201-01 MIESIĄC", "201-01 ROK", "201-01 B.Z.",
                                                     "201-01 Saldo B.Z.", "201 B.O.", "201 Pocz.m-ca", "201 MIESIĄC",
                                                     "201 ROK", "201 SYNT.B.Z.", "201 Saldo B.Z."}));
    EXPECT_EQ(rows[0].dowod, "10-05-00003");
    EXPECT_EQ(rows[0].ktoprzec, "100");
    EXPECT_EQ(rows[0].lpdow, 3);
    EXPECT_EQ(rows[0].tekst2, "opis 3");
    EXPECT_EQ(rows[0].tekst1, "Dostawca");
    // An entry row leaves its balance unset, which differs from a balance of 0.0. Balances belong
    // to the summary rows.
    EXPECT_FALSE(rows[0].liczba3.has_value());
    EXPECT_DOUBLE_EQ(rows[6].liczba2, 137);
    EXPECT_DOUBLE_EQ(rows[6].liczba4.value(), 124.66);  // 137 - 12.345, rounded to grosze
    // The Saldo B.Z. row carries no name and holds the balance itself in the turnover columns. A
    // credit balance of 124.66 goes to liczba2, and liczba3 stays 0.
    EXPECT_EQ(rows[7].tekst1, "");
    EXPECT_DOUBLE_EQ(rows[7].liczba2, 124.66);
    EXPECT_EQ(rows[7].liczba3, 0.0);
}

TEST(AnalysisRows, TurnoverThresholdsAndSyntheticStatement) {
    // The first two cases sit on either side of the threshold: both sides together make 0.004,
    // which gives no row, and 0.005, which gives one. The debit of that row stays 0.003, not
    // rounded to grosze. The cumulative case adds classes 1 and 2: 50 + 1 = 51.
    struct Case {
        int mode;
        AccountTotals t;
        bool row;
        double wn;
    } cases[] = {
        {MonthlyTurnovers, T("201-01", 0.003, 0.001), false, 0},
        {MonthlyTurnovers, T("201-01", 0.003, 0.002), true, 0.003},
        {MonthlyTurnovers, T("201-01", 0, 0, 50, 0), false, 0},            // class 1 does not count
        {CumulativeTurnovers, T("201-01", 1, 0, 50, 0, 900, 0), true, 51},  // class 0 does not count
        {CumulativeTurnovers, T("201-01", 0, 0, 0, 0, 900, 0), false, 0},
    };
    for (const auto& cs : cases) {
        FakeBook book;
        const auto rows = BuildAnalysisRows(cs.mode, Of({cs.t}), book);
        ASSERT_EQ(rows.size(), cs.row ? 1u : 0u) << cs.mode << " " << cs.t.debit[2];
        EXPECT_EQ(book.asked, std::vector<std::string>{"201-01"});  // the name is looked up either way
        // The checks below read rows[0], which does not exist when no row is expected.
        if (!cs.row) continue;
        EXPECT_EQ(rows[0].tekst3, cs.mode == MonthlyTurnovers ? "MIESIĄC" : "ROK");
        EXPECT_DOUBLE_EQ(rows[0].liczba1, cs.wn);
        EXPECT_EQ(rows[0].tekst1, "Dostawca");
    }
    FakeBook book;
    const auto rows = BuildAnalysisRows(
        SyntheticStatement, Of({T("200-01-01", 10, 0), T("200-01-02", 5, 0), T("201-01", 0, 7), T("2", 1, 0)}), book);
    // Shorter symbols are padded with spaces to three characters, so the account "2" is written as
    // "2" and two spaces.
    for (const auto& r : rows) EXPECT_EQ(r.konto.size(), 3u) << r.konto;
    // "2" sorts after "200-..." and "201-..." ("_" after the digits).
    EXPECT_EQ(Kinds(rows), (std::vector<std::string>{"200 MIESIĄC", "200 ROK", "200 SYNT.B.Z.", "201 MIESIĄC", "201 ROK",
                                                     "201 SYNT.B.Z.", "2   MIESIĄC", "2   ROK", "2   SYNT.B.Z."}));
    // This statement has no rows for single accounts, so it must not look any up, unlike the
    // turnover modes above.
    EXPECT_TRUE(book.asked.empty());
}

TEST(AnalysisRows, PrintMemoryKeyOrdersSubAccountsBeforeTheirParent) {
    EntrySide e;
    e.account = "200-01";
    e.cls = '2';
    e.documentDate = "2019-05-02";
    e.lp = 7;
    EXPECT_EQ(SortKey(e, TrialBalance), "200-01_2_2019-05-02_   7");
    e.entryDate = "2019-01-01";
    // For the opening-balance list the key takes the entry date instead of the document date and
    // leaves the line number out.
    EXPECT_EQ(SortKey(e, OpeningBalanceList), "200-01_2_2019-01-01");
    // The order follows from the "_" closing each account in the key. A hyphen and the digits sort
    // before it, so 200-01-01 precedes 200-01, and 200-01 precedes 200-0.
    auto c = Of({T("200-01", 1, 0), T("200-01-01", 1, 0), T("200", 1, 0), T("200-0", 1, 0), T("1000", 1, 0)});
    std::vector<std::string> order;
    for (const auto& t : c.totals) order.push_back(t.account);
    EXPECT_EQ(order, (std::vector<std::string>{"1000", "200-01-01", "200-01", "200-0", "200"}));
}
