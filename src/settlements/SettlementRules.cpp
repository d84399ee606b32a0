/*
 * Sorts journal entries by document group and account prefix into transactions, which open a
 * receivable or payable, and clearings, which pay one off. DecideTransaction and DecideClearing
 * both take the group from GroupOf and test accounts with BeginsWith, so an empty prefix switches
 * its side off. The matching and balance functions treat a difference below 0.001 as none. No
 * state is kept between calls: the register row, the entry count and the settings all come from
 * the caller.
 */
#include "settlements/SettlementRules.h"

#include <cmath>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"

namespace qz::settlements {

using qz::core::MessageLines;
using qz::core::RoundAmount;

bool BeginsWith(std::string_view symbol, std::string_view prefix) {
    return !prefix.empty() && symbol.substr(0, prefix.size()) == prefix;
}

bool InSettlementRange(std::string_view symbol, std::string_view prefix) {
    if (prefix.empty()) return false;
    // Narrower than BeginsWith: with prefix "200" both accept "200-15", but "2001" lies outside
    // this range, because '1' sorts after '-'. A lower-case letter after the dash sorts after 'Z'
    // and falls outside too.
    const std::string high = std::string(prefix) + "-ZZZZZZZZZZZZZZZZ";
    return symbol >= prefix && symbol <= std::string_view(high);
}

int GroupOf(std::string_view dowod) { return qz::core::RegisterGroupOf(dowod); }

bool IsSalesGroup(int g) { return (g >= 10 && g <= 14) || g == 70; }
bool IsPurchaseGroup(int g) { return (g >= 20 && g <= 23) || (g >= 25 && g <= 27); }

bool IsExcludedSalesType(std::string_view t) { return t == "SPIN" || t == "WNPS" || t == "WNST" || t == "ZWRK"; }

bool HasImportEnding(std::string_view dowod) {
    // A shorter number has no twelfth character, and substr throws when its start lies past the
    // end.
    if (dowod.size() < 12) return false;
    const std::string_view end = dowod.substr(11, 4);
    return end == "-WNT" || end == "-WTT" || end == "-IMP" || end == "IMPa" || end == "DTUn";
}

// Each return reached before qualifies is set means no transaction. Groups that no branch names,
// such as 24 or 30, end at the last return.
TransactionDecision DecideTransaction(const EntryFacts& e, const RegisterFacts* reg, const SettlementSettings& s,
                                      int sameSideEntries, std::optional<double> sourceOutsideNet) {
    TransactionDecision d;
    if (std::fabs(e.kwota) == 0) return d;  // an entry without an amount is never a transaction
    const int g = GroupOf(e.dowod);
    const bool vatPayer = s.vatPayer == "0";
    // A VAT payer's document amount stands for one receivable (payable) only; a
    // document with several gives each entry its own amount.
    const bool documentAmount = vatPayer && sameSideEntries <= 1;
    if (g == 0) {
        // Receivables are tried first, so an entry with receivables on konto1 and payables on
        // konto2 becomes one receivable and no payable.
        if (BeginsWith(e.konto1, s.receivables)) {
            d.account = e.konto1;
            d.debit = true;
        } else if (BeginsWith(e.konto2, s.payables)) {
            d.account = e.konto2;
            d.debit = false;
        } else {
            return d;
        }
        d.qualifies = true;
        d.amount = e.kwota;
        d.dueDate = e.data;
        return d;
    }
    if (IsSalesGroup(g)) {
        if (!BeginsWith(e.konto1, s.receivables) || !reg || IsExcludedSalesType(reg->salesType)) return d;
        d.qualifies = true;
        d.account = e.konto1;
        d.debit = true;
        d.needsRegister = true;
        d.dueDate = g == 70 ? e.data : reg->dueDate;
        // With net 100 and VAT 23 in the register and nothing outside, a single entry gets 123;
        // when the document has two such entries, each keeps its own kwota.
        d.amount = documentAmount
                       ? RoundAmount(-2, reg->outsideNet + reg->outsideVat + reg->netSum + reg->vatSum)
                       : e.kwota;
        return d;
    }
    if (IsPurchaseGroup(g)) {
        if (!BeginsWith(e.konto2, s.payables)) return d;
        d.qualifies = true;
        d.account = e.konto2;
        d.debit = false;
        d.dueDate = reg ? reg->dueDate : e.data;
        d.amount = e.kwota;
        if (!documentAmount) return d;
        // Set before reg is looked at, so it tells that the document amount was wanted, not that a
        // row was found.
        d.needsRegister = true;
        // Net 1000 and VAT 230 make 1230 on an ordinary number, but 1000 with an import ending and
        // full deduction. Below 100 the source document's net counts instead. When the value
        // needed is missing, the kwota set above stays.
        if (!HasImportEnding(e.dowod)) {
            if (reg) d.amount = RoundAmount(-2, reg->netSum + reg->vatSum);
        } else if (s.deductionRatio >= 100) {
            if (reg) d.amount = RoundAmount(-2, reg->netSum);
        } else if (sourceOutsideNet) {
            d.amount = RoundAmount(-2, *sourceOutsideNet);
        }
        return d;
    }
    return d;
}

// To be asked after DecideTransaction: a group 0 debit on receivables meets the conditions of
// both, and here it would come out as a clearing.
ClearingDecision DecideClearing(const EntryFacts& e, const SettlementSettings& s) {
    ClearingDecision d;
    const int g = GroupOf(e.dowod);
    if (g == 15 || g == 80) return d;
    const bool k1r = BeginsWith(e.konto1, s.receivables), k2r = BeginsWith(e.konto2, s.receivables);
    const bool k1p = BeginsWith(e.konto1, s.payables), k2p = BeginsWith(e.konto2, s.payables);
    if (IsSalesGroup(g) || IsPurchaseGroup(g)) {
        if (!k2r && !k1p) return d;
        d.isClearing = true;
        d.matchable = true;
        if (k2r) d.account = e.konto2, d.debit = false;
        else d.account = e.konto1, d.debit = true;
        return d;
    }
    d.isClearing = true;
    // The order decides for entries touching two settlement accounts: payables on konto1 with
    // receivables on konto2 give a credit on konto2.
    if (k2r) d.account = e.konto2, d.debit = false;
    else if (k1r) d.account = e.konto1, d.debit = true;
    else if (k1p) d.account = e.konto1, d.debit = true;
    else if (k2p) d.account = e.konto2, d.debit = false;
    else d.isClearing = false;
    return d;
}

bool SameDocumentMatch(double wn, double ma, const std::string& account, const EntryFacts& e) {
    if (account != e.konto1 && account != e.konto2) return false;
    return std::fabs(wn + ma - e.kwota) < 0.001;
}

TransactionBalance BalanceOf(long long nrtrans, double twn, double tma, double cwn, double cma) {
    TransactionBalance b;
    b.sumWn = cwn;
    b.sumMa = cma;
    // Debits and credits are totalled over the transaction and its clearings first: a receivable
    // of 123 with 100 paid goes in as 123 against 100.
    const auto sides = qz::core::SplitBalance(-2, twn + cwn, tma + cma);
    b.saldoWn = sides.wn < 0.001 ? 0 : sides.wn;
    b.saldoMa = sides.ma < 0.001 ? 0 : sides.ma;
    // Unlinked clearings carry number 0, so they never count as settled, even with a nil balance.
    b.settled = nrtrans > 0 && std::fabs(b.saldoWn) < 0.001 && std::fabs(b.saldoMa) < 0.001;
    return b;
}

std::string RefreshQuestionText(const SettlementSettings& s) {
    return MessageLines({"Wczytanie zapisów rozrachunkowych.", "", "Program zaktualizuje zapisy o nowe dane.", "",
                         "Jako TRANSAKCJE zapisy z grup 0,10 .. 14,70,20 .. 27 zgodnie z regułą:",
                         "Konto WN zgodne z : " + s.receivables + "  SPRZEDAŻ - grupy: 10,11,12,13,14,70",
                         "Konto MA zgodne z : " + s.payables + "  ZAKUPY   - grupy: 20,21,22,23,25,26,27", "",
                         "Jako ROZLICZENIE transakcji zapisy zgodnie z regułą: ",
                         "Konto MA zgodne z : " + s.receivables + "  - rozliczenie transakcji SPRZEDAŻY",
                         "Konto WN zgodne z : " + s.payables + "  - rozliczenie transakcji ZAKUPÓW", "",
                         "Rozliczeniom program nada numer \"0\" transakcji.",
                         "Zadaniem użytkownika jest powiązanie tych rozliczeń z transakcjami.", "",
                         "Sprawdź poprawność terminu płatności transakcji.",
                         "Dla transakcji, kliknij prawą myszką - Edytuj termin płatności.", "",
                         "Czy wykonać odświeżenie zapisów kont rozrachunkowych ?"});
}

std::string ConversionRefusedText(const std::string& dowod, const SettlementSettings& s) {
    return MessageLines({"Zamiana zapisu na transakcję niemożliwa z dowodu " + dowod, "",
                         "Transakcje dodają się automatycznie z dowodów gr.0,10 .. 14,20 ..27,70 ", "",
                         "Funkcja pozwala utworzyć transakcje z pozostałych grup ", "zgodnie z zasadą dla kont: ",
                         s.receivables + "  strona WN  transakcje SPRZEDAŻY",
                         s.payables + "  strona MA  transakcje ZAKUPÓW", "",
                         "Pozostałe zapisy traktowane są jako rozliczenia transakcji."});
}

bool ConversionQualifies(const std::string& konto, double wn, double ma, const SettlementSettings& s) {
    // The absolute value lets a negative amount, such as -50 on the debit side of receivables,
    // qualify too.
    return (BeginsWith(konto, s.receivables) && std::fabs(wn) >= 0.001) ||
           (BeginsWith(konto, s.payables) && std::fabs(ma) >= 0.001);
}

std::string MissingEntryText(const std::string& dowod) {
    return MessageLines({"Nie można zapisać zmian w bazie Notyqz.db", "Brak rekordu w zbiorze Notyqz.db dla dowodu: " + dowod,
                         "Dowód, po zmianie zapisów księgowych mógł zostać usunięty."});
}

}  // namespace qz::settlements
