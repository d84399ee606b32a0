#pragma once
// The year's account masks and the typing aid of account fields, shared by the
// document form, the account analysis and the cash report. A symbol is a
// three-digit synthetic account, "-", and an analytic part laid out by the mask
// of the account's class (its first digit), as Konta_maski_gr.db assigns it:
//   mask 0 "999-XXXXXXXXXXXXXXXX", mask 1 "999-99-XXXXXXXXXXXXX", mask 2 "999-99-99-XXXXXXXXXX".
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qz::core {

// The mask number of every account class 0..9 read from the year's mask groups.
class MaskGroups {
public:
    MaskGroups() = default;
    // Reads Konta_maski_gr.db of the year folder; a missing or unreadable table
    // gives no groups at all.
    static MaskGroups Load(const std::string& yearFolder);
    // The mask number of a class; nothing when the class has no group.
    std::optional<int> Of(int accountClass) const;
    void Set(int accountClass, int mask);  // tests and settings

private:
    std::array<std::optional<int>, 10> masks_{};
};

// The typing aid of the account fields: inserts the separators of the mask as the
// text grows ("1001" under mask 0 gives "100-1"; "1000101" typed under mask 2 gives
// "100-01-01"). `keptMask` is the mask number the field keeps between keys: it is
// looked up again whenever the text is longer than three characters and begins
// with a digit (0 when the class has no group).
std::string FormatAccountMaskInput(std::string_view text, const MaskGroups& groups, int& keptMask);

}  // namespace qz::core
