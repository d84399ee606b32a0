#include "platform/os/NumberText.h"

#include <locale.h>

#include <charconv>

namespace qz::os {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string NumberText(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FixedText(double value, int decimals, int width) {
    // Room for the 309 digits of the largest double and the decimals.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string s(buf, r.ptr);
    if (width > 0 && s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string GeneralText(double value, int digits) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits < 1 ? 1 : digits);
    return std::string(buf, r.ptr);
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
