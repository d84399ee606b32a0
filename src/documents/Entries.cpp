/*
 * Judges what is typed into a document entry (amounts, accounts, transaction types) and builds the
 * Polish messages that go with each verdict. The functions keep no state between calls: values go
 * in, and a verdict, a corrected account or a message comes back for the caller to apply.
 * CheckTwoDecimals is the exception that shows its warning itself, through ShowMessages. The two
 * side rules take the register group from DocumentRules and keep sales and purchase settlement
 * accounts out of each other's documents.
 */
#include "documents/Entries.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "platform/os/NumberText.h"

namespace qz::documents {

using qz::ui::MessageKind;

namespace {

// An empty prefix matches nothing. Without that test an unset settlement account would count as
// the start of every account, and the side rules would clear or replace them all. A text shorter
// than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// Opens with a line break because both amount warnings append it straight after the closing "2" of
// their own sentence.
constexpr const char* DecimalsTail =
    "\rProgram wyświetla liczby z dwoma miejscami po przecinku.\r\r"
    "Wpisz ponownie wprowadzaną kwotę,nawet gdy widzisz poprawną wartość.";

std::string SalesText(const std::string& r) {
    return "Transakcja SPRZEDAŻY. \r\rProgram dopuszcza poniższe zapisy księgowe.\rKonto WN : " + r +
           "-xxxx - transakcja SPRZEDAŻY" + "\r" + "Konto MA : " + r + "-xxxx - rozliczenie transakcji SPRZEDAŻY.";
}

std::string PurchaseText(const std::string& p) {
    return "Transakcja ZAKUPU. \r\rProgram dopuszcza poniższe zapisy księgowe.\rKonto MA : " + p +
           "-xxxx - transakcja ZAKUPU" + "\r" + "Konto WN : " + p + "-xxxx - rozliczenie transakcji ZAKUPU.";
}

// With the same symbol for r and p an account cannot be told to belong to sales or purchases, so
// the side rules then leave it alone.
bool RuleApplies(const std::string& account, const std::string& r, const std::string& p) {
    return !account.empty() && r != p;
}

}  // namespace

// --- Amounts ------------------------------------------------------------------------

bool HasAtMostTwoDecimals(double amount) { return qz::os::WithinGrosze(amount); }

// The third decimal lets the user see why an amount was refused: 12.345 shown with two places
// would look like a correct value.
std::string ThreeDecimalsText(double amount) { return qz::os::FormatAmount(amount, 3, 15); }

Message TwoDecimalsWarning(double amount) {
    return {MessageKind::WarningOk, "UWAGA BŁĄD!",
            "Sprawdź wprowadzaną kwotę : " + ThreeDecimalsText(amount) + "\r" +
                "Maksymalna liczba cyfr po przecinku(kropce) nie może przekroczyć 2" + DecimalsTail};
}

Message EntryAmountWarning(double amount) {
    return {MessageKind::WarningOk, "UWAGA BŁĄD!",
            "Sprawdź wprowadzoną kwotę : " + ThreeDecimalsText(amount) + "\r" +
                "Maksymalna liczba cyfr po przecinku nie może przekroczyć 2" + DecimalsTail};
}

Message AmountBeyondLimitWarning(const std::string& field, double amount) {
    return {MessageKind::WarningOk, "UWAGA BŁĄD!", qz::shared::AmountBeyondLimitText(field, amount)};
}

// The limit comes from qz::shared, as does the text of AmountBeyondLimitWarning, so neither is
// restated here.
bool AmountWithinLimit(double amount) { return qz::shared::ImportableAmount(amount); }

// True means the amount was refused and the warning has already been shown; a caller must not read
// it as "passed".
bool CheckTwoDecimals(double amount) {
    if (HasAtMostTwoDecimals(amount)) return false;
    ShowMessages({TwoDecimalsWarning(amount)});
    return true;
}

// The rate is a percentage, so 200 at 23 gives 46. Rounding happens once, on the finished product.
double ComputeVatAmount(double net, double ratePercent) {
    const double product = net * ratePercent / 100.0;
    return qz::core::RoundAmount(-2, product);
}

// --- Settlement marks ---------------------------------------------------------------

bool EntryAccountsLocked(const qz::db::Value& nrtrans) { return !nrtrans.IsNull() && nrtrans.AsInt() >= 0; }

// Differs from EntryAccountsLocked at zero: number 0 locks the accounts but leaves the amount
// editable, 5 locks both, and null or a negative number locks neither.
bool EntryAmountLocked(const qz::db::Value& nrtrans) { return !nrtrans.IsNull() && nrtrans.AsInt() > 0; }

Message SettlementLockWarning() {
    return {MessageKind::WarningOk, "Uwaga !",
            "Program blokuje możliwość zmiany zapisów z numerem transakcji > 0.\r\r"
            "Odłącz najpierw transakcję/rozliczenie w rozrachunkach"};
}

// --- Settlement-account side rule -----------------------------------------------------

SideRuleResult DebitSideRule(int group, const std::string& account, const std::string& r, const std::string& p) {
    // Example with r "200" and p "201": in a sale "201-5" becomes "200-", ready for the rest of
    // the symbol; in a purchase "200-5" is emptied, while "201-5" stays and only brings an
    // information message. Groups that are neither sales nor purchase pass unchanged.
    SideRuleResult out;
    out.account = account;
    if (!RuleApplies(account, r, p)) return out;
    if (IsSalesGroup(group)) {
        if (StartsWith(out.account, p)) {
            out.account = r + "-";
            out.changed = true;
            out.messages.push_back(
                {MessageKind::InformationOk, "Uwaga usunięto konto związane z ZAKUPAMI !", SalesText(r)});
        }
    } else if (IsPurchaseGroup(group)) {
        if (StartsWith(out.account, r)) {
            out.account.clear();
            out.changed = true;
            out.messages.push_back(
                {MessageKind::InformationOk, "Uwaga usunięto konto związane ze SPRZEDAŻĄ !", PurchaseText(p)});
        }
        // Looks at the account as the step above left it, so one just cleared cannot match here.
        if (StartsWith(out.account, p))
            out.messages.push_back(
                {MessageKind::InformationOk, "Zapis WN dotyczy rozliczenia transakcji ZAKUPU !", PurchaseText(p)});
    }
    return out;
}

SideRuleResult CreditSideRule(int group, const std::string& account, const std::string& r, const std::string& p) {
    // Mirrors DebitSideRule with the sides swapped: with r "200" and p "201", a sale empties
    // "201-5" and keeps "200-5" with a message, and a purchase turns "200-5" into "201-".
    SideRuleResult out;
    out.account = account;
    if (!RuleApplies(account, r, p)) return out;
    if (IsSalesGroup(group)) {
        if (StartsWith(out.account, p)) {
            out.account.clear();
            out.changed = true;
            out.messages.push_back({MessageKind::InformationOk, "Informacja",
                                    "Uwaga usunięto konto związane z ZAKUPAMI !\r\r" + SalesText(r)});
        }
        if (StartsWith(out.account, r))
            out.messages.push_back({MessageKind::InformationOk, "Informacja",
                                    "Zapis MA dotyczy rozliczenia transakcji SPRZEDAŻY !\r\r" + SalesText(r)});
    } else if (IsPurchaseGroup(group)) {
        if (StartsWith(out.account, r)) {
            out.account = p + "-";
            out.changed = true;
            out.messages.push_back({MessageKind::InformationOk, "Informacja",
                                    "Uwaga usunięto konto związane ze SPRZEDAŻĄ !\r\r" + PurchaseText(p)});
        }
    }
    return out;
}

// --- Typed account --------------------------------------------------------------------

TypedAccount CheckTypedAccount(std::string_view text, const std::function<bool(const std::string&)>& exists) {
    TypedAccount out;
    const std::string symbol = qz::core::RemoveSpaces(text);
    // Too short to judge yet: the default result goes back and exists is not asked. Three
    // characters also guarantee the three bytes indexed below.
    if (qz::os::CharCount(symbol) < 3) return out;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!(digit(symbol[0]) && digit(symbol[1]) && digit(symbol[2]))) {
        out.kind = TypedAccountKind::NotNumeric;
        return out;
    }
    out.symbol = symbol;
    // Without a lookup function the account counts as Missing.
    out.kind = exists && exists(symbol) ? TypedAccountKind::Found : TypedAccountKind::Missing;
    return out;
}

