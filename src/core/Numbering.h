#pragma once
// Document numbers and the numbering counters of a company year, one service for
// the main window's new-document commands, the clones and the imports.
//
// A document number (DOWOD) is 15 characters: the register group, "-", the
// settlement month, "-", then either the year's running number NRLP in five
// digits (yearly numbering, mode "0": 20-03-00127-ZAV) or a blank and the
// group's counter of the month in four digits (numbering per register and month,
// mode "1": 20-03- 0012-ZAV), and the group's four-character suffix.
//
// Counters of the working context: NextDocumentLp (NRLP, the yearly number),
// DocumentCount (NRLPDATA, the journal number), NextRegisterNumber (the group's
// counter of the month) and LastEntryId (the highest IDNOTY). The month counters
// live in NrRejMc.db of the year folder: one row per group, GrDow01..GrDow12.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/WorkingContext.h"

namespace qz::core {

// --- Register groups -------------------------------------------------------------------

struct RegisterGroup {
    int group;
    const char* command;  // the name of the main window's command
    const char* caption;  // the command's button caption
    const char* suffix;   // four characters
};
// The seventeen groups that have a new-document command, in menu order.
const std::vector<RegisterGroup>& RegisterGroups();
const RegisterGroup* FindRegisterGroup(int group);

// The five sales types that make an internal purchase document, and their
// internal group codes 90..94 while the purchase document is numbered.
inline constexpr int FirstInternalGroup = 90;
inline constexpr int LastInternalGroup = 94;
// 90..94 for "WNT", "WTT", "IMP", "IMPa", "DTUn"; 0 for any other type.
int InternalGroupCode(std::string_view salesType);
bool IsLinkedSalesType(std::string_view salesType);
// The suffix of a group: the table's for 10..80, "-WNT", "-WTT", "-IMP", "IMPa",
// "DTUn" for 90..94 (the last two without a dash), "" for any other group.
std::string GroupSuffix(int group);
// True for the suffixes of the internal purchase documents (characters 12-15).
bool IsInternalSuffix(std::string_view suffix);

// --- Numbers ------------------------------------------------------------------------

enum class NumberingMode { Yearly, PerRegisterMonth, Other };
NumberingMode NumberingModeOf(std::string_view modeText);

// group + "-" + month + "-" + counter padded with "0" to 5 (yearly) or
// "- " + counter padded to 4 (per register and month) + suffix. The counter is
// given as text (DialogText).
std::string BuildDocumentNumber(int group, std::string_view monthText, NumberingMode mode,
                                std::string_view counterText, std::string_view suffix);

// The month counts as new when the month's list holds no document, or only one
// in January (the opening balance).
bool IsNewMonth(int documentsInMonth, int currentMonth);
// The two questions of a new month.
std::string NewMonthSettingsText(const std::string& monthName);
std::string NewMonthQuestionText(const std::string& monthName, bool monthly);

// The booking date of a new document: the day of `documentDate` (today when it is
// empty), moved back to the month's last day when the month is shorter, in the
// settlement month of the year.
std::string NewDocumentDate(const std::string& documentDate, const std::string& todayIso, int year, int month);

// The number dialog's rules: the typed counter as the field shows it when the
// focus leaves it (padded with "0" to 4; "0000" gives the proposal again), the
// number rebuilt with that counter (characters 8-11 replaced), and the counter
// the dialog hands back on close (the typed one when it is not below the
// proposal, else the proposal minus one).
std::string NumberDialogCounterText(std::string_view typed, int proposal);
std::string NumberWithCounter(std::string_view number, std::string_view counter4);
int NumberDialogCounterOnClose(int typed, int proposal);

// --- Month counters (NrRejMc.db) ---------------------------------------------------------

inline constexpr int MonthCounterLimit = 9999;

// The counter of a group and month; a group without a row gets one with twelve
// zero counters (0 is returned). Throws qz::db::DbError when the table fails.
int ReadMonthCounter(const std::string& yearFolder, int group, int month);
// Stores `value` as the group's counter of the month when it is higher than the
// stored one (the counters only grow). A group without a row is left alone.
// Returns whether the counter was changed.
bool StoreMonthCounter(const std::string& yearFolder, int group, int month, int value);
// The highest counter of the numbers per register and month ("20-03- 0012-ZAV")
// of `group` and `month` that the register `registerFile` of the year folder
// stores; 0 for none or when the register is not there.
int HighestStoredMonthNumber(const std::string& yearFolder, const std::string& registerFile, int group, int month);
// The counter a new number of `group` and `month` is raised from: the stored
// month counter, or the highest number the register stores when the counter lags
// behind it (a stop between a document's save and its counter's), so that the
// number offered is never one already stored.
int MonthCounterInUse(const std::string& yearFolder, const std::string& registerFile, int group, int month);
// After the deletion of a number per register and month: the counter of the
// number's group and month is lowered by one when it equals the deleted counter
// (the last number of that month) and is above 0. The deleted counter is
// returned (nothing when the number has no four-digit counter); `lowered` tells
// whether the stored counter went down.
std::optional<int> GiveBackMonthCounter(const std::string& yearFolder, std::string_view dowod, bool* lowered = nullptr);

// --- The counters of the working context -------------------------------------------------

// The year folder of the working context: CompanyDataPath + "\" + CurrentYearText.
std::string CountersYearFolder(const WorkingContext& c);

// Sets DialogText to the proposed counter of DocumentGroupCode: NextDocumentLp
// (yearly), the group's month counter plus one (per register and month; at the
// limit 9999 the box "Przekroczona maksymalna wartość ..." and no raise). Other
// modes leave DialogText alone.
void ProposeNextDocumentNumber(WorkingContext& c);

// Raises DocumentCount and NextDocumentLp for a document about to be numbered.
void RaiseDocumentCounters(WorkingContext& c);
// A cancelled number: DocumentCount, NextDocumentLp and NextRegisterNumber go back by one.
void CancelDocumentCounters(WorkingContext& c);
// A number refused as a duplicate: the raised journal number DocumentCount is given
// back (no gap in NRLPDATA); NextDocumentLp stays raised so that the next attempt
// proposes the following number.
void GiveBackDuplicateCount(WorkingContext& c);
// The same on a journal counter held elsewhere (the warehouse program's).
void GiveBackDuplicateCount(int& documentCount);
// After a register row was deleted: DocumentCount goes down when the row was the
// journal's last (NRLPDATA = DocumentCount), and NextDocumentLp with it only when
// the row's NRLP was the highest (= NextDocumentLp).
void GiveBackDeletedCounters(WorkingContext& c, int nrlp, int nrlpdata);
// The same on counters held elsewhere (the warehouse program's); true when the
// row was the journal's last.
bool GiveBackDeletedCounters(int& documentCount, int& nextDocumentLp, int nrlp, int nrlpdata);

// The year's last document, as the working context (LastDocumentNumber,
// LastDocumentDate) and the year list (Ostdow, Ostdata) name it: a document
// takes that place only when its booking date is later than the last one's
// (dates compared as texts), so that the number and the date always name one
// document, the latest. True when it took the place. Every road that adds a
// document (the new document, a clone, an import), the document form that stores
// a later booking date and the year list's write go by it; a deleted document
// leaves the place as it is.
bool RaiseLastDocument(std::string& lastNumber, std::string& lastDate, const std::string& number,
                       const std::string& date);
bool RaiseLastDocument(WorkingContext& c, const std::string& number, const std::string& date);

// The highest IDNOTY of the journal table Notyqz.db of the year folder; nothing
// when the table cannot be read (the box "Problem podczas próby otwarcia zbioru : "
// has been shown).
std::optional<int> ReadLastEntryId(const std::string& yearFolder);

// The number of a new document of `group` in the settlement month, for callers
// that number without the dialog (clones, imports, the internal purchase
// document): raises DocumentCount and NextDocumentLp, proposes and builds the
// number with the group's suffix (or `suffix` when given). Sets DialogText and,
// per register and month, NextRegisterNumber, which the caller stores with
// StoreMonthCounter once the document is saved.
std::string TakeNextDocumentNumber(WorkingContext& c, int group, std::optional<std::string> suffix = std::nullopt);

}  // namespace qz::core
