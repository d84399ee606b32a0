#pragma once
// The yearly income and expense plans: one row per planned account in the year
// folder's Bdoch.db (income, realised on the credit side) or Bwyd.db (expenses,
// realised on the debit side), the realisation of a period over the year's
// entries, the print rows and the storing of a printed realisation.
//
// The two plans differ only in the profile below; the window and these functions
// serve both.
#include <cstdint>
#include <string>
#include <vector>

namespace qz::data {
class ClientDataSet;
}

namespace qz::settlements {

struct BudgetProfile {
    bool income;                 // true: Bdoch.db, realised on the credit side
    const char* file;            // "Bdoch.db" / "Bwyd.db"
    const char* className;       // "TOBudzetDoch" / "TOBudzetWyd"
    const char* captionHead;     // window caption up to the date from
    const char* captionTo;       // between the two dates
    const char* nothingRealised; // message when the period realised nothing
    const char* reportTitle;
    int reportCode;              // 220 / 221
    const char* noRowsHead;      // "Brak danych do wydruku w okresie od "
    const char* editCaption;     // the buttons, whose captions differ between the twins
    const char* deleteCaption;
    const char* realiseCaption;
    const char* closeCaption;
};

const BudgetProfile& IncomePlan();
const BudgetProfile& ExpensePlan();
// The profile of DocumentGroupCode 1 (income) or 2 (expenses).
const BudgetProfile& PlanOfGroup(int group);

// The window caption for the period and the company caption.
std::string BudgetCaption(const BudgetProfile& p, const std::string& dateFrom, const std::string& dateTo,
                          const std::string& companyCaption);

// Creates the plan table in the year folder when it is missing, with its one seed
// row "100-" planned at 0. True when it was created. Throws qz::db::DbError.
bool EnsureBudgetTable(const std::string& yearFolder, const BudgetProfile& p);

struct BudgetLine {
    std::string symbol;
    double plan = 0;
    double real = 0;  // the realised side's turnover
    double wn = 0;    // debit turnover
    double ma = 0;    // credit turnover
    std::int64_t rowId = 0;  // the plan table's row the line stands for
};

struct BudgetRealisation {
    std::vector<BudgetLine> lines;  // the plan's rows by symbol
    double planTotal = 0;
    double realTotal = 0;
    double percent = 0;  // BudgetPercent: 0 when the plan total is about 0
};

// Sums the year's entries dated DateFrom..DateTo (every entry, posted or not) on
// the plan's accounts. An entry is read once: its credit account adds to that
// plan row's MA, its debit account to that row's WN, and the realised side (MA for
// income, WN for expenses) to the row's realisation and the realised total. A plan
// symbol matches only the entries on exactly that symbol. Throws qz::db::DbError.
BudgetRealisation RealiseBudget(const std::string& yearFolder, const BudgetProfile& p, const std::string& dateFrom,
                                const std::string& dateTo);

// Fills the print rows (SYMBOL, KWOTAPLAN, KWOTAREAL, NAZWA; PROCWYK is calculated)
// from the realisation; a symbol missing from the chart dataset gets "< BRAK NAZWY >".
// The rows' dataset is (re)created empty first.
void FillBudgetPrintRows(const BudgetRealisation& r, qz::data::ClientDataSet& chart,
                         qz::data::ClientDataSet& printRows);

// Writes each line's KWOTAREAL, WN and MA into its own table row, in one
// transaction: an account planned twice keeps its realisation on the first row,
// as the printout shows it, and 0 on the other. Throws qz::db::DbError (nothing written).
void StoreBudgetRealisation(const std::string& yearFolder, const BudgetProfile& p, const BudgetRealisation& r);

}  // namespace qz::settlements
