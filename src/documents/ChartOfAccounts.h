#pragma once
// The rules of the chart of accounts over the data module's account dataset
// (cdsKontaT): the search of the account list, the checks and the insertion of a
// new analytic account, the deletion rule, and the recomputation of the running
// balances from all of the year's entries.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::documents {

// --- Search -------------------------------------------------------------------------------

// Filters the list to the accounts whose symbol or name contains the text before
// the caret without its blanks (letter case ignored). The text is taken as a value,
// never as part of a filter expression. An empty text clears the search. Returns
// whether the search filter is active.
bool ApplyAccountSearch(qz::data::ClientDataSet& accounts, const std::string& textBeforeCaret);
// Removes the search filter (and any filter expression) of the account list.
void ClearAccountSearch(qz::data::ClientDataSet& accounts);

// --- New account ----------------------------------------------------------------------------

inline constexpr const char* NoAccountName = "< BRAK NAZWY >";

// The checks of the symbol composed in the new-account dialog: fewer than three
// characters adds nothing; a symbol the cleaning (Polish letters folded, only "-",
// digits and A-Z kept) changed is added only when the operator confirms the question;
// a symbol that does not begin with three digits is refused with a warning.
// Returns the symbol to add, or nothing.
std::optional<std::string> CheckNewAccountSymbol(const std::string& typed);

enum class NewAccountOutcome { Added, Existing };
// Removes the list's filters, orders the accounts by SYMBOL and stands on the
// symbol when it exists; otherwise appends and posts the account (balances 0, no
// last entry, type "00", mask 0).
NewAccountOutcome AddAnalyticAccount(qz::data::ClientDataSet& accounts, const std::string& symbol,
                                     const std::string& name);

// --- Entries of the year ---------------------------------------------------------------------

struct YearEntry {
    std::string dowod, data, konto1, konto2;
    double kwota = 0;
};
// Every entry of the year: the rows of the entries dataset when it is open (all of
// them, also the open document's unsaved ones, whatever its master link shows),
// else the rows of the year folder's journal table.
std::vector<YearEntry> YearEntries(qz::data::ClientDataSet* entries, const std::string& yearFolder);

// --- Deleting -------------------------------------------------------------------------------

struct DeleteCheck {
    bool allowed = false;
    bool usedByEntry = false;        // an entry of the year names the account
    std::string lastDowod, lastData; // named by the refusal
};
// An account may be deleted only when no entry of the year uses it on either side
// and its running totals are zero (the absolute totals summed below 0.001). The
// refusal names the latest entry using it, else the account's last entry.
DeleteCheck CheckAccountDeletion(const std::string& symbol, double stanwn, double stanma,
                                 const std::string& ostdow, const std::string& ostdata,
                                 const std::vector<YearEntry>& entries);
// The refusal text ("Informacja !").
std::string DeletionRefusedText(const DeleteCheck& check);
// The delete command on the current account: the question (Yes deletes and
// applies the dataset) or the refusal. True when the account was deleted.
bool DeleteCurrentAccount(qz::data::ClientDataSet& accounts, qz::data::ClientDataSet* entries,
                          const std::string& yearFolder);

// --- Balances -------------------------------------------------------------------------------

// Recomputes STANWN and STANMA of every account from all of the year's entries
// (each amount rounded to grosze), and OSTDATA/OSTDOW from the latest entry that
// names it; an account without entries gets zero totals. Only changed accounts are
// edited. Returns the number of accounts changed.
int RecomputeAccountBalances(qz::data::ClientDataSet& accounts, const std::vector<YearEntry>& entries);

}  // namespace qz::documents
