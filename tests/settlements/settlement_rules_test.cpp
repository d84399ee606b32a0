// The rules of the settlements: which entry becomes a transaction and of what
// amount, which becomes a clearing, the same-document match and the balance.
#include <gtest/gtest.h>

#include <optional>

#include "settlements/SettlementRules.h"

using namespace qz::settlements;

namespace {

// Checks the settlement decisions on plain values: no year or table is opened, so a failure here
// points at a rule and not at storage. The first two tests walk a table of cases, passing an
// entry, with its register row and settings where the rule takes them, to DecideTransaction or
// DecideClearing. They compare the verdict first, and the account, side and amount only where the
// entry is accepted. The last test covers two rules of amounts: how near a payment must be to
// count as the same document's, and when a transaction's balance closes.
struct TransactionCase {
    const char* name;
    EntryFacts entry;
    // When false, a null pointer is passed instead of reg, so whatever reg holds in that row plays
    // no part.
    bool hasRegister;
    RegisterFacts reg;
    const char* vatPayer;
    double ratio;
    // With 1 a VAT payer's sale takes the register's gross; with 2 it keeps the entry's own
    // amount, since giving both entries the gross would count it twice.
    int sameSide;
    // Matters in the -WNT rows with ratio 80: 77.777 given yields 77.78, and left empty the
    // entry's own 123 stands.
    std::optional<double> sourceNet;
    // expected
    bool qualifies;
    // This and the fields below are compared only when qualifies is true; rows that expect a
    // refusal fill them with blanks.
    const char* account;
    bool debit;
    double amount;
    const char* due;
};

RegisterFacts Reg(double net, double vat, const char* type = "000", double outN = 0, double outV = 0) {
    RegisterFacts r;
    r.netSum = net;
    r.vatSum = vat;
    r.salesType = type;
    r.outsideNet = outN;
    r.outsideVat = outV;
    // A month after the date E gives to an entry, so the expected due date shows which of the two
    // sources the rule used.
    r.dueDate = "2019-06-10";
    return r;
}

EntryFacts E(const char* dowod, const char* k1, const char* k2, double kwota) {
    return EntryFacts{dowod, "2019-05-10", k1, k2, kwota};
}

}  // namespace

