#pragma once
// The formula import of the statements: every position's formula evaluated
// over the period's turnovers in memory, then all results stored in one
// transaction. A bracket error stops the run and stores nothing of it; an
// unknown code ends only its own position (the items before it count). The
// formula messages are shown through the message buffer as the positions are
// met; the closing message of a stopped run is the window's.
#include <string>
#include <vector>

#include "core/Formula.h"
#include "statements/BalancePositions.h"
#include "statements/BalanceTables.h"
#include "statements/IncomeTables.h"

namespace qz::statements {

// A formula error of one position, for its message.
struct PositionError {
    std::string label;  // the position as the message names it (WIERSZ or PSYMBP)
    qz::core::FormulaResult result;
};

// ---- Balance sheets --------------------------------------------------------------

struct BalanceImport {
    bool bracketError = false;
    int bracketRow = 0;              // the WIERSZ of the row that stopped the run
    BalanceAmounts yearEnd;          // the new year-end record, subtotals computed
    std::vector<PositionError> errors;
    bool stored = false;             // the record was written
};

// Evaluates the rows (in WIERSZ order) into a year-end record that starts at 0:
// a row with an empty formula is skipped; a row numbering a calculated or no
// position is evaluated and stores nothing; a later row of the same number wins.
BalanceImport EvaluateBalanceFormulas(Annex annex, const std::vector<BalanceFormulaRow>& rows,
                                      const qz::core::TurnoverLookup& turnovers);

// The whole import of the balance-sheet form: the turnovers of dateFrom..dateTo
// from the year's entries, the annex's formula rows, the evaluation with its
// messages and, unless a bracket error stopped it, the year-end record written
// in one transaction. The year-start record is never touched. Throws
// qz::db::DbError (nothing then written).
BalanceImport ImportBalanceFormulas(Annex annex, const std::string& yearFolder, const std::string& dateFrom,
                                    const std::string& dateTo);

// ---- Income statements -----------------------------------------------------------

struct SubgroupFormula {
    std::string symbol;   // PSYMBP
    std::string formula;  // PFORMULA
};
struct SubgroupAmount {
    std::string symbol;
    double amount = 0;
};
struct SubgroupImport {
    bool bracketError = false;
    std::string bracketSymbol;             // the PSYMBP of the line that stopped the run
    std::vector<SubgroupAmount> amounts;   // the new PKWOTA of each line that gets one, in symbol order
    std::vector<PositionError> errors;
    bool stored = false;
};

// Evaluates the lines (in symbol order). A line with an empty formula keeps its
// amount; so does a line whose first item cannot be read, and a formula without
// any bracketed item. The simplified statement clears every line with a
// formula first, so there such a line gets 0.
SubgroupImport EvaluateSubgroupFormulas(const std::vector<SubgroupFormula>& lines,
                                        const qz::core::TurnoverLookup& turnovers, bool simplified);

// The whole import of an income-statement window over its subgroup table:
// turnovers, lines in PSYMBP order, evaluation with its messages and, unless a
// bracket error stopped it, the new PKWOTA amounts in one transaction.
// Throws qz::db::DbError (nothing then written).
SubgroupImport ImportSubgroupFormulas(IncomeStatement statement, const std::string& yearFolder,
                                      const std::string& dateFrom, const std::string& dateTo);

}  // namespace qz::statements
