#pragma once
// The income statements' tables in the company's year folder: for each of the
// five standalone statements and the six e-report statements (annex and
// variant) a group table (GSYMB, GNAZWA, GOPIS, GKWOTA, GKWOTABO, GOBLICZ) and a
// subgroup table (PSYMBP, PSYMBG, PSYMBPBO, PNAZWA, PFORMULA, the two amounts,
// Przymskie); their creation from last year's tables or the shipped templates
// (current amounts 0, last year's current amounts as the previous year) and the
// carry of last year's amounts into the previous-year column by symbol.
#include <string>

#include "platform/db/TableDef.h"
#include "statements/Annex.h"
#include "statements/StatementTables.h"

namespace qz::statements {

enum class IncomeStatement {
    // Standalone statements (report codes 200, 201, 209, 212, 213).
    Calculation,    // TOrzisKdr201d
    Comparative,    // TOrzisPdr201
    Simplified,     // TOrachwyn201c
    MicroBusiness,  // TOrzisMDG
    NonProfit,      // TOrzisOND
    // E-report statements (TOrzisZ1P), one per annex and variant.
    OtherCalculation,
    OtherComparative,
    MicroReport,
    SmallCalculation,
    SmallComparative,
    NonProfitReport,
};

inline constexpr IncomeStatement kIncomeStatements[] = {
    IncomeStatement::Calculation,      IncomeStatement::Comparative,      IncomeStatement::Simplified,
    IncomeStatement::MicroBusiness,    IncomeStatement::NonProfit,        IncomeStatement::OtherCalculation,
    IncomeStatement::OtherComparative, IncomeStatement::MicroReport,      IncomeStatement::SmallCalculation,
    IncomeStatement::SmallComparative, IncomeStatement::NonProfitReport};

struct IncomeStatementTables {
    const char* formClass;      // "TOrzisKdr201d", "TOrzisZ1P"
    const char* groupTable;     // "RZiS_K_Gr.db"
    const char* subgroupTable;  // "RZiS_K_Podgr.db"
    int groupSymbolWidth;       // GSYMB and PSYMBG
    int lineSymbolWidth;        // PSYMBP and PSYMBPBO
    int groupNameWidth;         // GNAZWA
    int lineNameWidth;          // PNAZWA
    bool eReport;               // an e-report statement (hand-over record, carry question only with last year's table)
    bool simplified;            // the import clears a formula position before its items
    const char* recordTable;    // e-report: the annex's income-statement record ("" otherwise)
    const char* recordDataSet;  // e-report: its data-module name ("RZiS_Inne_Z1_KT")
};
const IncomeStatementTables& Tables(IncomeStatement statement);
bool IsEReport(IncomeStatement statement);
// The e-report statement of an annex: annexes 1 and 5 by their introduction
// record's RZiS_v (0 comparative, any other value calculation); 4 and 6 have one.
IncomeStatement EReportStatement(Annex annex, int variant);

qz::db::TableDef GroupTableLayout(IncomeStatement statement);
qz::db::TableDef SubgroupTableLayout(IncomeStatement statement);

// Creates the table when missing, seeded from last year's table of the name or
// the template: structure, names and formulas copied, the current amount 0 and
// the source's current amount as the previous year's.
TableReady EnsureGroupTable(IncomeStatement statement, const StatementFolders& folders);
TableReady EnsureSubgroupTable(IncomeStatement statement, const StatementFolders& folders);

// Last year's (or the template's) current amounts into this year's previous-year
// column, by symbol: symbols found only in one year are skipped. One
// transaction; returns the rows changed. Throws qz::db::DbError.
int CarryGroupAmounts(IncomeStatement statement, const StatementFolders& folders);
int CarrySubgroupAmounts(IncomeStatement statement, const StatementFolders& folders);

inline constexpr const char* SubgroupCarryCaption = "Uwaga !";
std::string SubgroupCarryText(IncomeStatement statement);

struct StatementTablesState {
    TableReady groups = TableReady::Failed;
    TableReady subgroups = TableReady::Failed;
    TableReady record = TableReady::Existed;  // e-report statements: the hand-over record
    bool subgroupsCarried = false;
    bool Ready() const { return Usable(groups) && Usable(subgroups) && Usable(record); }
};

// The opening of a statement window: the group table made when missing and its
// previous-year amounts carried (every time, silently); the subgroup table made
// when missing and, after the Yes of the carry question, its previous-year
// amounts carried (an e-report statement asks only when last year holds the
// table); an e-report statement's income-statement record made when missing.
StatementTablesState PrepareStatementTables(IncomeStatement statement, const StatementFolders& folders);

}  // namespace qz::statements
