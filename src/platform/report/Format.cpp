/*
 * Turns report values into text under a Format. FormatValue chooses the path by the format's kind:
 * numbers, including text that ParseNumber accepts, go through FormatNumber, dates through
 * FormatDate, and the rest print as their own text. Input that cannot be read as the wanted kind
 * comes back unchanged instead of failing.
 */
#include "platform/report/Format.h"
#include "platform/os/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::report {

Format Format::Number(std::string_view pattern) {
    Format f;
    f.kind = Kind::Number;
    auto dot = pattern.rfind('.');
    std::string_view intPart = pattern.substr(0, dot);
    f.decimals = 0;
    if (dot != std::string_view::npos)
        for (char c : pattern.substr(dot + 1))
            if (c == '0' || c == '#') ++f.decimals;
    // \xC2 is the lead byte of a UTF-8 no-break space, so "#", that space and "##0.00" also group.
    f.grouping = intPart.find_first_of(", \xC2") != std::string_view::npos;
    return f;
}

Format Format::Date(std::string pattern) {
    Format f;
    f.kind = Kind::Date;
    f.datePattern = std::move(pattern);
    return f;
}

std::string FormatNumber(double v, int decimals, bool grouping, const NumberStyle& style) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    double scale = std::pow(10.0, decimals);
    // Half away from zero, with a small allowance for binary fractions (1.005 -> 1.01);
    // the allowance stays far under a unit of the last decimal, so that an amount of
    // thirteen digits before the comma prints as it is.
    double scaled = std::fabs(v) * scale;
    double rounded = std::floor(scaled + 0.5 + std::min(scaled * 1e-13, 1e-3));
    // The sign depends on the rounded value: -0.004 at two decimals rounds to 0 and prints without
    // a minus.
    bool negative = v < 0 && rounded > 0;
    std::string digits = qz::os::FixedText(rounded, 0);
    // Keeps at least one digit before the separator: 0.05 at two decimals gives "5", padded to
    // "005" and split into "0" and "05".
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    std::string intDigits = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    std::string out;
    if (negative) out += '-';
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        // A separator goes in where a multiple of three digits remains: 1234567 gets one before
        // indexes 1 and 4.
        if (grouping && i > 0 && (intDigits.size() - i) % 3 == 0) out += style.thousandSep;
        out += intDigits[i];
    }
    if (decimals > 0) {
        out += style.decimalSep;
        out += digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    }
    return out;
}

namespace {

bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    std::string t = s;
    for (char& c : t)
        if (c == ',') c = '.';
    std::string_view rest;
    const auto v = qz::os::ReadNumber(t, &rest);
    if (!v) return false;
    out = *v;
    // Only blanks may follow the number; with anything else the caller prints the text as it came.
    return rest.find_first_not_of(' ') == std::string_view::npos;
}

std::string FormatDate(const std::string& text, const std::string& pattern) {
    // Dates travel as "yyyy-mm-dd" (possibly followed by a time).
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return text;
    std::string y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        auto at = [&](std::string_view tok) { return pattern.compare(i, tok.size(), tok) == 0; };
        // The four-letter year must be tested before "yy", which would otherwise match twice.
        // "2024-03-05" under "dd.mm.yyyy" gives "05.03.2024".
        if (at("yyyy") || at("YYYY")) { out += y; i += 4; }
        else if (at("yy") || at("YY")) { out += y.substr(2); i += 2; }
        else if (at("mm") || at("MM")) { out += m; i += 2; }
        else if (at("dd") || at("DD")) { out += d; i += 2; }
        else out += pattern[i++];
    }
    return out;
}

}  // namespace

std::string FormatValue(const db::Value& v, const Format& f, const NumberStyle& style) {
    if (v.IsNull()) return {};
    switch (f.kind) {
    case Format::Kind::Number: {
        double d = 0;
        if (v.IsText()) {
            if (!ParseNumber(v.AsString(), d)) return v.AsString();
        } else {
            d = v.AsDouble();
        }
        // Blanks whatever would round to zero, not just exact zero: at two decimals 0.004 scales
        // to 0.4 and prints nothing.
        if (f.blankZero && std::fabs(d) * std::pow(10.0, f.decimals) < 0.5) return {};
        return FormatNumber(d, f.decimals, f.grouping, style);
    }
    case Format::Kind::Date:
        return FormatDate(v.AsString(), f.datePattern);
    case Format::Kind::None:
        break;
    }
    // Without a format a double keeps its own digits, neither rounded nor grouped; only the
    // decimal point changes.
    if (v.IsDouble()) {
        std::string s = v.AsString();
        auto p = s.find('.');
        if (p != std::string::npos) s.replace(p, 1, style.decimalSep);
        return s;
    }
    return v.AsString();
}

}  // namespace qz::report
