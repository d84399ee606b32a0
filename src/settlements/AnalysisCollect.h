#pragma once
// The account analysis's data side: the period rules of its window, the
// collection of the period's posted entries into entry sides with their class,
// the summary sums, and the check of the day-book total against the sides.
// Plain functions over the working context and the year folders; the window
// TOAnalitH and the runs without a window call them.
#include <functional>
#include <string>
#include <vector>

#include "core/ExactSum.h"
#include "core/WorkingContext.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::settlements {

// The analysis modes (the ReportCode that opens the window).
enum AnalysisMode : int {
    AnalyticalLedger = 150,
    SyntheticStatement = 152,
    TrialBalance = 154,
    OpeningBalanceList = 158,
    MonthlyTurnovers = 252,
    CumulativeTurnovers = 253,
};

inline constexpr const char* FullRangeFrom = "000-";
inline constexpr const char* FullRangeTo = "999-ZZZZZZZZZZ";
inline constexpr const char* OpeningBalanceDocument = "00-00-00000-BO";

// The period rules of the window's creation: moves DateFrom/DateTo of the context
// into the fiscal year (modes 150, 152, 154, 252, 253, with their warnings), or
// sets both to the opening-balance date (mode 158).
void ApplyPeriodRules(int mode, qz::core::WorkingContext& c);

// One side of an entry: the debit side (account KONTO1) or the credit side
// (account KONTO2), classed "0" opening balance, "1" before the period, "2" within.
struct EntrySide {
    std::string account;
    std::string counterAccount;
    std::string document;
    std::string documentDate;
    std::string description;
    std::string invoice;  // the document's DFAKTZ
    std::string name;     // the account's name (mode 158 only)
    double debit = 0;
    double credit = 0;
    char cls = '2';
    int lp = 0;
    std::string entryDate;  // the entry's DATA (the sort key of mode 158)
};

// The print memory's sort key: account, "_", class, "_", document date, "_",
// LP right-aligned in four characters (mode 158: account, "_", class, "_", DATA).
std::string SortKey(const EntrySide& s, int mode);
// Orders the sides by their sort key (ordinal comparison), keeping the order of
// equal keys.
void SortSides(std::vector<EntrySide>& sides, int mode);

// The stored sums of the summary record, each kept exactly (ExactSum).
struct SummarySums {
    using Sum = qz::core::ExactSum;
    Sum boWn, boMa;          // class "0"
    Sum poczWn, poczMa;      // class "1"
    Sum mcWn, mcMa;          // class "2"
    Sum p4Wn, p4Ma;          // accounts 4.. below "470"
    Sum p490Wn, p490Ma;      // accounts 490..
    Sum p5Wn, p5Ma;          // accounts 5..
    double post = 0;
};
// The group sums a side adds to (whatever the account range): 469-99 counts to
// P4, 470 does not, 4901 counts to P490.
void AddToGroupSums(SummarySums& s, const std::string& account, double debit, double credit);

// The computed columns C01..C16 (each pair one balance on one side, rounded to
// grosze), plus the year and cumulative sums.
struct SummaryColumns {
    double c[17] = {};  // c[1]..c[16]
    double rokWn = 0, rokMa = 0, narWn = 0, narMa = 0;
};
SummaryColumns ComputeSummaryColumns(const SummarySums& s);

// The class sums of one account (index 0, 1, 2 by class), for the modes that do
// not print single entries.
struct AccountTotals {
    std::string account;
    qz::core::ExactSum debit[3];
    qz::core::ExactSum credit[3];
    std::string lastDocument;  // the last document read on the account
};
// Orders the accounts as their print-memory keys sort (the account followed by
// "_", ordinal): sub-accounts such as 200-01-01 come before 200-01.
void SortTotals(std::vector<AccountTotals>& totals);

struct Collection {
    // Mode 150 and 158: the print memory, sorted by its key.
    std::vector<EntrySide> sides;
    // Other modes: the class sums of each account in the range, sorted likewise.
    std::vector<AccountTotals> totals;
    SummarySums sums;
    // The day book (each document's SUMAD once) and the two sides, kept exactly so
    // that consistent books compare equal at any size.
    qz::core::ExactSum dayBookTotal;
    qz::core::ExactSum debitTotal;
    qz::core::ExactSum creditTotal;
    // The last pass (its folder and dates), which the day-book check reads again.
    std::string lastFolder, lastFrom, lastTo;
};

struct CollectRequest {
    int mode = TrialBalance;
    std::string accountFrom = FullRangeFrom, accountTo = FullRangeTo;
    std::string savedFrom, savedTo;  // the window's saved period
    // Called every 100 entries read (every 10 in mode 158); `total` is 0 when unknown.
    std::function<void(int done, int total)> progress;
    // The datasets the run stores its figures with (the chart, in the modes that
    // store it). Their unit takes in the changes that wait with them, so the
    // current year's register and entries are read as that unit leaves them.
    std::vector<qz::data::ClientDataSet*> storedWith;
};

// Collects the period's entries (modes 150, 152, 154, 252, 253): the previous
// year's pass when the fiscal year began in the previous calendar year and the
// working month lies before its first month, then the current year's pass. The
// context's DateFrom/DateTo are changed by the passes (the caller restores the
// saved period). Messages as the window shows them.
Collection CollectEntries(const CollectRequest& r, qz::core::WorkingContext& c);
// Mode 158: the entries of the opening-balance document, names looked up by
// `nameOf` (empty when the chart has no such account).
Collection CollectOpeningBalance(const CollectRequest& r, qz::core::WorkingContext& c,
                                 const std::function<bool(const std::string&, std::string&)>& nameOf);

// The day-book check after a full-range collection: the totals compared with a
// tolerance of 0.009, then on the operator's Yes every document of the working
// month checked on its own. Only reports.
void CheckDayBook(const Collection& col, qz::core::WorkingContext& c);

// The two error boxes of an entry whose document header is missing (the analysis
// and the cash report show them for an entry of more than 0.005).
void ReportEntryWithoutHeader(const std::string& document);

// The year folder of a year of the company.
std::string YearFolderOf(const qz::core::WorkingContext& c, int year);

}  // namespace qz::settlements
