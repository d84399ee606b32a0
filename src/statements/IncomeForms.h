#pragma once
// What the income-statement windows show and print, per statement: the window
// caption, the print menu and its report codes, the printouts' titles and
// headings, and the statement's fixed structure (groups with the statutory
// lines under them). One window class is driven by these descriptions.
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Report.h"
#include "statements/IncomeTables.h"

namespace qz::statements {

struct StructureNode {
    std::string text;                 // "A  PRZYCHODY NETTO ..." or "A01  Przychody ..."
    std::vector<StructureNode> children;
};

struct IncomePrintItem {
    std::string caption;  // "&1   RACHUNEK ZYSKÓW I STRAT (wariant kalkulacyjny)"
    int code = 0;         // ReportCode
    bool plan = false;
};

struct IncomeFormProfile {
    IncomeStatement statement = IncomeStatement::Calculation;
    std::string formClass;       // "TOrzisKdr201d"
    std::string captionPrefix;   // text before DateFrom
    std::string toText;          // between the dates
    std::string forText;         // before the company
    std::vector<IncomePrintItem> printMenu;
    // Statement printout.
    std::string title;           // "Rachunek zysków i strat - wariant kalkulacyjny"
    std::string subtitle;        // a second title line ("" none); e-report: OpisDodatkowy, with <b> tags
    std::string amountHeading;   // "Kwoty za rok"
    std::string previousHeading; // "Poprzedni"
    std::string currentHeading;  // "Obrotowy"
    bool shortSignatures = false;  // "( Data sporządzenia )" / "( Podpis )"
    // Plan printout.
    std::string planNumber;      // "202"
    std::string planTitle;
    bool planSymbols = false;    // the plan shows PSYMBP (else Przymskie)
    bool planFooter = true;
    std::vector<StructureNode> structure;  // empty: the window has no structure view
};

// The five standalone statements by report code (200, 201, 209, 212, 213);
// false for another code.
bool StatementOfReportCode(int reportCode, IncomeStatement& statement);
const IncomeFormProfile& FormProfile(IncomeStatement statement);

// The window caption for the period and company.
std::string FormCaption(const IncomeFormProfile& profile, const std::string& dateFrom, const std::string& dateTo,
                        const std::string& company);

// The statement (plan = false) or plan printout over the year folder's tables,
// groups as master records with their lines as details, with the report
// values of the working context. `reportCode` is the menu's code, for the
// period value. Throws qz::db::DbError.
struct IncomePrintout {
    qz::report::TableDataSource groups, lines;
    qz::report::Report report;
};
std::unique_ptr<IncomePrintout> IncomeReport(const IncomeFormProfile& profile, const std::string& yearFolder,
                                             bool plan, int reportCode);

}  // namespace qz::statements
