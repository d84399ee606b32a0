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

namespace qz::documents {

// --- Phrase list ----------------------------------------------------------------------

// The text with every blank removed.
std::string WithoutBlanks(std::string_view text);

// The phrase list of the year (Dopisz.db, field DOPISZ) in a client dataset
// ordered by DOPISZ; the typed text narrows it.
class PhraseList {
public:
    PhraseList();
    // Loads Dopisz.db of the year folder (an empty list when the table is missing).
    void Open(const std::string& yearFolder);
    qz::data::ClientDataSet& DataSet() { return ds_; }

    struct Outcome {
        bool filtered = false;  // a filter is in force
        bool show = false;      // place the grid under the editor and show it
        bool hide = false;      // hide the grid (nothing matches a text of 3 or more)
        int rows = 0;           // rows the filter leaves
    };
    // FilterPhraseList: the phrases that contain the typed text (blanks removed),
    // compared without regard to letter case. The typed text is a value to look for,
    // never part of a filter expression. The grid shows only for 3 or more characters.
    Outcome Filter(std::string_view typed);
    // The phrases visible now, in order.
    std::vector<std::string> Visible() const;

    // AddPhraseToList: nothing for an empty text; a text of more than 40 characters
    // is cut to 40 and one trailing blank is dropped; what is left, when not empty
    // and not ending in a blank, is added unless the list has it in any letter
    // case. True when it was added.
    bool Add(std::string_view text);
    // The words of a header description the close learns: separators blanked
    // out, every word of six or more characters.
    static std::vector<std::string> WordsToLearn(std::string_view headerText);
    // Writes the phrases added since Open into Dopisz.db of the year folder in one
    // transaction. False with the engine's text in `error` when it failed; the
    // phrases then stay pending.
    bool Save(const std::string& yearFolder, std::string& error);

private:
    qz::data::ClientDataSet ds_{"cdsSlowopisT"};
    std::vector<std::string> pending_;  // added since Open, not yet in the table
    std::string folded_;  // the typed text, case-folded
};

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
