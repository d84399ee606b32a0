/*
 * Takes account symbols apart, tidies typed parts and joins them into a symbol.
 * ComposeAccountSymbol does not pad, so a typed segment has to go through PadSegmentTwoDigits
 * first to keep a lone digit. The functions hold no state and depend only on their arguments.
 */
#include "documents/AccountMasks.h"

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::documents {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character at 0-based character position `pos` ("" past the end).
std::string CharAt(std::string_view text, std::size_t pos) {
    // The character is what the longer prefix has beyond the shorter one, so a multi-byte letter
    // comes out whole; past the end both prefixes are equal and the result is empty.
    const std::string head = qz::os::LeftChars(text, pos);
    const std::string withOne = qz::os::LeftChars(text, pos + 1);
    return withOne.substr(head.size());
}

}  // namespace

int AnalyticLength(int mask) { return mask == 1 ? 13 : mask == 2 ? 10 : 16; }

std::optional<int> AccountClassOf(std::string_view symbol) {
    if (symbol.empty() || !IsDigit(symbol[0])) return std::nullopt;
    return symbol[0] - '0';
}

std::string PadSegmentTwoDigits(std::string_view segment) {
    const std::string s1 = CharAt(segment, 0), s2 = CharAt(segment, 1);
    const bool d1 = s1.size() == 1 && IsDigit(s1[0]);
    const bool d2 = s2.size() == 1 && IsDigit(s2[0]);
    // Without this case "5 " would fall through to the line below and become "50" instead of "05".
    if (d1 && !d2) return "0" + s1;
    return (d1 ? s1 : "0") + (d2 ? s2 : "0");
}

bool IsTwoDigits(std::string_view segment) {
    return segment.size() == 2 && IsDigit(segment[0]) && IsDigit(segment[1]);
}

std::string ComposeAccountSymbol(int mask, std::string_view synthetic, std::string_view segment1,
                                 std::string_view segment2, std::string_view analytic) {
    const std::string s(synthetic), a(analytic);
    // A lone digit is not rescued here: mask 1 with "201", "5" and "AB" gives "201-00-AB".
    const std::string p1 = IsTwoDigits(segment1) ? std::string(segment1) : "00";
    const std::string p2 = IsTwoDigits(segment2) ? std::string(segment2) : "00";
    switch (mask) {
        case 1: return s + "-" + p1 + "-" + a;
        case 2: return s + "-" + p1 + "-" + p2 + "-" + a;
        default: return s + "-" + a;
    }
}

std::string CleanAccountSymbol(std::string_view symbol) {
    const std::string upper = qz::core::UpperAsciiFold(symbol);
    std::string out;
    for (char c : upper)
        if (c == '-' || IsDigit(c) || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

bool StartsWithThreeDigits(std::string_view symbol) {
    return symbol.size() >= 3 && IsDigit(symbol[0]) && IsDigit(symbol[1]) && IsDigit(symbol[2]);
}

}  // namespace qz::documents
