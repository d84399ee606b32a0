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

// The text without the blanks around it: spaces, tabs, no-break and narrow
// no-break spaces (qz::os::BlankAt), as files put them around a date or an amount.
std::string_view WithoutBlanksAround(std::string_view text);

// True when the text holds a digit 0-9.
bool HoldsDigit(std::string_view text);

// The plain form of a file's amount text: an optional "-" followed by the digits and
// decimal marks ("," ".") as written, every blank gone (thousands may be grouped by
// a space, a no-break or a narrow no-break space), and a "0" put before a decimal
// mark that no digit precedes (",50" is 0,50). What is taken away:
// - the books' currency beside the number, before or after it: "PLN", "zł" or "zl"
//   in any letter case;
// - brackets around the number, the accountants' form of a negative amount;
// - the sign: "-", "+", the minus sign U+2212 or the en dash U+2013 (a minus as
//   typesetting writes it), one at most and not inside brackets.
// Nothing when anything else remains: another currency or word ("EUR", "$", "NIP"),
// an exponent, a second sign, a sign behind the number, a blank beside a decimal
// mark ("12, 50"), or no digit at all. The decimal marks are the caller's to judge.
std::optional<std::string> PlainFileAmount(std::string_view text);

// The word or sign that stands beside a number in place of the books' currency
// ("EUR" of "12,50 EUR", "$" of "$12.50", "NIP" of "NIP 5261040828"): the text
// would be an amount without it. Nothing for any other text.
std::optional<std::string> ForeignWordBesideAmount(std::string_view text);
// The refusal of such an amount, quoting it and the word.
std::string NotZlotyText(std::string_view text, std::string_view word);

// The refusal of an amount of more than two decimals read from a file.
std::string FileFractionOfGroszText(std::string_view text);

// A file's date in digits read: day first or year first, never month first, the day
// and the month of one or two digits, the year of four digits (or, day first, of two:
// "15.01.19" is 2019), the parts separated by one of "-", "." or "/" used twice, or
// eight digits "yyyymmdd"; a time of day may follow after a blank or a "T"
// ("2019-01-15 10:00", "2019-01-15T10:00:00"). Blanks around it do not count.
struct FileDate {
    std::string day;      // "yyyy-mm-dd"
    std::string written;  // the date as the file writes it, without the time
};
// The date, when the text is one that names a day of the calendar: "2019-02-30",
// "01/15/2019" (month first), "15-01-2019XYZ" and a word do not.
std::optional<FileDate> ReadFileDate(std::string_view text);

// True when a file's date text names a day (ReadFileDate).
bool FileDateNamesDay(std::string_view text);
// True for a date written in digits (its first character a digit) that names no
// day; a word in a date column (a header's caption) and an empty text are not.
bool DigitDateNamesNoDay(std::string_view text);
// The refusal of such a date, quoting it.
std::string FileDateRefusedText(std::string_view text);

}  // namespace qz::imports
