#pragma once
// The amounts and dates of the files the imports read: bank statements, VAT
// invoice lists and the cash program's file. Banks and spreadsheets write a minus in more
// than one way and put a currency beside the number; the books must get the amount
// the file means, or the line must be refused. No cleaning may change what an
// amount is: "(12,50)" is a payment of 12,50, never a receipt; "1E5" or "1,23E+05"
// (a spreadsheet's rounded display) is no amount the books can take; a third
// decimal is refused rather than rounded away.
#include <optional>
#include <string>
#include <string_view>

namespace qz::imports {

// True when the text holds a digit 0-9.
bool HoldsDigit(std::string_view text);

// The plain form of a file's amount text: an optional "-" followed by the digits and
// decimal marks ("," ".") as written, every blank gone (thousands may be grouped by
// a space, a no-break or a narrow no-break space). What is taken away:
// - one currency beside the number, before or after it: a three-letter code
//   ("PLN", "eur"), "zł" or "zl" in any letter case, or "€", "$", "£";
// - brackets around the number, the accountants' form of a negative amount;
// - the sign: "-", "+", the minus sign U+2212 or the en dash U+2013 (a minus as
//   typesetting writes it), one at most and not inside brackets.
// Nothing when anything else remains: an exponent, a letter, a second sign, a sign
// behind the number, or no digit at all. The decimal marks are the caller's to judge.
std::optional<std::string> PlainFileAmount(std::string_view text);

// The refusal of an amount of more than two decimals read from a file.
std::string FileFractionOfGroszText(std::string_view text);

// True when a file's date text, day first or year first with any separators
// ("15.01.2019", "2019/01/15"), names a day of the calendar: "2019-02-30",
// "2019-13-01", "2019-05-00" and a cut or odd text do not.
bool FileDateNamesDay(std::string_view text);
// True for a date written in digits (its first character a digit) that names no
// day; a word in a date column (a header's caption) and an empty text are not.
bool DigitDateNamesNoDay(std::string_view text);
// The refusal of such a date, quoting it.
std::string FileDateRefusedText(std::string_view text);

}  // namespace qz::imports
