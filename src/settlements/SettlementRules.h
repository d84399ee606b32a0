#pragma once
// The rules of the settlements as plain functions: which journal entry becomes a
// transaction (and of what amount and due date), which becomes a clearing and on
// which side, the same-document match, the balance of a transaction, and the
// texts the settlements show. The derivation and the editor (SettlementBook.h)
// call these; the tests call them with tables of cases.
#include <optional>
#include <string>
#include <string_view>

namespace qz::settlements {

// A symbol begins with a prefix when the prefix stands at its first character
// (an empty prefix matches nothing).
bool BeginsWith(std::string_view symbol, std::string_view prefix);
// An account the settlements take part in: its symbol lies, as text, between the
// prefix and the prefix followed by "-ZZZZZZZZZZZZZZZZ", for either prefix.
bool InSettlementRange(std::string_view symbol, std::string_view prefix);

// What the rules need of the year.
struct SettlementSettings {
    std::string receivables = "200";  // ReceivablesAccount
    std::string payables = "201";     // PayablesAccount
    std::string vatPayer = "0";       // CompanyVatPayer: "0" is a VAT payer
    double deductionRatio = 100;      // VatDeductionRatio
};

// One journal entry as the rules see it.
struct EntryFacts {
    std::string dowod;
    std::string data;  // DATA, "yyyy-mm-dd"
    std::string konto1, konto2;
    double kwota = 0;
};

// The document's register row, when there is one.
struct RegisterFacts {
    std::string salesType;  // DSTRANSPOZ
    std::string dueDate;    // DATAZ
    double netSum = 0;      // D1NETTO22 + 07 + 05 + 03 + 00 + ZW
    double vatSum = 0;      // D1VAT22 + 07 + 05 + 03
    double outsideNet = 0;  // DSPOZOSN
    double outsideVat = 0;  // DSPOZOSV
};

// The register group of a document number: its first two characters as a number.
int GroupOf(std::string_view dowod);
bool IsSalesGroup(int group);     // 10 to 14 and 70
bool IsPurchaseGroup(int group);  // 20 to 23 and 25 to 27
// The sales kinds whose receivable is no transaction: "SPIN", "WNPS", "WNST", "ZWRK".
bool IsExcludedSalesType(std::string_view salesType);
// Characters 12 to 15 of the number are "-WNT", "-WTT", "-IMP", "IMPa" or "DTUn".
bool HasImportEnding(std::string_view dowod);

struct TransactionDecision {
    bool qualifies = false;
    std::string account;
    bool debit = true;  // debit side (receivables) or credit side (payables)
    double amount = 0;
    std::string dueDate;
    bool needsRegister = false;  // the amount or the due date came from the register row
};

// Whether an entry becomes a transaction, with its account, side, amount and due
// date. `reg` is the document's register row (nullptr when not found);
// `sameSideEntries` the number of the document's entries with an amount on that
// side of a settlement account (debit receivables in sales groups, credit payables
// in purchase groups): a VAT payer's document amount is taken only when it is 1;
// `sourceOutsideNet` is DSPOZOSN of the source document named in the internal-
// document list (import endings with a deduction ratio below 100), when found.
TransactionDecision DecideTransaction(const EntryFacts& e, const RegisterFacts* reg, const SettlementSettings& s,
                                      int sameSideEntries, std::optional<double> sourceOutsideNet);

struct ClearingDecision {
    bool isClearing = false;
    bool matchable = false;  // sales and purchase groups: may be linked by the same-document match
    std::string account;
    bool debit = false;
};
// Whether an entry not placed yet becomes a clearing (groups 15 and 80 never).
ClearingDecision DecideClearing(const EntryFacts& e, const SettlementSettings& s);

// The same-document match: the transaction is on one of the entry's accounts and
// its amount equals the entry's within 0.001 (exclusive).
bool SameDocumentMatch(double transactionWn, double transactionMa, const std::string& transactionAccount,
                       const EntryFacts& e);

// The balance of a transaction and its clearings, rounded to grosze on its own side.
struct TransactionBalance {
    double sumWn = 0, sumMa = 0;    // the clearings alone
    double saldoWn = 0, saldoMa = 0;
    bool settled = false;           // a transaction (number above 0) with both balances under 0.001
};
TransactionBalance BalanceOf(long long nrtrans, double transactionWn, double transactionMa, double clearingsWn,
                             double clearingsMa);

// The derivation's question (Yes/No, information icon, caption "Uwaga !").
std::string RefreshQuestionText(const SettlementSettings& s);
// The refusal of a conversion on the wrong side (caption ConversionRefusedCaption).
std::string ConversionRefusedText(const std::string& dowod, const SettlementSettings& s);
inline constexpr const char* ConversionRefusedCaption = "Uwaga błędna strona zapisu konta !";
// Whether an unlinked clearing may become a transaction: a debit on receivables or
// a credit on payables.
bool ConversionQualifies(const std::string& konto, double kwotaWn, double kwotaMa, const SettlementSettings& s);

// The texts of a journal entry that cannot be found, with the caption "Uwaga 1".."Uwaga 4".
std::string MissingEntryText(const std::string& dowod);

}  // namespace qz::settlements