TEST(SettlementRules, WhichEntryBecomesATransaction) {
    // Rows are filled by position, so a new field in TransactionCase has to be added to them in
    // the same place. The rounding can be followed in the second row: 1000 + 230 + 10.004 + 2 =
    // 1242.004, expected as 1242.
    const TransactionCase cases[] = {
        {"sale, not a VAT payer: the entry's amount, due from the register", E("10-05-00001", "200-01", "700", 1230), true,
         Reg(1000, 230), "1", 100, 1, {}, true, "200-01", true, 1230, "2019-06-10"},
        {"sale, VAT payer: the register's gross with the amounts outside the rates", E("10-05-00001", "200-01", "700", 1000),
         true, Reg(1000, 230, "000", 10.004, 2), "0", 100, 1, {}, true, "200-01", true, 1242, "2019-06-10"},
        {"sale, VAT payer, two receivable entries: each its own amount", E("10-05-00001", "200-01", "700", 1000), true,
         Reg(1000, 230), "0", 100, 2, {}, true, "200-01", true, 1000, "2019-06-10"},
        {"sale without a register row", E("10-05-00001", "200-01", "700", 1000), false, {}, "0", 100, 1, {}, false, "", true,
         0, ""},
        {"sale of kind WNST", E("10-05-00001", "200-01", "700", 1000), true, Reg(1000, 230, "WNST"), "0", 100, 1, {},
         false, "", true, 0, ""},
        {"a zero amount", E("10-05-00001", "200-01", "700", 0), true, Reg(1000, 230), "1", 100, 1, {}, false, "", true, 0,
         ""},
        {"group 70: due on the entry's date", E("70-05-00001", "200-03", "760", 50), true, Reg(50, 0), "1", 100, 1, {},
         true, "200-03", true, 50, "2019-05-10"},
        {"purchase, VAT payer: net + VAT", E("20-05-00001", "402", "201-07", 100), true, Reg(100, 23), "0", 100, 1, {},
         true, "201-07", false, 123, "2019-06-10"},
        {"purchase without a register row: the entry's amount and date", E("20-05-00001", "402", "201-07", 100), false, {},
         "0", 100, 1, {}, true, "201-07", false, 100, "2019-05-10"},
        {"purchase -WNT, ratio 100: the net alone", E("20-05-00001-WNT", "402", "201-07", 123), true, Reg(100, 23), "0", 100,
         1, {}, true, "201-07", false, 100, "2019-06-10"},
        {"purchase -WNT, ratio 80: the source's outside net", E("20-05-00001-WNT", "402", "201-07", 123), true,
         Reg(100, 23), "0", 80, 1, 77.777, true, "201-07", false, 77.78, "2019-06-10"},
        {"purchase -WNT, ratio 80, no source: the entry's amount", E("20-05-00001-WNT", "402", "201-07", 123), true,
         Reg(100, 23), "0", 80, 1, {}, true, "201-07", false, 123, "2019-06-10"},
        {"opening balance, receivable", E("00-00-00000-BO", "200-01", "", 500), false, {}, "0", 100, 1, {}, true, "200-01",
         true, 500, "2019-05-10"},
        {"opening balance, payable", E("00-00-00000-BO", "", "201-02", 300), false, {}, "0", 100, 1, {}, true, "201-02",
         false, 300, "2019-05-10"},
        {"opening balance crediting a receivable", E("00-00-00000-BO", "", "200-01", 300), false, {}, "0", 100, 1, {},
         false, "", true, 0, ""},
        {"bank document", E("30-05-00001", "200-01", "130", 300), false, {}, "0", 100, 1, {}, false, "", true, 0, ""},
        {"group 15", E("15-05-00001", "200-01", "700", 300), true, Reg(300, 0), "1", 100, 1, {}, false, "", true, 0, ""},
        {"group 80", E("80-05-00001", "200-01", "700", 300), true, Reg(300, 0), "1", 100, 1, {}, false, "", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementSettings s;
        s.vatPayer = c.vatPayer;
        s.deductionRatio = c.ratio;
        // The null pointer stands for "no register row": a sale is then refused, while a purchase
        // falls back on the entry's amount and date.
        const auto d = DecideTransaction(c.entry, c.hasRegister ? &c.reg : nullptr, s, c.sameSide, c.sourceNet);
        EXPECT_EQ(d.qualifies, c.qualifies);
        if (!c.qualifies) continue;
        EXPECT_EQ(d.account, c.account);
        EXPECT_EQ(d.debit, c.debit);
        // The tolerance is far below a grosz and only absorbs binary noise: an unrounded 1242.004
        // or 77.777 would fail.
        EXPECT_NEAR(d.amount, c.amount, 1e-9);
        EXPECT_EQ(d.dueDate, c.due);
    }
}

// In groups 10 and 20 the rows expect a clearing where a receivable is credited or a payable
// debited; in group 30 a debit of 200-01 counts as well. The opening-balance row credits a
// receivable, the shape the test above refuses as a transaction.
TEST(SettlementRules, WhichEntryBecomesAClearing) {
    struct Case {
        EntryFacts e;
        // Matchable is expected for the rows of groups 10 and 20, where sale or purchase and
        // payment share one document number, and not for the bank, group 60 or opening-balance
        // rows.
        bool clearing, matchable;
        const char* account;
        bool debit;
    } cases[] = {
        {E("10-05-00001", "130", "200-01", 100), true, true, "200-01", false},
        {E("20-05-00001", "201-07", "130", 100), true, true, "201-07", true},
        {E("10-05-00001", "200-01", "700", 100), false, false, "", false},
        {E("30-05-00001", "130", "200-01", 100), true, false, "200-01", false},
        {E("30-05-00001", "201-05", "130", 100), true, false, "201-05", true},
        {E("30-05-00001", "200-01", "130", 100), true, false, "200-01", true},
        {E("60-05-00001", "100", "201-05", 100), true, false, "201-05", false},
        {E("00-00-00000-BO", "", "200-01", 100), true, false, "200-01", false},
        {E("15-05-00001", "130", "200-01", 100), false, false, "", false},
        {E("80-05-00001", "130", "200-01", 100), false, false, "", false},
    };
    for (const auto& c : cases) {
        // The cases carry no name, so the trace is built from the document and its two accounts.
        SCOPED_TRACE(c.e.dowod + " " + c.e.konto1 + "/" + c.e.konto2);
        const auto d = DecideClearing(c.e, SettlementSettings{});
        EXPECT_EQ(d.isClearing, c.clearing);
        // A refused entry has no account or side to compare.
        if (!c.clearing) continue;
        EXPECT_EQ(d.matchable, c.matchable);
        EXPECT_EQ(d.account, c.account);
        EXPECT_EQ(d.debit, c.debit);
    }
}

TEST(SettlementRules, SameDocumentMatchAndBalance) {
    const EntryFacts pay = E("10-05-00001", "130", "200-01", 100);
    // A difference of 0.0005 still matches and one of 0.001 no longer does, so the tolerance is
    // well under a grosz.
    EXPECT_TRUE(SameDocumentMatch(100.0005, 0, "200-01", pay));
    EXPECT_FALSE(SameDocumentMatch(100.001, 0, "200-01", pay));
    EXPECT_FALSE(SameDocumentMatch(100.01, 0, "200-01", pay));
    // An equal amount is not enough: the payment's entry credits 200-01, so a transaction on
    // 200-02 does not match.
    EXPECT_FALSE(SameDocumentMatch(100, 0, "200-02", pay));

    // 60 + 39.9995 against 100: rounded to grosze first, so the transaction closes.
    EXPECT_TRUE(BalanceOf(1, 100, 0, 0, 60 + 39.9995).settled);
    EXPECT_TRUE(BalanceOf(1, 100, 0, 0, 100).settled);
    // The last argument adds to the Ma side: 1000 Wn less 400 Ma leaves 600 open on Wn.
    const auto open = BalanceOf(1, 1000, 0, 0, 400);
    EXPECT_FALSE(open.settled);
    EXPECT_DOUBLE_EQ(open.saldoWn, 600);
    EXPECT_DOUBLE_EQ(open.sumMa, 400);
    EXPECT_FALSE(BalanceOf(0, 0, 0, 0, 0).settled);  // the header row never closes
    // An overpayment moves to the other side instead of going negative: 100 - 150 gives 50 on Ma
    // and 0 on Wn.
    const auto over = BalanceOf(1, 100, 0, 0, 150);
    EXPECT_DOUBLE_EQ(over.saldoMa, 50);
    EXPECT_DOUBLE_EQ(over.saldoWn, 0);
}
