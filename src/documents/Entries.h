#pragma once
// The rules of a document's journal entries as the document form applies them:
// the two-decimals check of typed amounts, the settlement-account side rule of
// the sales and purchase registers, the locks of entries taken into the
// settlements (NRTRANS), the check of a typed account before the chart of
// accounts is offered, and the phrase-list rule of entry descriptions.
//
// Plain functions: they return what to write and which messages to show; the
// form (and the tests) call them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/DocumentRules.h"
#include "platform/db/Value.h"
#include "shared/Phrases.h"

namespace qz::documents {

// --- Amounts ------------------------------------------------------------------------

// True when the amount equals itself rounded to grosze (12.34 yes; 12.345 and
// 12.3404 no). Amounts are compared as the two-decimal text they round to, so
// the binary neighbours of a two-decimal value count as that value.
bool HasAtMostTwoDecimals(double amount);
// The amount as the warnings show it: 15 characters with three decimals.
std::string ThreeDecimalsText(double amount);
// The warning of CheckTwoDecimals ("UWAGA BŁĄD!") for a refused amount.
Message TwoDecimalsWarning(double amount);
// The warning of the entry's amount field for a refused amount.
Message EntryAmountWarning(double amount);
// The warning for a typed amount of 10^13 zł or more after rounding to the grosz
// (no table holds it to the grosz), naming the field.
Message AmountBeyondLimitWarning(const std::string& field, double amount);
// True when a typed amount is below that limit once rounded to the grosz.
bool AmountWithinLimit(double amount);
// CheckTwoDecimals: true (HeaderRejected) and the warning shown when the amount is
// refused; false and nothing shown otherwise.
bool CheckTwoDecimals(double amount);
// The VAT of a net at a rate in percent, rounded to grosze half away from zero.
double ComputeVatAmount(double net, double ratePercent);
// An amount as typed ("1 000,50", "-12.3"); nothing for an empty text and for a
// text that is not a number (letters), which the amount fields refuse.
std::optional<double> ParseTypedAmount(std::string_view text);
// The amount fields' character rule: digits, "," and ".", "-" and blanks pass;
// letters and other characters are refused.
bool AmountCharacterAllowed(std::string_view ch);

// --- Other transactions of a sale ---------------------------------------------------

// Which of the net and VAT fields of the other-transactions panel a sales type
// shows when the document opens: net only for ZVP, DPK, DPKa, WDT, EXP, SOOT and
// SOOU; both for WNT, IMP, IMPa, IMT, DTUn and WTT (net only for WTT in group 13);
// VAT only for SPIN, ZWRK, WNST and WNPS; neither for any other type.
struct OtherTransactionFields {
    bool net = false, vat = false;
};
OtherTransactionFields OtherTransactionFieldsOf(int group, std::string_view salesType);

// --- Settlement marks ---------------------------------------------------------------

// An entry taken into the settlements (NRTRANS 0 or more) keeps its accounts.
bool EntryAccountsLocked(const qz::db::Value& nrtrans);
// A settlement transaction (NRTRANS above 0) also keeps its amount.
bool EntryAmountLocked(const qz::db::Value& nrtrans);
// The warning shown when a locked entry is entered.
Message SettlementLockWarning();

// --- Settlement-account side rule -----------------------------------------------------

struct SideRuleResult {
    std::string account;              // the side's account after the rule
    bool changed = false;             // the rule replaced or emptied it
    std::vector<Message> messages;    // in the order they are shown
};
// Leaving the debit account: in the sales groups (10-15, 70) a payables account
// becomes the receivables prefix and "-"; in the purchase groups (20-23, 25-27) a
// receivables account is emptied, and a payables debit gets a reminder. No rule
// when the account is empty or the two prefixes are equal.
SideRuleResult DebitSideRule(int group, const std::string& account, const std::string& receivables,
                             const std::string& payables);
// Leaving the credit account: in the sales groups a payables account is emptied and
// a receivables credit gets a reminder; in the purchase groups a receivables
// account becomes the payables prefix and "-".
SideRuleResult CreditSideRule(int group, const std::string& account, const std::string& receivables,
                              const std::string& payables);

// --- Typed account --------------------------------------------------------------------

enum class TypedAccountKind {
    TooShort,    // fewer than three characters: the side is emptied
    NotNumeric,  // the first three characters are not digits: the side is emptied
    Found,       // in the chart
    Missing,     // three digits but not in the chart: the chart of accounts is offered
};
struct TypedAccount {
    TypedAccountKind kind = TypedAccountKind::TooShort;
    std::string symbol;  // the text without blanks; empty for TooShort and NotNumeric
};
// The check of a typed account (`exists` looks the symbol up in the chart, letter
// case ignored).
TypedAccount CheckTypedAccount(std::string_view text, const std::function<bool(const std::string&)>& exists);
// The side's account after the chart of accounts was offered: the account picked
// there, or the side as it was before the operator typed when the chart was left
// without a pick.
std::string AccountAfterChart(bool picked, const std::string& pickedSymbol, const std::string& before);

// The text of an account field's look-up filter: the text before the caret without blanks.
std::string AccountListFilterText(std::string_view textBeforeCaret);
// The look-up filter of the account lists and the chart's search: the account's
// symbol or name contains the text, letter case ignored. The text is a plain value:
// quotes, "%", "_" and "*" in it match only themselves.
bool AccountMatchesText(std::string_view symbol, std::string_view name, std::string_view text);

// The phrase a description adds to the phrase list (shared with the other lists).
using qz::shared::PhraseForList;

}  // namespace qz::documents
