#pragma once
// The rule every row keeps where it is stored (Table::Post, whatever road the row
// took: a dataset's apply, a unit of several tables, a direct write), judged on
// the table's own field declarations:
//
// - a text field holds no character outside the platform's text rule
//   (platform/os/TableText.h); a one-line (A) field no tab, CR or LF either, a
//   memo keeps its line breaks. Such characters become blanks, as the importers
//   make them, and the row is stored;
// - a number is finite and fits its field by its kind (NumberKind): an amount
//   or a price below 10^13 zł once rounded to the grosz, a quantity or a price
//   with no more decimals than declared and no more than 15 significant digits,
//   a line's value (price times its quantity) an amount. Running totals and plain
//   numbers need only be finite. A number that fails refuses the row with a
//   StoreRuleError naming the table file and the field;
// - a text of a field a key holds (primary key, unique index) fits the field's
//   width: it is refused, never cut, for a cut key may name another row (other
//   texts are cut to their width as they are written).
#include <string>
#include <string_view>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::db {

// True when the text breaks the rule for a field of this type (A, M; others never).
bool TextBreaksRule(FieldType type, std::string_view text);
// The text made to keep the rule for a field of this type; true when it changed.
// A text that is not UTF-8 is read as Windows-1250 first (the system's code page).
bool KeepTextRule(FieldType type, std::string& text);

// Why the number does not fit the field, "" when it does.
std::string NumberFault(const FieldDef& field, double value);
// Why a number (not a text) does not fit an integer field (I, S, +), "" when it
// does: it must be finite and, rounded to a whole number, within the field's range.
std::string IntegerFault(FieldType type, const Value& value);
// Why the text does not fit a key field of `width` characters ("" when it does): a
// key is never cut, since a cut key may be another row's.
std::string KeyWidthFault(int width, std::string_view text);
// Why the line's value, price times quantity, is not an amount ("" when it is).
std::string LineValueFault(const FieldDef& price, const FieldDef& quantity, double priceValue, double quantityValue);

// The operator's text for a fault of a field of the table file ("Notym.db").
std::string StoreRuleText(const std::string& tableFile, const std::string& field, const std::string& fault);

// True when the amount rounded to the grosz (halves away from zero) lies below 10^13 zł.
bool AmountBelowLimit(double value);
// True when the line's value, price times quantity, is such an amount (computed
// without losing digits of the product).
bool LineValueBelowLimit(double price, double quantity);

}  // namespace qz::db
