#pragma once
// The period and list tools of the main window, apart from the widgets: the
// switch of the settlement month, the report month text, the opening-balance
// month of the company panel with the fiscal year it implies, and the
// renumbering of the journal numbers (NRLPDATA).
#include <functional>
#include <string>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"

namespace qz::core {

// --- Settlement month ------------------------------------------------------------------

// The month combo's change (item 0..11 is month 1..12); acts only while
// DataEventsEnabled. Sets the month variables, recomputes PastPeriodLocked for an
// operator other than the administrator, filters the register to the month (the
// month tab strip and the group combo keep their positions) and focuses its last
// row. Returns the new window caption, or "" when nothing was done.
std::string SwitchSettlementMonth(WorkingContext& c, int itemIndex, qz::data::ClientDataSet* reg);

// ReportMonthText := CurrentMonth in two digits.
void SetReportMonthText(WorkingContext& c);

// --- Opening-balance month and fiscal year ---------------------------------------------------

struct FiscalYear {
    std::string startDate;  // FiscalYearStartDate
    int firstMonth = 1;     // FiscalYearFirstMonth
    bool calendar = true;   // FiscalYearIsCalendarYear
};
// The fiscal year an opening-balance date implies: January 1 of the year is a
// calendar year; any other date starts the fiscal year in that month one year back
// (2019-04-01 -> 2018-04-01, first month 4).
FiscalYear FiscalYearOf(const std::string& openingBalanceDate, int currentYear, const std::string& currentYearText);
// The same, written into the working context from OpeningBalanceDate.
void ApplyFiscalYear(WorkingContext& c);
// The new opening-balance date: the stored date's year, the combo's month, day 01.
std::string OpeningBalanceDateFor(const std::string& storedDataBO, const std::string& monthText);

inline constexpr const char* OpeningBalanceDocument = "00-00-00000-BO";

enum class OpeningBalanceOutcome { Unchanged, Cancelled, Changed };
// Leaving the opening-balance month combo (cxComboBox1Exit). storeDataBO puts the
// year's parameter row in edit with the new DataBO (saved with the company
// panel's data). On a change the register's filter is switched off and the
// opening-balance document, when there is one, gets the new DATAD and DATAR
// and becomes the year's last document when that date is the latest
// (RaiseLastDocument).
// The caller puts the combo back on the stored month when Cancelled.
OpeningBalanceOutcome ChangeOpeningBalanceMonth(WorkingContext& c, const std::string& storedDataBO,
                                                const std::string& monthText, qz::data::ClientDataSet& reg,
                                                const std::function<void(const std::string&)>& storeDataBO);

// --- Journal renumbering -----------------------------------------------------------------------

struct RenumberResult {
    bool renumbered = false;  // the operator confirmed and the rows were walked
    bool stored = false;      // and every apply of the new numbers was taken
    int changed = 0;          // rows whose NRLPDATA changed
    int applies = 0;          // applies of the register to its table
    int lastNumber = -1;      // the number given to the last row
};
// Rows changed between two applies of the register.
inline constexpr int RenumberApplyEvery = 21;

// RenumeracjaLpdziennikaClick on the register, without the widgets: the whole
// year in booking-date order (DATAD, then NRLP); with two documents or more and
// the operator's Yes, the n-th row (from 0) gets NRLPDATA n, so the opening
// balance of the first day gets 0; changed rows are applied every 21 rows and at
// the end, DocumentCount := the last number. Afterwards the register is back in
// journal order on its last row with its controls enabled; the caller then puts
// the month tab strip on "*" and the month combo on January. Does nothing while
// DataEngineFailed.
RenumberResult RenumberJournal(qz::data::ClientDataSet& reg, WorkingContext& c);

}  // namespace qz::core
