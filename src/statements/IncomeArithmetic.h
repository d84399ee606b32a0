#pragma once
// The group arithmetic of the income statements ("Oblicz"): every group of a
// statement, in the statement's order, either sums its lines or is derived from
// groups computed before it; both columns (current and previous year) follow
// the same rule. A standalone statement sums the lines whose PSYMBG equals the
// group symbol exactly (a line in other letter case is shown, not summed); an
// e-report statement sums only its component lines (third symbol character
// "0"), never the related-entity lines "AJ0" and "BJ0", which are "of which"
// amounts. Annex 4 then splits its net result G into the profit line "G10" and
// the loss line "G20".
#include <string>
#include <vector>

#include "statements/IncomeTables.h"

namespace qz::statements {

struct GroupRule {
    enum class Kind {
        Lines,        // the sum of its lines
        Sum,          // the signed sum of earlier groups (terms)
        AboveCent,    // the first term's value when above 0.01, else 0
        UpToCent,     // the first term's value when at or below 0.01, else 0
    };
    std::string symbol;
    Kind kind = Kind::Lines;
    std::vector<std::pair<int, std::string>> terms;  // sign (+1/-1) and group symbol
};

// The groups of a statement in computation order.
const std::vector<GroupRule>& GroupRules(IncomeStatement statement);

struct IncomeLine {
    std::string symbol;  // PSYMBP
    std::string group;   // PSYMBG
    double current = 0;  // PKWOTA
    double previous = 0; // PKWOTABO
};
struct GroupAmounts {
    std::string symbol;
    double current = 0;
    double previous = 0;
    bool found = false;  // the group table holds the group (only such rows are written)
};
struct IncomeCalculation {
    std::vector<GroupAmounts> groups;   // in computation order
    std::vector<IncomeLine> lines;      // lines whose amounts the computation changed (annex 4: G10, G20)
    const GroupAmounts* Find(const std::string& symbol) const;
};

// Whether the line counts into the group `group` of the statement.
bool LineCounts(IncomeStatement statement, const std::string& group, const IncomeLine& line);

// The computation over the group symbols the table holds and all lines. A
// group the table lacks counts as 0 and is not written.
IncomeCalculation CalculateGroups(IncomeStatement statement, const std::vector<std::string>& groupSymbols,
                                  const std::vector<IncomeLine>& lines);

// Reads the statement's tables of the year folder, computes, and writes the
// group amounts (one transaction) and the changed lines (one transaction).
// Throws qz::db::DbError.
IncomeCalculation CalculateIncomeStatement(IncomeStatement statement, const std::string& yearFolder);

// The lines of the subgroup table in symbol order. Throws qz::db::DbError.
std::vector<IncomeLine> ReadIncomeLines(IncomeStatement statement, const std::string& yearFolder);

// The edit panel's values of one line (formula upper-cased) and its rename.
// Throws qz::db::DbError; false when the table has no such line.
bool UpdateIncomeLine(IncomeStatement statement, const std::string& yearFolder, const std::string& symbol,
                      double previous, double current, const std::string& formula);
bool RenameIncomeLine(IncomeStatement statement, const std::string& yearFolder, const std::string& symbol,
                      const std::string& name);

}  // namespace qz::statements
