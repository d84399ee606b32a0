#pragma once
// The hand-over of an e-report income statement into the annex's
// income-statement record: each group fills "A" + letter (current year) and
// "B" + letter (previous year), and the lines the annex names fill their
// positions. Annex 1's calculation variant computes J_I from its lines "J1A"
// and "J1B"; annex 4 takes its net profit and loss (G_I, G_II) from the lines
// "G10" and "G20" that the calculation fills. A position no line fills keeps
// the record's previous value.
#include <string>
#include <vector>

#include "statements/AnnexIncomeRecords.h"
#include "statements/IncomeArithmetic.h"

namespace qz::statements {

struct HandOverLine {
    std::string symbol;                  // PSYMBP
    std::vector<std::string> positions;  // "A_J", "J_I_A", ...
};
struct HandOverGroup {
    std::string symbol;
    std::vector<HandOverLine> lines;
};
// The annex's groups (A onwards) and the lines it hands over. Empty for a
// standalone statement.
const std::vector<HandOverGroup>& HandOverList(IncomeStatement statement);

// The amounts the record receives from the group rows (symbol order) and the
// lines. Groups the list does not name are passed over.
IncomeAmounts HandOverAmounts(IncomeStatement statement, const std::vector<GroupAmounts>& groups,
                              const std::vector<IncomeLine>& lines);

// Reads the statement's tables of the year folder and writes the amounts into
// the annex's record in one transaction. Throws qz::db::DbError (the record is
// then as it was).
IncomeAmounts HandOverIncomeStatement(IncomeStatement statement, const std::string& yearFolder);

}  // namespace qz::statements
