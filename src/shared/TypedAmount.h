#pragma once
// The one reading of an amount typed by the operator (a form's field, a dialog):
// the Polish format of platform/os/Text.h ParseAmount, an optional sign, digits,
// blanks between thousands, "," or "." before the grosze, and the limit every table
// holds to the grosz (shared/CsvSplit.h ImportableAmount: below 10^13 zł once
// rounded). What is not such an amount is told apart from an amount beyond the
// limit, so that each field names it in its own message; the sign and the other
// rules of a field stay that field's own.
#include <string>
#include <string_view>

namespace qz::shared {

enum class TypedAmountFault {
    None,
    Empty,        // nothing but blanks: each field says what an empty amount means
    NotAmount,    // not an amount in the Polish format ("abc", "1e20", "nan", "inf", "1,2,3")
    BeyondLimit,  // an amount of 10^13 zł or more once rounded to the grosz
    FractionOfGrosz,  // (ReadTypedGrosze only) more than two decimals
};

struct TypedAmount {
    TypedAmountFault fault = TypedAmountFault::Empty;
    double value = 0;  // the amount as typed (not rounded); 0 when the text is empty or no amount
    bool Ok() const { return fault == TypedAmountFault::None; }
};

TypedAmount ReadTypedAmount(std::string_view text);
// The reading of every field of złote and grosze: ReadTypedAmount, and an amount
// of more than two decimals refused (FractionOfGrosz, its value kept for the
// message), so that what a field stores is what its two decimals show.
TypedAmount ReadTypedGrosze(std::string_view text);

// The refusal of a typed text that is not an amount: "Błędna kwota: " + the text.
std::string NotAnAmountText(std::string_view typed);
// The refusal of a typed quantity that is not a number: "Błędna ilość: " + the text.
std::string NotAQuantityText(std::string_view typed);
// The refusal of a typed amount of more than two decimals, quoting the text as typed.
std::string FractionOfGroszText(std::string_view typed);
// The refusal of any fault of a field's amount: beyond the limit it names the
// field (AmountBeyondLimitText), more than two decimals FractionOfGroszText,
// otherwise NotAnAmountText.
std::string TypedAmountFaultText(const std::string& field, std::string_view typed, const TypedAmount& amount);

// The decimals a number holds, as the shortest text that reads back to it shows
// them (1.2345 holds 4, 1e-05 holds 5, 12 holds none); -1 for a number not finite.
int DecimalsOf(double value);

}  // namespace qz::shared
