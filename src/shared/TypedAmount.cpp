/*
 * Turns text typed into an amount field into a value with a verdict, and words the refusal.
 * ReadTypedGrosze narrows the result of ReadTypedAmount, so a text passes the blank, format and
 * limit checks before its decimals are judged; TypedAmountFaultText later picks the message from
 * the fault. DecimalsOf stands apart and works on a plain number.
 */
#include "shared/TypedAmount.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/os/Grosze.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"

namespace qz::shared {

namespace {

// Nothing but blanks: spaces, tabs, no-break and narrow no-break spaces.
bool Blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // BlankAt gives the byte length of the blank at i, because a no-break space takes several
        // bytes; stepping by one would land inside it.
        const std::size_t blank = qz::os::BlankAt(text, i);
        if (!blank) return false;
        i += blank;
    }
    return true;
}

}  // namespace

TypedAmount ReadTypedAmount(std::string_view text) {
    TypedAmount r;
    if (Blank(text)) return r;
    const auto v = qz::os::ParseAmount(text);
    if (!v) {
        r.fault = TypedAmountFault::NotAmount;
        return r;
    }
    r.value = *v;
    r.fault = ImportableAmount(*v) ? TypedAmountFault::None : TypedAmountFault::BeyondLimit;
    return r;
}

TypedAmount ReadTypedGrosze(std::string_view text) {
    TypedAmount r = ReadTypedAmount(text);
    // Only an accepted amount is tested, so BeyondLimit is not overwritten.
    if (r.Ok() && !qz::os::WithinGrosze(r.value)) r.fault = TypedAmountFault::FractionOfGrosz;
    return r;
}

std::string FractionOfGroszText(std::string_view typed) { return qz::os::FractionOfGroszText(typed); }

std::string NotAnAmountText(std::string_view typed) { return "Błędna kwota: " + std::string(typed); }

std::string NotAQuantityText(std::string_view typed) { return "Błędna ilość: " + std::string(typed); }

std::string TypedAmountFaultText(const std::string& field, std::string_view typed, const TypedAmount& amount) {
    if (amount.fault == TypedAmountFault::BeyondLimit) return AmountBeyondLimitText(field, amount.value);
    if (amount.fault == TypedAmountFault::FractionOfGrosz) return FractionOfGroszText(typed);
    return NotAnAmountText(typed);
}

int DecimalsOf(double value) {
    if (!std::isfinite(value)) return -1;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = s.find('e');
    const std::string_view mantissa = s.substr(0, e);
    const auto dot = mantissa.find('.');
    int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    // The exponent shifts the point: "1.5e-07" has one mantissa decimal, and 1 - (-7) gives 8;
    // "1e+20" gives -20, returned as 0.
    if (e != std::string_view::npos) decimals -= std::atoi(std::string(s.substr(e + 1)).c_str());
    return decimals < 0 ? 0 : decimals;
}

}  // namespace qz::shared
