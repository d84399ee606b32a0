#pragma once
// The CSV splitter of the program's imports (bank statements, VAT invoices,
// contractors; the warehouse reads its contractor files with it too).
//
// Reading: the file is cut into lines at CR, LF or CRLF; a byte-order mark at the
// start is dropped; every line is decoded on its own, as UTF-8 when its bytes are
// valid UTF-8, else as Windows-1250, so one file may mix the two. Empty lines are
// skipped. Lines are never cut.
//
// Separators: ";", ",", "|" and Tab are tried in this order; one qualifies when a
// line holds it at least five times outside double quotes. The bank variant tries
// the lines from the first until one qualifies; the other looks at the first line.
// The number of separators of that line is the reference count N.
//
// Records: a line short of N separators is joined with the next line (with
// nothing between) until it holds N or the lines run out; a record still short at
// the end becomes a row all the same. A quote at the start of a field opens a
// quoted field that runs to its closing quote, separators and line joins
// included; two quotes inside it stand for one. Up to 25 fields are taken; leading
// blanks are dropped and a run of blanks keeps one blank.
//
// The two variants differ in what a quoted field looks like afterwards:
// - Bank: the quotes become blanks, so a quoted field ends in one blank; in a
//   quoted text holding a letter A-Z the characters ";", ",", "|" and Tab become
//   blanks, while a quoted number ("12,50") keeps its decimal comma.
// - Plain (VAT invoices, contractors): every double quote is dropped, the text
//   inside kept as it is.
#include <string>
#include <string_view>
#include <vector>

namespace qz::shared {

enum class CsvVariant { Bank, Plain };

inline constexpr int kCsvMaxColumns = 25;

// One line of bytes decoded to UTF-8 (valid UTF-8 kept, else read as Windows-1250).
std::string DecodeCsvLine(std::string_view bytes);

// The non-empty lines of a file's bytes, decoded; a leading byte-order mark dropped.
std::vector<std::string> ReadCsvLines(std::string_view fileBytes);

// True when the bytes cannot be a text file (they hold a NUL byte).
bool LooksBinary(std::string_view fileBytes);

// Number of `sep` in the line outside double-quoted fields.
int CountSeparators(std::string_view line, char sep);

struct CsvSeparator {
    char sep = 0;   // 0 when none qualifies
    int count = 0;  // N: separators of the line that qualified
};
CsvSeparator DetectSeparator(const std::vector<std::string>& lines, CsvVariant variant);

// The fields of one record (at most 25), in the variant's form, uncut.
std::vector<std::string> SplitRecord(std::string_view record, char sep, CsvVariant variant);

struct CsvTable {
    CsvSeparator separator;
    std::vector<std::vector<std::string>> rows;  // each at most 25 fields
};
// Detects the separator, joins the records and splits them. No separator: no rows.
CsvTable SplitCsv(const std::vector<std::string>& lines, CsvVariant variant);

}  // namespace qz::shared
