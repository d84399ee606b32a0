#pragma once
// The balance-sheet tables of an annex in the company's year folder: the
// formula table (one row per position: SYMB, WIERSZ, OPIS, FORMULA), the
// year-end and the year-start record (one amount per stored position) and the
// introduction record; their preparation when the balance-sheet form opens and
// the carry of last year's year-end amounts into this year's year-start record.
#include <string>
#include <vector>

#include "statements/Annex.h"
#include "statements/BalancePositions.h"
#include "statements/StatementTables.h"

namespace qz::statements {

enum class BalanceRecord { YearEnd, YearStart };

qz::db::TableDef FormulaTableLayout(Annex annex);
// The year-end and year-start tables: ID, then the stored positions (annex 5's
// year-end table ends with Pasywa_B_IV before Pasywa_B_III_C).
qz::db::TableDef BalanceRecordLayout(Annex annex, BalanceRecord which);
std::string BalanceTableName(Annex annex, BalanceRecord which);

// Reads the record (its first row) with the subtotals computed; a table without
// a record gives all 0. Throws qz::db::DbError.
BalanceAmounts ReadBalanceRecord(const std::string& yearFolder, Annex annex, BalanceRecord which);
// Writes every stored field of the record (a missing one as 0) in one transaction.
void WriteBalanceRecord(const std::string& yearFolder, Annex annex, BalanceRecord which, const BalanceAmounts& amounts);

struct BalanceFormulaRow {
    std::string symbol;   // SYMB
    int row = 0;          // WIERSZ
    std::string caption;  // OPIS
    std::string formula;  // FORMULA
};
// The formula rows in WIERSZ order (rows of one number in table order).
std::vector<BalanceFormulaRow> ReadFormulaRows(const std::string& yearFolder, Annex annex);
// The rows a shipped template holds: one per position with a row number.
std::vector<BalanceFormulaRow> TemplateFormulaRows(Annex annex);

// The carry question of the year-end record.
inline constexpr const char* YearStartCarryCaption = "Uwaga !";
std::string YearStartCarryText(const std::string& lastYearText, const std::string& yearText);

// Copies every stored field of last year's year-end record (an empty field or a
// missing record giving 0) into this year's year-start record. Throws qz::db::DbError.
void CarryYearEndIntoYearStart(Annex annex, const StatementFolders& folders);

struct BalanceTablesState {
    TableReady formulas = TableReady::Failed;
    TableReady yearStart = TableReady::Failed;
    TableReady yearEnd = TableReady::Failed;
    TableReady introduction = TableReady::Failed;
    bool carried = false;  // the year-start record was overwritten from last year
    bool Ready() const {
        return Usable(formulas) && Usable(yearStart) && Usable(yearEnd) && Usable(introduction);
    }
};

// Makes sure the four tables exist in the year folder: the formula table seeded
// from last year's or the template's rows, the year-start and year-end tables
// empty, the introduction table with its record (carried on request or the
// defaults); then, when last year holds the year-end table, asks whether to
// carry its amounts into the year-start record (every time). Messages go
// through the message port.
BalanceTablesState PrepareBalanceTables(Annex annex, const StatementFolders& folders);

}  // namespace qz::statements