std::string AccountAfterChart(bool picked, const std::string& pickedSymbol, const std::string& before) {
    return picked ? pickedSymbol : before;
}

std::string AccountListFilterText(std::string_view textBeforeCaret) { return qz::core::RemoveSpaces(textBeforeCaret); }

bool AccountMatchesText(std::string_view symbol, std::string_view name, std::string_view text) {
    const std::string needle = qz::os::FoldCase(qz::core::RemoveSpaces(text));
    // An empty filter keeps every account in the list.
    if (needle.empty()) return true;
    return qz::os::FoldCase(symbol).find(needle) != std::string::npos ||
           qz::os::FoldCase(name).find(needle) != std::string::npos;
}

// --- Phrase list ------------------------------------------------------------------------

std::optional<double> ParseTypedAmount(std::string_view text) { return qz::os::ParseAmount(text); }

bool AmountCharacterAllowed(std::string_view ch) {
    // Takes one single-byte character at a time, so a multi-byte UTF-8 letter is refused. Order
    // and repetition are not checked here; "1,,2" passes key by key.
    if (ch.size() != 1) return false;
    const char c = ch[0];
    return (c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-' || c == ' ';
}

OtherTransactionFields OtherTransactionFieldsOf(int group, std::string_view t) {
    // Codes are compared exactly, case included, which is why "DPK" and "DPKa" are both listed.
    auto is = [&](std::initializer_list<std::string_view> types) {
        for (auto x : types)
            if (t == x) return true;
        return false;
    };
    if (is({"ZVP", "DPK", "DPKa", "WDT", "EXP", "SOOT", "SOOU"})) return {true, false};
    // The one type whose answer depends on the group: group 13 loses the second flag.
    if (t == "WTT") return {true, group != 13};
    if (is({"WNT", "IMP", "IMPa", "IMT", "DTUn"})) return {true, true};
    if (is({"SPIN", "ZWRK", "WNST", "WNPS"})) return {false, true};
    return {};
}

}  // namespace qz::documents
