#pragma once
// The rules of the contractor register shared by both programs: the list's
// search, the forming of a new symbol, the refusals of a symbol change and of a
// deletion, the completion of a record on saving and the checks of the NIP, the
// EU VAT identifier and the settlement accounts. Plain functions of the values;
// the register window and the tests call them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

// --- Search -----------------------------------------------------------------------

// The search text of the list: the edit's text in front of the caret (in
// characters), blanks removed.
std::string ContractorSearchText(std::string_view text, int caret);
// The fields the search looks in.
inline constexpr const char* ContractorSearchFields[] = {"NAZWASKR", "NAZWA1",  "SYMBOLKL", "NIP",
                                                         "MIASTO",   "PRZELNAZ1", "PRZELNAZ2"};
// True when one of the search fields of the dataset's current record contains
// the text (letter case ignored). The text is a plain value: "%", "_", "*" and
// quotes in it match only themselves.
bool ContractorMatches(const qz::data::ClientDataSet& ds, std::string_view text);
// Puts the search on the dataset (an empty text removes the filter); the cursor
// goes to the first record in view. Returns the records in view.
int FilterContractors(qz::data::ClientDataSet& ds, const std::string& text);
// Removes the search filter from the dataset.
void ClearContractorSearch(qz::data::ClientDataSet& ds);

// The prompts of the search edit.
inline constexpr const char* SearchPrompt = "WPISZ  OPIS";
inline constexpr const char* SearchFilterPrompt = "USUŃ  FILTR";

// --- Symbols ------------------------------------------------------------------------

// A symbol as it may be stored: upper case, Polish letters folded, only "-",
// digits and A-Z kept.
std::string CleanContractorSymbol(std::string_view text);

// CheckNewSymbol: the cleaned symbol goes to `text`; a symbol shorter than five
// characters asks whether to complete it and then shows the input-line dialog.
// False when the symbol is to be abandoned.
bool CheckNewSymbol(std::string& text);

inline constexpr const char* DefaultContractor = "DOMYSLNY";

// A refusal: the message box's caption and text.
struct Refusal {
    std::string caption;
    std::string text;
};
// Why the symbol of a contractor may not change (nothing when it may): the
// default contractor, a last register entry less than five years before the
// year, or a settlement account of five or more characters.
std::optional<Refusal> SymbolChangeRefusal(const std::string& symbol, const std::string& ostdata,
                                           const std::string& kontodbio, const std::string& kontofirm,
                                           int currentYear);
// Why a contractor may not be deleted (nothing when it may): the default
// contractor, or a last register entry in the open year or later.
std::optional<Refusal> DeleteRefusal(const std::string& symbol, const std::string& ostdata,
                                     const std::string& currentYearText);

// --- Saving ---------------------------------------------------------------------------

// Completes the dataset's record (in edit state) as a save does: empty names and
// NIP from the symbol, GRUPA 0, an empty postal code "00-000", the contact and
// e-mail lines, the default description. Fields the layout lacks are skipped.
void CompleteContractorRecord(qz::data::ClientDataSet& ds, const std::string& symbol, const std::string& postOffice,
                              const std::string& description);

// The warning of a NIP left with a text (nothing when it passes or is not
// tested): the NIP of a contractor with EU fields, or equal to the symbol, is
// not tested; otherwise it needs exactly ten digits.
std::optional<std::string> NipWarning(const std::string& nip, const std::string& symbol, const std::string& kodde,
                                      const std::string& identyfik);
inline constexpr const char* NipWarningCaption = "Uwaga - błąd !";

// Leaving the EU country code or the identifier: the fields afterwards and
// whether the identifier's format is to be shown.
struct EuFields {
    std::string kodde;
    std::string identyfik;
    bool showFormat = false;
};
EuFields LeaveEuCode(const std::string& kodde, const std::string& identyfik);
EuFields LeaveEuIdentifier(const std::string& kodde, const std::string& identyfik);
// The text of the identifier-format box of a country code.
std::string EuVatIdFormatText(const std::string& code);

// A settlement account typed into a combo belongs to the group of the prefix
// (its first three characters); an empty text always passes.
bool AccountInGroup(const std::string& account, const std::string& group);
// The account of a contractor proposed by the add buttons: group + "-" + the
// symbol without blanks and dashes.
std::string ProposedContractorAccount(const std::string& group, const std::string& symbol);

// The first contractor with this NIP and town other than `self`, by symbol
// (nothing when none, and for an empty NIP). Walks a clone; the cursor stays.
std::optional<std::string> DuplicateNipOwner(const qz::data::ClientDataSet& ds, const std::string& nip,
                                             const std::string& miasto, const std::string& self);

}  // namespace qz::shared
