#pragma once
// The positions of the four annex balance sheets: one descriptor per position
// (field, row number WIERSZ, caption, stored or calculated, the fields it sums,
// side and section group), in the order the balance sheet shows them. The
// forms, the printouts, the formula import's row-to-field map and the e-report
// writers all read these tables; nothing else lists the positions.
//
// Records are amounts by field name. The subtotals are plain sums of the fields
// named (nothing is subtracted; a position negative by nature is entered
// negative) computed in a fixed order, the same for the year-end and the
// year-start record.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statements/Annex.h"

namespace qz::statements {

enum class PositionKind {
    Stored,      // an amount of the record
    Calculated,  // a numbered subtotal
    Check,       // an unnumbered check subtotal: the sum of a stored parent's items, feeding nothing
};
enum class BalanceSide { Assets, Liabilities };

struct BalancePosition {
    std::string field;
    int row = 0;  // WIERSZ; 0 for a check subtotal
    std::string caption;
    PositionKind kind = PositionKind::Stored;
    std::vector<std::string> sumOf;  // addends of a calculated or check field
    BalanceSide side = BalanceSide::Assets;
    std::string section;  // innermost section group holding it ("" in annexes 4 and 6)
    bool Stored() const { return kind == PositionKind::Stored; }
};

// A collapsible section of the annex-1 and annex-5 layouts (none in 4 and 6).
// Groups nest as their row ranges do.
struct SectionGroup {
    std::string name;   // "LayAktywaAII"
    std::string title;  // "II. Rzeczowe aktywa trwałe"
    int firstRow = 0;
    int lastRow = 0;
    bool expandedAtStart = false;
    int focusRow = 0;  // the row whose year-start edit gets the focus on expanding; 0 none
};

// Every position of the annex in display order (check subtotals under their parents).
const std::vector<BalancePosition>& Positions(Annex annex);
// The position of a field (exact name), nullptr when the annex has none.
const BalancePosition* FindPosition(Annex annex, std::string_view field);
// The numbered position of a row (stored or calculated), nullptr outside 1..rowCount.
const BalancePosition* PositionOfRow(Annex annex, int row);
// The stored position a formula row fills; nullptr for calculated rows and unknown rows.
const BalancePosition* StoredPositionOfRow(Annex annex, int row);
// The stored fields in row order.
std::vector<std::string> StoredFields(Annex annex);
// The calculated and check fields in the order they are computed.
const std::vector<std::string>& CalculationOrder(Annex annex);
const std::vector<SectionGroup>& SectionGroups(Annex annex);
// The symbol of a position in the annex's formula table (SYMB), within its width.
std::string FormulaSymbol(Annex annex, const BalancePosition& position);

// Amounts of one record by field name.
using BalanceAmounts = std::map<std::string, double, std::less<>>;
// The amount of a field; 0 when the record has none.
double Amount(const BalanceAmounts& amounts, std::string_view field);
// Every stored field at 0 (subtotals computed).
BalanceAmounts ZeroAmounts(Annex annex);
// Computes every calculated and check field of the record from its stored
// amounts (a missing stored field counts 0).
void ComputeSubtotals(Annex annex, BalanceAmounts& amounts);

// ---- Annex-5 parent checks ----------------------------------------------------
// Two of-which items held within their parent: rows 05+06 under row 04 and rows
// 09+10 under row 08, in each record on its own.
struct ParentCheck {
    std::string item1, item2, parent;
};
const std::vector<ParentCheck>& ParentChecks(Annex annex);  // empty outside annex 5

// What leaving the amount edit of `leftField` does to its record: when the
// field is an item of a check and |item1 + item2| > |parent|, the parent is to be
// raised to the signed sum of the items (then focused, with the warning below).
struct ParentRaise {
    std::string parent;
    double value = 0;
};
std::optional<ParentRaise> CheckParentOnLeaving(Annex annex, const BalanceAmounts& record, std::string_view leftField);
inline constexpr const char* ParentExceededCaption = "Uwaga błąd !";
inline constexpr const char* ParentExceededText = "-Kwota przekracza pozycję nadrzędną.\r-Zmień kwotę nadrzędną.";

}  // namespace qz::statements
