#pragma once
// The account symbol and its masks: a three-digit synthetic account, "-", and an
// analytic part laid out by the mask of the account's class (the symbol's first
// digit), as the year's mask groups (Konta_maski_gr.db) assign it:
//   mask 0 "999-XXXXXXXXXXXXXXXX", mask 1 "999-99-XXXXXXXXXXXXX", mask 2 "999-99-99-XXXXXXXXXX".
// Plain functions used by the new-account dialog, the chart of accounts and the
// document form's account fields.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/AccountMasks.h"

namespace qz::documents {

// The mask groups and the typing aid live in the core (the analysis and the cash
// report use them too).
using qz::core::FormatAccountMaskInput;
using qz::core::MaskGroups;

// Characters the analytic part takes under a mask: 16, 13 or 10 (16 for any other).
int AnalyticLength(int mask);
// The class of a symbol: its first character as a digit; nothing when it is not one.
std::optional<int> AccountClassOf(std::string_view symbol);

// A two-character segment field as it is left: a digit and a non-digit become "0"
// and that digit; otherwise each non-digit becomes "0" ("5 " and " 5" give "05",
// "  " gives "00", "12" stays).
std::string PadSegmentTwoDigits(std::string_view segment);
// True when the text is exactly two digits.
bool IsTwoDigits(std::string_view segment);

// The symbol the new-account dialog composes from its parts under a mask; a
// segment that is not two digits is taken as "00".
//   mask 0: S-A;  mask 1: S-P1-A;  mask 2: S-P1-P2-A  (an empty A leaves the trailing "-").
std::string ComposeAccountSymbol(int mask, std::string_view synthetic, std::string_view segment1,
                                 std::string_view segment2, std::string_view analytic);

// The symbol upper-cased with the Polish letters folded and every character other
// than "-", "0"-"9" and "A"-"Z" dropped.
std::string CleanAccountSymbol(std::string_view symbol);
// True when the first three characters are digits (a shorter text is false).
bool StartsWithThreeDigits(std::string_view symbol);

}  // namespace qz::documents
