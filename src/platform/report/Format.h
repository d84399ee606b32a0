#pragma once
// Display formats of report values: amounts as the Polish system shows them
// ("1 234,56": blank thousands separator, decimal comma) and dates.
#include <string>
#include <string_view>

#include "platform/db/Value.h"

namespace qz::report {

// Separators used for every number of a report; a template may set others.
struct NumberStyle {
    std::string thousandSep = " ";
    std::string decimalSep = ",";
};

struct Format {
    enum class Kind { None, Number, Date };
    Kind kind = Kind::None;
    int decimals = 2;         // Number: digits after the decimal separator
    bool grouping = true;     // Number: thousands separated
    bool blankZero = false;   // Number: a zero prints as nothing
    std::string datePattern;  // Date: "dd", "mm", "yyyy", "yy" replaced, the rest kept

    // A number format from a pattern such as "# ##0.00", "#,##0.00", "0.00" or "0":
    // the digits after the last '.' are the decimals, any separator before it
    // turns thousands grouping on.
    static Format Number(std::string_view pattern);
    static Format Date(std::string pattern);
};

// Number text with the given decimals and separators; rounds half away from zero.
std::string FormatNumber(double v, int decimals, bool grouping, const NumberStyle& style);

// Value -> text under a format. Null prints as nothing; a text that holds a
// number is formatted as the number; a date text "yyyy-mm-dd..." follows the
// date pattern. A number without a format uses the style's decimal separator.
std::string FormatValue(const db::Value& v, const Format& f, const NumberStyle& style);

}  // namespace qz::report
