/*
 * Turns the formulas stored with the statement positions into amounts, for the balance sheets and
 * for the income statements. Both imports take the same path: collect the period's turnovers, read
 * the formulas, evaluate them in memory, show the messages, and only then write. The Evaluate
 * functions touch no table, so a run stopped by a bracket error leaves the stored amounts as they
 * were. The Import functions set `stored` last, after the write has succeeded.
 */
#include "statements/FormulaImport.h"

#include "core/PeriodTurnovers.h"
#include "platform/db/Table.h"

namespace qz::statements {

using qz::core::EvaluateFormula;
using qz::core::FormulaErrorKind;
using qz::core::FormulaResult;
using qz::db::Table;
using qz::db::Value;

namespace {

void Report(const std::vector<PositionError>& errors) {
    for (const PositionError& e : errors) qz::core::ReportFormulaError(e.result, e.label);
}

}  // namespace

BalanceImport EvaluateBalanceFormulas(Annex annex, const std::vector<BalanceFormulaRow>& rows,
                                      const qz::core::TurnoverLookup& turnovers) {
    BalanceImport r;
    r.yearEnd = ZeroAmounts(annex);
    for (const BalanceFormulaRow& row : rows) {
        if (row.formula.empty()) continue;
        FormulaResult f = EvaluateFormula(row.formula, turnovers);
        // Every error is recorded, but only a bracket error ends the loop; after another kind the
        // value reached so far is still stored below.
        if (f.error != FormulaErrorKind::None) r.errors.push_back({std::to_string(row.row), f});
        if (f.error == FormulaErrorKind::Bracket) {
            r.bracketError = true;
            r.bracketRow = row.row;
            break;
        }
        // The lookup gives null for a calculated row or an unknown number, so such a value is
        // dropped. The assignment replaces rather than adds, which is why a later row with the
        // same number wins.
        if (const BalancePosition* p = StoredPositionOfRow(annex, row.row)) r.yearEnd[p->field] = f.value;
    }
    // Must follow the loop, as the subtotals are built from the stored positions.
    ComputeSubtotals(annex, r.yearEnd);
    return r;
}

BalanceImport ImportBalanceFormulas(Annex annex, const std::string& yearFolder, const std::string& dateFrom,
                                    const std::string& dateTo) {
    const auto turnovers = qz::core::CollectPeriodTurnovers(yearFolder, dateFrom, dateTo);
    const auto rows = ReadFormulaRows(yearFolder, annex);
    BalanceImport r = EvaluateBalanceFormulas(annex, rows, qz::core::SumByPrefix(turnovers));
    // Comes before the bracket test so that the messages of a stopped run are shown too.
    Report(r.errors);
    if (r.bracketError) return r;
    WriteBalanceRecord(yearFolder, annex, BalanceRecord::YearEnd, r.yearEnd);
    r.stored = true;
    return r;
}

SubgroupImport EvaluateSubgroupFormulas(const std::vector<SubgroupFormula>& lines,
                                        const qz::core::TurnoverLookup& turnovers, bool simplified) {
    SubgroupImport r;
    for (const SubgroupFormula& line : lines) {
        if (line.formula.empty()) continue;
        FormulaResult f = EvaluateFormula(line.formula, turnovers);
        if (f.error != FormulaErrorKind::None) r.errors.push_back({line.symbol, f});
        if (f.error == FormulaErrorKind::Bracket) {
            r.bracketError = true;
            r.bracketSymbol = line.symbol;
            break;
        }
        // The amount is written after each item read; with none read it stays.
        if (simplified || !f.items.empty()) r.amounts.push_back({line.symbol, f.value});
    }
    return r;
}

SubgroupImport ImportSubgroupFormulas(IncomeStatement statement, const std::string& yearFolder,
                                      const std::string& dateFrom, const std::string& dateTo) {
    const auto turnovers = qz::core::CollectPeriodTurnovers(yearFolder, dateFrom, dateTo);
    const std::string file = Tables(statement).subgroupTable;
    std::vector<SubgroupFormula> lines;
    {
        const TableRows rows = ReadAllRows(yearFolder, file);  // primary index: PSYMBP order
        for (std::size_t i = 0; i < rows.size(); ++i)
            lines.push_back({rows[i].Text("PSYMBP"), rows[i].Text("PFORMULA")});
    }
    SubgroupImport r = EvaluateSubgroupFormulas(lines, qz::core::SumByPrefix(turnovers), Tables(statement).simplified);
    Report(r.errors);
    if (r.bracketError) return r;
    Table t;
    t.Open(yearFolder, file);
    t.StartTransaction();
    try {
        for (const SubgroupAmount& a : r.amounts) {
            // A symbol no longer in the table is passed over, and the remaining amounts are still
            // written.
            if (!t.FindKey({Value(a.symbol)})) continue;
            t.Edit();
            t.SetField("PKWOTA", Value(a.amount));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        // A failure between Edit and Post leaves the record in edit state, so that edit is
        // cancelled before the transaction is rolled back.
        if (t.GetState() != Table::State::Browse) t.Cancel();
        t.Rollback();
        throw;
    }
    r.stored = true;
    return r;
}

}  // namespace qz::statements
