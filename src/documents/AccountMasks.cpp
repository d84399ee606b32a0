#include "documents/AccountMasks.h"

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::documents {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Inserts "-" in front of the character at 0-based character position `pos`.
std::string InsertDashAt(std::string_view text, std::size_t pos) {
    const std::string head = qz::os::LeftChars(text, pos);
    return head + "-" + std::string(text.substr(head.size()));
}

// The character at 0-based character position `pos` ("" past the end).
std::string CharAt(std::string_view text, std::size_t pos) {
    const std::string head = qz::os::LeftChars(text, pos);
    const std::string withOne = qz::os::LeftChars(text, pos + 1);
    return withOne.substr(head.size());
}

}  // namespace

MaskGroups MaskGroups::Load(const std::string& yearFolder) {
    MaskGroups g;
    try {
        qz::db::Table t;
        t.Open(yearFolder, qz::core::files::MaskGroups);
        const int cls = t.FieldIndex("Grkont"), mask = t.FieldIndex("NrMaski");
        t.ForEachRow([&](const std::vector<qz::db::Value>& row) {
            if (row[cls].IsNull()) return;
            const auto c = row[cls].AsInt();
            if (c >= 0 && c <= 9) g.masks_[static_cast<std::size_t>(c)] = static_cast<int>(row[mask].AsInt());
        });
    } catch (const std::exception&) {
        // No mask groups: every class counts as mask 0.
    }
    return g;
}

std::optional<int> MaskGroups::Of(int accountClass) const {
    if (accountClass < 0 || accountClass > 9) return std::nullopt;
    return masks_[static_cast<std::size_t>(accountClass)];
}

void MaskGroups::Set(int accountClass, int mask) {
    if (accountClass >= 0 && accountClass <= 9) masks_[static_cast<std::size_t>(accountClass)] = mask;
}

int AnalyticLength(int mask) { return mask == 1 ? 13 : mask == 2 ? 10 : 16; }

std::optional<int> AccountClassOf(std::string_view symbol) {
    if (symbol.empty() || !IsDigit(symbol[0])) return std::nullopt;
    return symbol[0] - '0';
}

std::string FormatAccountMaskInput(std::string_view input, const MaskGroups& groups, int& keptMask) {
    std::string text(input);
    if (text.empty() || !IsDigit(text[0])) return text;
    bool found = false;
    if (qz::os::CharCount(text) > 3) {
        const auto m = groups.Of(text[0] - '0');
        found = m.has_value();
        keptMask = m.value_or(0);
    }
    if (qz::os::CharCount(text) > 3 && found && CharAt(text, 3) != "-") text = InsertDashAt(text, 3);
    if (qz::os::CharCount(text) > 6 && keptMask > 0 && CharAt(text, 6) != "-") text = InsertDashAt(text, 6);
    if (qz::os::CharCount(text) > 9 && keptMask == 2 && CharAt(text, 9) != "-") text = InsertDashAt(text, 9);
    return text;
}

std::string PadSegmentTwoDigits(std::string_view segment) {
    const std::string s1 = CharAt(segment, 0), s2 = CharAt(segment, 1);
    const bool d1 = s1.size() == 1 && IsDigit(s1[0]);
    const bool d2 = s2.size() == 1 && IsDigit(s2[0]);
    if (d1 && !d2) return "0" + s1;
    return (d1 ? s1 : "0") + (d2 ? s2 : "0");
}

bool IsTwoDigits(std::string_view segment) {
    return segment.size() == 2 && IsDigit(segment[0]) && IsDigit(segment[1]);
}

std::string ComposeAccountSymbol(int mask, std::string_view synthetic, std::string_view segment1,
                                 std::string_view segment2, std::string_view analytic) {
    const std::string s(synthetic), a(analytic);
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
