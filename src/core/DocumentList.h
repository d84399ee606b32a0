#pragma once
// The rules of the month's document list of the main window, apart from the
// widget: the month and group filters of the register, the quick search, the
// colours of a row, the status line, the post/unpost toggle and the CSV export of
// the posted documents with their entries. The list widget (DocumentListPanel)
// calls these; tests call them directly on the data module's datasets.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"

namespace qz::core {

// --- Filters of the register ---------------------------------------------------------

// A text as a quoted filter pattern: in single quotes, a quote inside doubled.
std::string QuotedPattern(std::string_view text);
// "[DATAD] = '2019-03*'": the booking dates of one month of the year.
std::string MonthFilterText(std::string_view yearText, std::string_view monthText);
// The filter of the group combo: the group's numbers ("[DOWOD] = '20*'"), with the
// month of a month tab in front ("[DATAD] = '2019-05*' and [DOWOD] = '20*'");
// tabCaption "*" means the whole year.
std::string GroupFilterText(std::string_view yearText, std::string_view tabCaption, std::string_view group);

// The register filtered to the settlement month of the working context, the last
// row focused, journal order (NRLPDATA) and the controls enabled again.
void FilterDocumentsToMonth(qz::data::ClientDataSet& reg, const WorkingContext& c);

// Tabs of the month strip ("*", "01".."12") and items of the group combo.
extern const std::array<const char*, 13> MonthTabCaptions;
extern const std::array<const char*, 20> DocumentGroupItems;

// The month tab strip and the group combo with their handlers. The flag
// FilterControlsMuted of the working context stops the handlers while the
// program itself moves the controls (the panel's mirroring of MonthTab() and
// GroupItem(), a company's opening); the handlers never set it, so every tab or
// item the operator chooses, by key or by click, filters the list. The widget
// clears it when the operator enters or clicks them (ControlsEntered).
class DocumentListFilters {
public:
    int MonthTab() const { return monthTab_; }   // 0 "*", 1..12
    int GroupItem() const { return groupItem_; } // 0 all groups
    // The operator entered or clicked the strip or the combo.
    static void ControlsEntered(WorkingContext& c) { c.FilterControlsMuted = false; }
    // Change of the month tab / the group item; nothing happens while muted
    // (the position is taken all the same, as the control shows it).
    void MonthTabChanged(qz::data::ClientDataSet& reg, WorkingContext& c, int tab);
    void GroupItemChanged(qz::data::ClientDataSet& reg, WorkingContext& c, int item);
    // Both back to their first entries without filtering (the search box entered,
    // the renumbering done).
    void Reset() { monthTab_ = 0, groupItem_ = 0; }

private:
    int monthTab_ = 0;
    int groupItem_ = 0;
};

// --- Quick search ------------------------------------------------------------------------

// The search text: the input in front of the caret (in characters) with every
// blank removed, so "12 03" searches for "1203".
std::string SearchTextOf(std::string_view input, int caret);

// The search over the year's register: a row matches when one of "Dowód",
// "Data księgi", "Kontrahent", "Faktura/Nota" or "Tekst nagłówka" (DOWOD, DATAD,
// DSYMBOLKL, DFAKTZ, TEKST) contains the text, regardless of letter case.
class DocumentSearch {
public:
    DocumentSearch() = default;
    DocumentSearch(const qz::data::ClientDataSet& reg, std::string_view text);
    bool Empty() const { return needle_.empty(); }
    // The recNo-th visible record of the register (1-based), read without moving.
    bool Matches(const qz::data::ClientDataSet& reg, int recNo) const;
    // The register's current record (or the candidate record of its filter handler).
    bool MatchesCurrent(const qz::data::ClientDataSet& reg) const;

private:
    std::string needle_;  // folded
    bool ascii_ = true;
    std::array<int, 5> fields_{};
};

// --- Look of a row and the status line --------------------------------------------------

// A row whose KSIEGN is 0 is drawn in red (unposted); a null flag is not 0.
bool IsUnpostedRow(const qz::db::Value& ksiegn);
// The "Suma dowodu" cell is red when the sum is not empty and below 0.005.
bool IsSumRed(const qz::db::Value& sumad);

// The colour of a cell of the entry grid under the list: an account cell (KONTO1,
// KONTO2) on a receivables or payables account of an entry without a settlement
// transaction (NRTRANS none or -1) is blue; a CalcKwota below 0.005, empty too, is red.
enum class EntryCellColour { Normal, Blue, Red };
EntryCellColour EntryGridCellColour(std::string_view field, const qz::db::Value& nrtrans, const qz::db::Value& cell,
                                    std::string_view receivables, std::string_view payables);

// The five panels of the status bar for the register's current record.
// `shown` false: the list shows no row of the register (a search that finds
// none), so the line names no document.
std::array<std::string, 5> StatusLineTexts(const WorkingContext& c, const qz::data::ClientDataSet& reg,
                                           bool shown = true);
// The folder label; without the company's short name while the search box has the focus.
std::string FolderLabelText(const WorkingContext& c, bool searchFocused);

// --- Post/unpost toggle --------------------------------------------------------------------

enum class ToggleOutcome {
    Locked,     // PastPeriodLocked: refused for an operator other than the administrator
    NoDocument, // no row or a row without a number: nothing done
    Refused,    // KSIEG "-" or "?": the unposted document stays unposted
    Posted,     // KSIEGN became 1
    Unposted,   // KSIEGN became 0
};

inline constexpr const char* PastPeriodLockedText =
    "Dla operatorów bez uprawnień ADMINISTRATORA\rodksięgowanie dowodów dostępne jest tylko z 2 ostatnich miesięcy.";
inline constexpr const char* ToggleRefusedText =
    "Sprawdź dane dowodu, które mogą być nieprawidłowe.\r\r-Wczytaj odksięgowany dowód\r-Sprawdź czy suma dowodu jest "
    "równa stronie WN / MA \r-Sprawdź czy wypełnione są wszystkie wymagane pola \r-Prawidłowy dowód, program "
    "automatycznie zaksięguje po zapisaniu zmian.\r\rTylko dowody zaksięgowane brane są pod uwagę przy wydrukach.";
inline constexpr const char* CellRefusedText =
    "Sprawdź dane dowodu, które mogą być nieprawidłowe.\r\r-Wczytaj odksięgowany dowód\r-Sprawdź czy suma dowodu jest "
    "równa stronie WN / MA \r-Sprawdź czy wypełnione są wszystkie wymagane pola \r-Prawidłowy dowód program "
    "automatycznie zaksięguje po zapisaniu zmian\r\rTylko dowody zaksięgowane brane są pod uwagę przy wydrukach.";

// The toggle command (OdznaczBtnClick) on the register's current record: refusals
// are reported; a change is posted and the register applied to its table at once.
ToggleOutcome TogglePosted(qz::data::ClientDataSet& reg, WorkingContext& c);
// A click in the "K" cell: the same checks as the command, but the change is only
// posted to the dataset and reaches the table with the register's next apply.
ToggleOutcome ClickPostedCell(qz::data::ClientDataSet& reg, WorkingContext& c);
// Ctrl+Space: the toggle; then, when it is allowed (no past-period lock) and
// KSIEG is "?", the document is marked "+" and toggled again, so it is posted.
ToggleOutcome ForcePosted(qz::data::ClientDataSet& reg, WorkingContext& c);

// Applies the register's changes to its table; refused rows stay in the change
// log and are reported. True when everything was written.
bool ApplyRegister(qz::data::ClientDataSet& reg);

// --- CSV export of the posted documents ---------------------------------------------------

inline constexpr const char* CsvHeader =
    "Lp;Dowód;Data księgi;Mcrej.;Suma dowodu;Tekst nagłówka;Poz.;Konto WN;Konto MA;Kwota;Opis poz.dowodu;"
    "Kontrahent;Faktura;Data rej.VAT;NETTO;VAT;BRUTTO;";

// An amount as the shortest decimal text with a decimal comma ("1234,5", "100").
std::string CsvAmount(double value);
// The lines of the export (header first), walking the register in its order and
// under its filter; the entries dataset is its detail. Each unposted document
// is skipped with its "Niezaksięgowany dowód : " box. The register's position
// is kept.
std::vector<std::string> PostedDocumentsCsvLines(qz::data::ClientDataSet& reg, qz::data::ClientDataSet& entries);
// "RejNot-QZ-" + company symbol + ".csv" in the data root's "Dokumenty" folder.
std::string PostedDocumentsCsvPath(const WorkingContext& c);
// The whole command (PopEksportujdoExcelaCSVClick): writes the file (Windows-1250,
// CR LF), asks for the file to open and opens it. Does nothing while the year's
// data failed or the filtered register is empty. Returns true when the file was written.
bool ExportPostedDocumentsCsv(qz::data::ClientDataSet& reg, qz::data::ClientDataSet& entries, WorkingContext& c);

// A chosen file name with its base name upper-cased (the folder and the
// extension stay as chosen).
std::string UpperCaseBaseName(const std::string& path);

}  // namespace qz::core
