// The entry rules of the document form: the two-decimals check, the settlement
// side rule per register group, the NRTRANS locks, the typed-account check, the
// look-up filter taking its text literally, and the phrase-list rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "documents/Entries.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The check has to compare within a tolerance, not bit for bit, because most grosz amounts have no
// exact binary form.
TEST(EntryAmounts, OnlyAmountsEqualToThemselvesRoundedToGroszeAreAccepted) {
    struct Case {
        double amount;
        bool accepted;
    };
    // 0.1 + 0.2 is stored as slightly more than 0.3 and must still pass, while 12.3404 is 0.0004
    // away from 12.34 and must be refused. The negative and the near-billion amounts hold the same
    // rule for either sign and for large values.
    const std::vector<Case> cases = {
        {12.34, true},     {12.3, true},    {0, true},           {-0.01, true},  {0.1 + 0.2, true},
        {999999999.99, true}, {12.3404, false}, {12.345, false}, {0.001, false}, {-7.0001, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasAtMostTwoDecimals(c.amount), c.accepted) << c.amount;
}

TEST(EntryAmounts, CheckTwoDecimalsWarnsOnlyForARefusedAmount) {
    qz::core::ResetContext();
    qz::test::ScriptedMessages messages;
    // The result is the reverse of HasAtMostTwoDecimals: true means the amount was refused and the
    // warning shown.
    EXPECT_FALSE(CheckTwoDecimals(12.34));
    // The warning prints three decimals with a comma, so the refused 12.3404 appears as 12,340 and
    // its fourth decimal is not visible to the user.
    messages.ExpectContaining(MessageKind::WarningOk, "Sprawdź wprowadzaną kwotę :          12,340\r");
    EXPECT_TRUE(CheckTwoDecimals(12.3404));
    EXPECT_EQ(messages.Shown().at(0).caption, "UWAGA BŁĄD!");
}

// 12.5 at 23 percent is exactly 2.875, which becomes 2.88, and its negative becomes -2.88 rather
// than -2.87, so a correction cancels the original amount. 100.05 gives 23.0115, which goes down
// to 23.01.
TEST(EntryAmounts, VatIsRoundedHalfAwayFromZero) {
    EXPECT_DOUBLE_EQ(ComputeVatAmount(12.5, 23), 2.88);
    EXPECT_DOUBLE_EQ(ComputeVatAmount(100.05, 23), 23.01);
    EXPECT_DOUBLE_EQ(ComputeVatAmount(-12.5, 23), -2.88);
}

// An empty expected account means that the rule clears the field. The heads are listed in the
// order the messages are raised, and an empty list demands silence.
struct SideCase {
    int group;
    bool debit;
    std::string account;
    std::string expected;
    std::vector<std::string> heads;  // caption (debit side) or text start (credit side) of each message
};

// With 200 for sales and 201 for purchases, a wrong account is replaced by the proper prefix on
// the debit side of a sale and the credit side of a purchase, and cleared on the opposite sides.
// So 201-05 becomes 200- on the debit side of group 10 but an empty text on its credit side.
// Groups 24 and 30 leave the account alone.
TEST(EntrySideRule, SettlementAccountsKeepToTheSideOfTheRegister) {
    const std::vector<SideCase> cases = {
        {10, true, "201-05", "200-", {"Uwaga usunięto konto związane z ZAKUPAMI !"}},
        {70, true, "201-1", "200-", {"Uwaga usunięto konto związane z ZAKUPAMI !"}},
        {10, true, "200-05", "200-05", {}},
        {20, true, "200-05", "", {"Uwaga usunięto konto związane ze SPRZEDAŻĄ !"}},
        {27, true, "201-05", "201-05", {"Zapis WN dotyczy rozliczenia transakcji ZAKUPU !"}},
        {10, false, "201-05", "", {"Uwaga usunięto konto związane z ZAKUPAMI !\r\rTransakcja SPRZEDAŻY."}},
        {15, false, "200-05", "200-05", {"Zapis MA dotyczy rozliczenia transakcji SPRZEDAŻY !"}},
        {20, false, "200-05", "201-", {"Uwaga usunięto konto związane ze SPRZEDAŻĄ !\r\rTransakcja ZAKUPU."}},
        {20, false, "201-05", "201-05", {}},
        {30, true, "200-05", "200-05", {}},
        {30, false, "201-05", "201-05", {}},
        {24, true, "200-05", "200-05", {}},
        {10, true, "402", "402", {}},
        {20, true, "", "", {}},
    };
    for (const auto& c : cases) {
        // Both rules take the sales prefix before the purchase prefix; swapping them would reverse
        // every verdict.
        const SideRuleResult r = c.debit ? DebitSideRule(c.group, c.account, "200", "201")
                                         : CreditSideRule(c.group, c.account, "200", "201");
        SCOPED_TRACE(std::to_string(c.group) + (c.debit ? " WN " : " MA ") + c.account);
        EXPECT_EQ(r.account, c.expected);
        // A message alone is not a change: groups 27 and 15 inform about a settlement yet keep the
        // account.
        EXPECT_EQ(r.changed, c.account != c.expected);
        // This must stop the test on a mismatch, since the loop below indexes the messages by the
        // expected count.
        ASSERT_EQ(r.messages.size(), c.heads.size());
        for (std::size_t i = 0; i < c.heads.size(); ++i) {
            const std::string& shown = c.debit ? r.messages[i].caption : r.messages[i].text;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(shown.rfind(c.heads[i], 0), 0u) << shown;
            EXPECT_EQ(r.messages[i].kind, MessageKind::InformationOk);
        }
    }
}

TEST(EntrySideRule, MessagesNameTheProperPrefixAndEqualPrefixesSwitchTheRuleOff) {
    const auto sale = DebitSideRule(10, "202-05", "203", "202");
    EXPECT_EQ(sale.account, "203-");
    EXPECT_NE(sale.messages.at(0).text.find("Konto WN : 203-xxxx - transakcja SPRZEDAŻY\rKonto MA : 203-xxxx"),
              std::string::npos);
    const auto purchase = CreditSideRule(20, "203-01", "203", "202");
    EXPECT_EQ(purchase.account, "202-");
    EXPECT_NE(purchase.messages.at(0).text.find("Konto MA : 202-xxxx - transakcja ZAKUPU\rKonto WN : 202-xxxx"),
              std::string::npos);
    // With both prefixes 200, the account 200-01 fits the wrong prefix as well as the right one,
    // and an active rule would cut it to 200-.
    for (bool debit : {true, false}) {
        const auto r = debit ? DebitSideRule(10, "200-01", "200", "200") : CreditSideRule(20, "200-01", "200", "200");
        EXPECT_EQ(r.account, "200-01");
        EXPECT_TRUE(r.messages.empty());
    }
}

TEST(EntryLocks, SettlementMarkLocksAccountsFromZeroAndAmountAboveZero) {
    struct Case {
        Value nrtrans;
        bool accounts, amount;
    };
    // An empty value must not be read as zero: zero already locks the accounts, while empty and -1
    // lock nothing.
    const std::vector<Case> cases = {
        {Value(), false, false},
        {Value(std::int64_t(-1)), false, false},
        {Value(std::int64_t(0)), true, false},
        {Value(std::int64_t(1)), true, true},
        {Value(std::int64_t(250)), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryAccountsLocked(c.nrtrans), c.accounts);
        EXPECT_EQ(EntryAmountLocked(c.nrtrans), c.amount);
    }
    EXPECT_EQ(SettlementLockWarning().caption, "Uwaga !");
}

TEST(EntryAccount, TypedAccountIsCheckedBeforeTheChartIsOffered) {
    const auto exists = [](const std::string& s) { return s == "400-01"; };
    struct Case {
        std::string typed;
        TypedAccountKind kind;
        std::string symbol;
    };
    // Blanks are dropped before the other checks, so " 4 0 " counts as two characters and "40 0-0
    // 1" is looked up as 400-01. "4-0001" is long enough but has a dash among its leading
    // characters. A missing account still returns its cleaned symbol, whereas the two malformed
    // kinds return none.
    const std::vector<Case> cases = {
        {"", TypedAccountKind::TooShort, ""},
        {" 4 0 ", TypedAccountKind::TooShort, ""},
        {"A00-01", TypedAccountKind::NotNumeric, ""},
        {"4-0001", TypedAccountKind::NotNumeric, ""},
        {"400-01", TypedAccountKind::Found, "400-01"},
        {"40 0-0 1", TypedAccountKind::Found, "400-01"},
        {"400-02", TypedAccountKind::Missing, "400-02"},
    };
    for (const auto& c : cases) {
        const TypedAccount t = CheckTypedAccount(c.typed, exists);
        EXPECT_EQ(t.kind, c.kind) << c.typed;
        EXPECT_EQ(t.symbol, c.symbol) << c.typed;
    }
}

// The first argument tells whether an account was chosen. Without a choice the chart's 400-99 is
// ignored and the previous account stays, even when it was empty.
TEST(EntryAccount, ALeftChartKeepsTheSideAsItWas) {
    EXPECT_EQ(AccountAfterChart(true, "400-02", "300-01"), "400-02");
    EXPECT_EQ(AccountAfterChart(false, "400-99", "300-01"), "300-01");
    EXPECT_EQ(AccountAfterChart(false, "400-99", ""), "");
}

TEST(EntryAccount, LookupFilterTakesQuotesAndWildcardsLiterally) {
    struct Account {
        std::string symbol, name;
    };
    // The quote, the percent sign and the underscore each occur in one name only, so a character
    // treated as a wildcard would show up as extra matches.
    const std::vector<Account> chart = {{"200-01", "O'BRIEN SP. Z O.O."},
                                        {"202-01", "RABAT 100% ZYSKU"},
                                        {"203-01", "KONTO A_B"},
                                        {"204-01", "ZWYKŁE KONTO"},
                                        {"205-01", "łódź"}};
    auto matches = [&](const std::string& text) {
        std::vector<std::string> out;
        for (const auto& a : chart)
            if (AccountMatchesText(a.symbol, a.name, AccountListFilterText(text))) out.push_back(a.symbol);
        return out;
    };
    EXPECT_EQ(matches("'"), std::vector<std::string>{"200-01"});
    // Read as a condition this would hold for every row; read as text it occurs in none.
    EXPECT_EQ(matches("' OR '1'='1"), std::vector<std::string>{});
    EXPECT_EQ(matches("%"), std::vector<std::string>{"202-01"});
    EXPECT_EQ(matches("_"), std::vector<std::string>{"203-01"});
    EXPECT_EQ(matches("*"), std::vector<std::string>{});
    // Taken as a character set, the brackets would match nearly any row.
    EXPECT_EQ(matches("[KONTO1]"), std::vector<std::string>{});
    // Blanks typed inside a symbol do not prevent the match.
    EXPECT_EQ(matches("2 0 4"), std::vector<std::string>{"204-01"});
    // Letter case is ignored for Polish letters too, not just for ASCII.
    EXPECT_EQ(matches("ŁÓDŹ"), std::vector<std::string>{"205-01"});
    EXPECT_EQ(matches("konto"), (std::vector<std::string>{"203-01", "204-01"}));
}

TEST(EntryPhrases, PhraseIsCutAndLosesOneTrailingBlank) {
    EXPECT_EQ(PhraseForList("ZAKUP TOWARU "), "ZAKUP TOWARU");
    // Only one blank is removed, and a phrase still ending in a blank after that is refused. A
    // single blank leaves nothing and is refused as well.
    EXPECT_EQ(PhraseForList("ZAKUP TOWARU  "), std::nullopt);
    EXPECT_EQ(PhraseForList(""), std::nullopt);
    EXPECT_EQ(PhraseForList(" "), std::nullopt);
    const std::string longText(45, 'A');
    EXPECT_EQ(PhraseForList(longText), std::string(40, 'A'));
    // The 39 letters take 78 bytes in UTF-8, so with AB the text has 41 characters and only the B
    // is cut; a limit of 40 bytes would keep just 20 letters.
    std::string polish;
    for (int i = 0; i < 39; ++i) polish += "Ż";
    EXPECT_EQ(PhraseForList(polish + "AB"), polish + "A");  // counted in characters, not bytes
}

}  // namespace
