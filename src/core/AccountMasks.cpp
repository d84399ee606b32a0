/*
 * Keeps one mask number per account class and uses it to put dashes into an account symbol while
 * it is typed. MaskGroups::Load fills the class slots from the year's table, and
 * FormatAccountMaskInput picks the slot by the symbol's first digit. Positions are counted in
 * characters, not bytes, through the platform text helpers.
 */
#include "core/AccountMasks.h"

#include <exception>
#include <vector>

#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::core {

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
        t.Open(yearFolder, files::MaskGroups);
        const int cls = t.FieldIndex("Grkont"), mask = t.FieldIndex("NrMaski");
        t.ForEachRow([&](const std::vector<qz::db::Value>& row) {
            if (row[cls].IsNull()) return;
            const auto c = row[cls].AsInt();
            // A later row for the same class overwrites an earlier one, and classes outside 0..9
            // are ignored.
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

std::string FormatAccountMaskInput(std::string_view input, const MaskGroups& groups, int& keptMask) {
    std::string text(input);
    if (text.empty() || !IsDigit(text[0])) return text;
    bool found = false;
    if (qz::os::CharCount(text) > 3) {
        const auto m = groups.Of(text[0] - '0');
        found = m.has_value();
        keptMask = m.value_or(0);
    }
    // Each step works on the text the step before left, so the order matters. Under mask 2
    // "10001012" becomes "100-01012", then "100-01-012", then "100-01-01-2". A dash already in
    // place is not doubled, which lets the function run again after each key.
    if (qz::os::CharCount(text) > 3 && found && CharAt(text, 3) != "-") text = InsertDashAt(text, 3);
    if (qz::os::CharCount(text) > 6 && keptMask > 0 && CharAt(text, 6) != "-") text = InsertDashAt(text, 6);
    if (qz::os::CharCount(text) > 9 && keptMask == 2 && CharAt(text, 9) != "-") text = InsertDashAt(text, 9);
    return text;
}

}  // namespace qz::core
