#pragma once
// The document form's working tools around the header and the entry grid: the
// phrase list that proposes descriptions while the operator types, the sums panel
// with the debit and credit totals and their difference, the keys of the entry
// grid, and the rules of adding and deleting an entry.
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Value.h"
#include "shared/Phrases.h"

namespace qz::documents {

// --- Phrase list ----------------------------------------------------------------------

// The phrase list lives with the other components both programs use.
using qz::shared::PhraseList;
using qz::shared::WithoutBlanks;

// The words of a header description the document's close learns: separators
// blanked out, every word of six or more characters.
std::vector<std::string> WordsToLearn(std::string_view headerText);

// --- Sums panel -----------------------------------------------------------------------

struct SumEntry {
    std::string dowod, konto1, konto2;
    double kwota = 0;
};

struct DocumentSums {
    double debitTotal = 0, creditTotal = 0, documentSum = 0;
    int entryCount = 0;
    bool balanced = false;
    std::string panelWN, panelMA, panelSUM;  // FormatAmountGrouped + " "
    std::string caption;                     // "Suma DOWODU" or "Różnica Wn-Ma"
    bool debitRed = false, creditRed = false;  // negative totals
    bool sumRed = false;  // the register's gross and the document sum differ by more than 0.005
};

// RefreshDocumentSums over the entries of `documentNumber` (amounts as stored).
DocumentSums ComputeDocumentSums(const std::vector<SumEntry>& entries, const std::string& documentNumber,
                                 double sumBrutto);
// The entries of a dataset for the sums, walked through a clone (the cursor stays).
std::vector<SumEntry> SumEntriesOf(const qz::data::ClientDataSet& entries);

// --- Entry grid ---------------------------------------------------------------------

enum class GridKey { Enter, Insert, KeypadPlus, Delete, F1, Other };
struct KeyMods {
    bool shift = false, ctrl = false, alt = false;
    bool None() const { return !shift && !ctrl && !alt; }
};
enum class GridAction { None, FocusDebitAccount, Save, NewEntry, DeleteAndMoveDown, Help, AsTab };
// What a key does in the entry grid.
GridAction EntryGridKey(GridKey key, KeyMods mods, bool editMode, bool editingGroupEnabled);

// A new entry is appended only when the last entry has an account or there is none.
bool NewEntryNeeded(bool anyEntry, const std::string& lastKonto1, const std::string& lastKonto2);
// An entry may be deleted when NRTRANS is empty or -1; any other was handed to the settlements.
bool EntryDeletable(const qz::db::Value& nrtrans);
inline constexpr const char* kEntryInSettlements =
    "Nie można usunąć zapisu przeniesionego do rozrachunków.\r\r- Usuń zapis na tym koncie w rozrachunkach\r- "
    "Usuń zapis z dowodu - tylko dla transakcji= -1";
inline constexpr const char* kDeleteEntryQuestion =
    "Kasujesz rekord: \r\r- Po zapisaniu dowodu, sprawdź kolejne zapisy LP od nr 1.\r\r- Jeżeli LP zapisu NIE są "
    "uporządkowane, ponownie odksięguj i wczytaj\r  aby program zaktualizował liczbę porządkową.";

}  // namespace qz::documents
