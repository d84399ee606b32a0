#pragma once
// The journal printouts of the main window: the month's journal (125, with the
// month's or the year's line numbers), the journal with its entries for a period
// (126, through the work tables NotyrejaMaster.db and NotyDetail.db of the company
// folder), one chosen journal (127), the list of posted documents (210), and the
// budget printout of the yearly plans (220/221). Every template lies over the
// shared header BaseNaglowek; the report variables come from the data module's
// value handler.
#include <string>

#include "platform/report/Template.h"

namespace qz::core {

inline constexpr const char* NoDataToPrint = "Brak danych do wydruku.";
inline constexpr const char* YearOnlyWarning = "Zakres dat może obejmować jedynie rok bieżący.";

// Names of the data sources the templates read.
inline constexpr const char* RegisterSource = "frxDBcdsNotyRejT";
inline constexpr const char* MasterSource = "frxDBNotyRejMasterT";
inline constexpr const char* DetailSource = "frxDBNotyDetailT";
inline constexpr const char* BudgetSource = "frxDBBudzetDetT";

// --- Journal period (126, 127) -------------------------------------------------

struct JournalPeriod {
    std::string start, end;
    bool startCorrected = false;  // DateFrom lay outside the year: January 1
    bool endCorrected = false;    // DateTo lay outside the year: the last day of the month
};
// The journal may cover only the fiscal year: a start outside it becomes
// January 1, an end outside it the last day of the current month; an empty date
// counts as another year.
JournalPeriod JournalPeriodRule(const std::string& yearText, int month, const std::string& dateFrom,
                                const std::string& dateTo);
// The rule on the working context: sets ReportMonthText, LastDayOfMonth, DateFrom,
// DateTo, DocumentDate and DocumentVatDate, with one warning per correction.
void ApplyJournalYearRule();

// --- Templates -------------------------------------------------------------------

// The shared page header and footer: "WDR : " NrWDR OPISWDR, "za okres  :  "
// MIESODDO, company name, address and town, "NIP : ", and " Druk : " with
// "Strona x z y" at the foot.
qz::report::ReportTemplate BaseNaglowek();
// frxReport125 (Lp counted in the printout) or frxReport125c (yearNumbers: NRLPDATA).
qz::report::ReportTemplate JournalTemplate125(bool yearNumbers);
// frxReport126a or frxReport126b (yearNumbers), documents with their entries.
qz::report::ReportTemplate JournalTemplate126(bool yearNumbers);
// frxReportBudz220 over the data module's MemBudzetDetailT.
qz::report::ReportTemplate BudgetTemplate220();

// --- Printouts (the dispatcher's codes) --------------------------------------------
// Each reads the open year of the data module and the working context; a report
// is shown through the report preview.
void PrintJournalOfMonth();        // 125
void PrintJournalWithEntries();    // 126
void PrintChosenJournal();         // 127
void PrintPostedDocumentList();    // 210
// The budget printout; the plan windows fill MemBudzetDetailT and set ReportCode,
// ReportTitle, DateFrom, DateTo and BudgetPercent first.
void PrintBudget();

// Builds the work tables of code 126 in the company folder from the year folder's
// register and entries for start..end (dates bound as values). Returns the number
// of documents written; -1 when a work table could not be created (the warning
// "Problem podczas próby utworzenia zbioru : " + the table's file name has been
// shown and nothing must be printed).
int BuildJournalWorkTables(const std::string& companyFolder, const std::string& yearFolder,
                           const std::string& start, const std::string& end);

}  // namespace qz::core
