#pragma once
// Text helpers on UTF-8 strings: letter case that knows the Polish letters, and the
// system's 8-bit code page (Windows-1250) used by its text files.
#include <optional>
#include <string>
#include <string_view>

namespace qz::os {

// Lower case of ASCII and Polish letters (Ą…Ż -> ą…ż); every other character is kept.
std::string FoldCase(std::string_view utf8);
// Upper case of ASCII and Polish letters (ą…ż -> Ą…Ż). Keys and symbols keep this
// fold, so that what was stored before matches what is typed now.
std::string UpperCase(std::string_view utf8);
// Upper case of every language by Unicode's own case mapping ("Müller" -> "MÜLLER",
// "ß" -> "SS"): the names and descriptions an import writes in capitals.
std::string UpperCaseAllLetters(std::string_view utf8);
// Upper case with the Polish letters folded to their base letters (Ł -> L, ż -> Z).
std::string UpperAsciiFold(std::string_view utf8);
// Compares two texts as a case-insensitive index does: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, regardless of letter case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Windows-1250 bytes <-> UTF-8. A character Windows-1250 cannot hold becomes '?'.
std::string ToCp1250(std::string_view utf8);
std::string FromCp1250(std::string_view cp1250);

// Number of characters (code points) of a UTF-8 text, and its first n characters.
std::size_t CharCount(std::string_view utf8);
std::string LeftChars(std::string_view utf8, std::size_t n);

// The one amount text of grids, footers, balances and editors whose format is
// not given otherwise: "# ### ##0.00", blanks between thousands and a decimal
// comma ("1 230,00", "-0,50"); a value that rounds to zero has no sign. With a
// `width`, blanks in front up to that many characters ("    1 230,00" for 12), as
// the right-aligned texts of status lines, captions and messages are laid out.
std::string FormatAmount(double value, int decimals = 2, int width = 0);
// The amount with every decimal its shortest text holds, two at least: a fraction
// of a grosz read from a file or list shows as it was read ("12,345", "1 000,50").
std::string FormatAmountAllDecimals(double value);
// Reads an amount as typed: blanks are ignored, "," or "." is the decimal
// point. Nothing when the text is empty or not a number.
std::optional<double> ParseAmount(std::string_view text);
// The length of the blank that starts at `i` of a UTF-8 text: a space or tab (1),
// a no-break space (2) or a narrow no-break space (3) as keyboards and copies put
// between thousands; 0 when no blank starts there.
std::size_t BlankAt(std::string_view text, std::size_t i);
// The text with every blank BlankAt knows removed, wherever it stands.
std::string WithoutBlanks(std::string_view text);

}  // namespace qz::os
