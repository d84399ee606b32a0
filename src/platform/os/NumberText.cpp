#include "platform/os/NumberText.h"

#include <locale.h>

#include <charconv>
#include <cmath>

namespace qz::os {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Decimals after which a double's fixed text holds only zeros.
constexpr std::size_t kLastDecimal = 1074;
// Significant digits after which a double's "%g" text no longer changes.
constexpr int kAllDigits = 1100;

// The text a conversion writes into a buffer of `room` characters. The callers
// size the room for the longest text; should it still fall short, the buffer
// grows and the conversion runs again, so no text is ever cut or left unwritten.
template <class Convert>
std::string Converted(std::size_t room, Convert convert) {
    std::string buf(room, '\0');
    for (;;) {
        const auto r = convert(buf.data(), buf.data() + buf.size());
        if (r.ec == std::errc()) {
            buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::string NumberText(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FixedText(double value, int decimals, int width) {
    const std::size_t wanted = decimals < 0 ? 0 : static_cast<std::size_t>(decimals);
    // Every double ends within 1074 decimals (a multiple of 2^-1074): the digits
    // asked beyond those are zeros, written after the conversion, which then
    // never needs more than the sign, the 309 digits of the largest double, the
    // point and those 1074 decimals.
    const std::size_t converted = wanted < kLastDecimal ? wanted : kLastDecimal;
    std::string s = Converted(converted + 320, [&](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, static_cast<int>(converted));
    });
    // Infinity and not-a-number are words ("inf", "-nan") whatever the decimals.
    if (std::isfinite(value)) s.append(wanted - converted, '0');
    if (width > 0 && s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string GeneralText(double value, int digits) {
    // No double has more than 767 significant digits nor 309 before the point, and
    // "%g" drops the zeros that end it: any count past that gives the same text.
    const int wanted = digits < 1 ? 1 : digits > kAllDigits ? kAllDigits : digits;
    // The digits, the sign, "0.000" in front of the smallest that keep no exponent,
    // or the point and an exponent ("e-308").
    return Converted(static_cast<std::size_t>(wanted) + 32, [&](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::general, wanted);
    });
}

std::optional<double> ReadNumber(std::string_view text, std::string_view* rest) {
    std::size_t i = 0;
    while (i < text.size() && Blank(text[i])) ++i;
    // from_chars takes a minus but not a plus.
    const bool plus = i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-';
    if (plus) ++i;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (ec == std::errc::invalid_argument) return std::nullopt;
    if (rest) *rest = text.substr(static_cast<std::size_t>(end - text.data()));
    // Out of range: from_chars leaves the value alone; strtod gave infinity or 0,
    // which no file of ours holds. Read as not a number.
    if (ec != std::errc()) return std::nullopt;
    return v;
}

std::optional<double> ReadWholeNumber(std::string_view text) {
    std::string_view rest;
    const auto v = ReadNumber(text, &rest);
    if (!v) return std::nullopt;
    for (char c : rest)
        if (!Blank(c)) return std::nullopt;
    return v;
}

CNumbersInThread::CNumbersInThread() {
    // The thread's current settings with the numbers of "C"; the other categories
    // (letters, dates) stay as they were.
    locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
    if (base == static_cast<locale_t>(0)) return;
    locale_t own = newlocale(LC_NUMERIC_MASK, "C", base);
    if (own == static_cast<locale_t>(0)) {
        freelocale(base);
        return;
    }
    own_ = own;
    previous_ = uselocale(own);
}

CNumbersInThread::~CNumbersInThread() {
    if (!own_) return;
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(own_));
}

}  // namespace qz::os
