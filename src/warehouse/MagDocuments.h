#pragma once
// The document commands of the warehouse main window, apart from the widgets:
// a new receipt (group 20, PZ) or issue (group 10, WZ) numbered in the
// accounting month, the edit command around the document form, deleting,
// booking and unbooking, renumbering the journal positions, and the filters of
// the document list (month, group and month tabs, the free-text search). They
// work on the data module's datasets and the warehouse working context.
#include <functional>
#include <string>

#include "core/ListTools.h"

namespace qz::warehouse {

// --- Hooks ---------------------------------------------------------------------
// The warehouse document form is shown through this hook (modally); until it is
// set the new and edit commands stay disabled in the main window.
using DocumentFormHook = std::function<void()>;
void SetDocumentFormHook(DocumentFormHook hook);
bool DocumentFormAvailable();
// The settings command offered when a new month starts under the default
// numbering (the main window sets it to its settings command).
void SetSettingsCommandHook(std::function<void()> hook);

// --- Numbers --------------------------------------------------------------------

// The suffix of a warehouse group: 10 "-SPI", 20 "-ZKP", else "".
std::string WarehouseGroupSuffix(int group);
// The captions of the two new-document commands.
inline constexpr const char* kNewIssueCaption = "&S   10- WZ - SPRZEDAŻ - ROZCHODY";
inline constexpr const char* kNewReceiptCaption = "&Z   20- PZ - ZAKUPY - PRZYCHODY";

// Copies the focused header into the working context (number, text, date,
// contractor, EditMode when unbooked, sums).
void ReadCurrentDocumentHeader();
// Puts the counter of the number into DialogText: NextDocumentLp (yearly) or the
// group's month counter plus one (per group and month; at 9999 a warning and
// no raise).
void ComputeDocumentCounter();
// Raises the counters, builds the number (through the number dialog TODowRR2M
// with monthly numbering), appends the header and its first line. Sets
// DocumentNumberAccepted.
void AskNewDocumentNumber();
// The new-document command of a group (10 or 20): the new-month questions,
// the number, then the document form. False when nothing was created.
bool StartNewDocument(int group);
// The edit command: the focused document in the document form, the layers
// rebuilt around it, the counters the form may have changed stored.
void EditDocument();

// --- Delete, book, renumber -------------------------------------------------------

// StockShort: the document's last line feeds a layer that issues took from.
enum class DeleteOutcome { Nothing, Booked, OpeningBalance, HasLines, StockShort, Declined, Deleted };
DeleteOutcome DeleteDocument();

enum class BookOutcome { Nothing, Refused, Booked, Unbooked };
// Books an unbooked document and unbooks a booked one; `applyNow` posts and
// applies the header at once (the command), otherwise only the dataset changes
// (a click in the "K" cell).
BookOutcome ToggleBooked(bool applyNow = true);

// Renumbers NRLPDATA from 0 in date order; the list is left on January.
qz::core::RenumberResult RenumberDocuments();

// --- The document list -------------------------------------------------------------

// The list back on the settlement month in its month view: the tabs and the
// search ended, the headers filtered to the accounting month in journal order,
// last row focused, and the view told (SetMonthViewHook). Every road that
// returns the list to the month takes this step.
void ShowCurrentMonthDocuments();
// Ends the tabs and the search without filtering and tells the view: the year's
// opening, which filters the month itself.
void EndDocumentSearchView();
// The view's part of the month view (the strip hidden, the box on its prompt,
// the folder label), run by ShowCurrentMonthDocuments and EndDocumentSearchView.
void SetMonthViewHook(std::function<void()> hook);
// The list shows the accounting month as ShowCurrentMonthDocuments leaves it.
bool DocumentListOnMonth();
// The tab filters: group tab "*", "10" or "20"; month tab "*" or "01".."12". A
// search in force stays applied over the tab's documents.
void FilterDocumentsByTabs(const std::string& groupTab, const std::string& monthTab);
bool DocumentTabsChosen();
// The free-text search: rows whose number, date, contractor, invoice or text
// contains `text` (blanks removed), among those the tabs let through (every
// month with both on "*"); empty removes the search.
void SearchDocuments(const std::string& text);
bool DocumentSearchActive();
// Removes the search (the tabs stay).
void ClearDocumentSearch();
// The search view's start: every document of the year, no tab, no search.
void ShowWholeYearDocuments();

}  // namespace qz::warehouse
