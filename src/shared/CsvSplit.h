#pragma once
// The CSV splitter of the program's imports (bank statements, VAT invoices,
// contractors, the cash and exchange-difference files; the warehouse reads its
// contractor files with it too).
//
// Reading: a byte-order mark at the start of any line is dropped, and the lines of
// a file are judged together. A line that is not valid UTF-8 is Windows-1250; one
// holding bytes that Windows-1250 text never makes (a Polish letter in UTF-8, a
// byte Windows-1250 does not define, a sign inside a word, letters of no one
// language together or where their language does not write them, a capital after
// a lower-case letter) is UTF-8. Any other line could be either, its bytes being
// Windows-1250 letters too ("VÔĽA" is the valid UTF-8 "VԼA"), and is read as the
// file's certain lines give. Where certain lines of both kinds stand, or none, such
// a line is Windows-1250 when a Latin word of it holds, in UTF-8, a character that
// Windows-1250 letters of one language make by chance (another script's letter, a
// combining mark or sign, a rare Latin letter, a lower-case letter between
// capitals), and UTF-8 otherwise: bytes that make plausible text both ways read as
// UTF-8 ("Ä…" in Windows-1250 is "ą"). A file with no certain line but such a word
// is Windows-1250. A file in one encoding thus reads as it was written in any
// language, a file holding lines of both keeps both readable, and the import names
// the lines read as Windows-1250 (Cp1250LinesOfUtf8File). The file is cut into
// lines at CR, LF or CRLF; empty lines are skipped. Lines are never cut.
//
// Separators: ";", ",", "|" and Tab are tried in this order; one qualifies when a
// line holds it at least five times outside quoted fields. The bank variant tries
// the lines from the first until one qualifies; the other looks at the first line.
// The number of separators of that line is the reference count N.
//
// Quoted fields: a quote at the start of a field (after blanks) opens a quoted
// field when a closing quote follows in the same record; inside it two quotes
// stand for one and separators do not split. A quote that no quote closes is an
// ordinary character: the record is split at every separator after it.
//
// Records: a line short of N separators is joined with the next line (with
// nothing between) until it holds N or the lines run out; a record still short at
// the end becomes a row all the same. The count goes on from where it stood, so
// joining costs what the appended line costs. Up to 25 fields are taken; leading
// blanks are dropped and a run of blanks keeps one blank.
//
// The two variants differ in what a quote looks like afterwards:
// - Bank: the quotes become blanks, so a quoted field ends in one blank; in a
//   quoted text holding a letter A-Z the characters ";", ",", "|" and Tab become
//   blanks, except a comma with a digit beside it (blanks between them aside), so
//   that an amount written with its currency ("12,50 PLN", ",50 PLN", "PLN ,50")
//   keeps its decimal comma as a quoted number ("12,50") does, and the amount is
//   judged as written. A quote inside an unquoted field is kept.
// - Plain (VAT invoices, contractors, cash files): every double quote is dropped,
//   the text inside kept as it is.
#include <string>
#include <string_view>
#include <vector>

namespace qz::shared {

enum class CsvVariant { Bank, Plain };

inline constexpr int kCsvMaxColumns = 25;

// The file's bytes as UTF-8 text: an end-of-file mark (0x1A) ends the file and the
// byte-order marks are dropped, then the lines are read as above. Every
// character outside the table rule other than tab and the line ends becomes a
// blank (C0, DEL, C1, U+FFFE, U+FFFF, judged on the decoded characters), so that
// none reaches a table (the splitter turns a tab inside a field into a blank as well).
std::string DecodeCsvFile(std::string_view fileBytes);

// The lines (1-based, lines ending at CR, LF or CRLF, up to an end-of-file mark)
// that DecodeCsvFile reads as Windows-1250 in a file whose other non-ASCII lines
// are UTF-8: empty for a file in one encoding. And the import's notice naming them.
std::vector<int> Cp1250LinesOfUtf8File(std::string_view fileBytes);
std::string MixedEncodingText(const std::vector<int>& lines, const std::string& path);

// The bytes before the first end-of-file mark (0x1A), all of them when there is none.
std::string_view UpToEndOfFileMark(std::string_view fileBytes);
// Every character outside the table rule (platform/os/TableText.h) other than tab,
// CR and LF made a blank: C0, DEL, C1, U+FFFE and U+FFFF, of decoded (UTF-8) text.
void BlankOutControls(std::string& text);
// The line (1-based, lines ending at CR, LF or CRLF) at which an end-of-file mark
// (0x1A) ends a file when anything but blanks, line ends and zero bytes follows
// it; 0 when there is no mark or nothing after it. Of the file's bytes, or of its
// lines as read.
int EndOfFileMarkLine(std::string_view fileBytes);
int EndOfFileMarkLine(const std::vector<std::string>& lines);
// The import's notice that the file was ended early at that line.
std::string EndOfFileMarkText(int line, const std::string& path);
// Lines read from a file (decoded) made safe for a table: the lines end at the
// first end-of-file mark (0x1A), and every character outside the table rule of
// them becomes a blank, a tab too.
void CleanReadLines(std::vector<std::string>& lines);

// An amount a table holds to the grosz: a stored amount is a double, exact in
// grosze below about 9*10^13 zł, so an amount of 10^13 zł or more after rounding
// to the grosz (9 999 999 999 999,995 is one) is refused where it is imported or typed.
inline constexpr double kImportAmountLimit = 1e13;
bool ImportableAmount(double value);
// The refusal of a typed amount beyond that limit, naming the field it was typed in.
std::string AmountBeyondLimitText(const std::string& field, double amount);

// The lines of a text cut at CR, LF or CRLF; empty lines kept only when asked.
std::vector<std::string> CsvTextLines(std::string_view text, bool keepEmpty);

// The non-empty lines of a file's bytes, decoded.
std::vector<std::string> ReadCsvLines(std::string_view fileBytes);

// True when the bytes cannot be a text file: the first block holds a zero byte,
// unless it pads the end after an end-of-file mark (0x1A) that nothing else follows.
bool LooksBinary(std::string_view fileBytes);

// The separators of a record outside quoted fields, counted as the record grows:
// Add() takes the next piece, Count() gives the count of the record so far.
class CsvSeparatorCount {
public:
    explicit CsvSeparatorCount(char sep) : sep_(sep) {}
    void Add(std::string_view text);
    int Count() const { return open_ && !quoteLast_ ? settled_ + sinceOpen_ : settled_; }

private:
    char sep_;
    int settled_ = 0;        // separators outside quoted fields
    int sinceOpen_ = 0;      // separators after a quote that nothing has closed yet
    bool fieldStart_ = true;
    bool open_ = false;      // a quote opened a field
    bool quoteLast_ = false; // open, and the last character was a quote (a closing one, or the first of two)
};

// Number of `sep` in the line outside quoted fields.
int CountSeparators(std::string_view line, char sep);

struct CsvSeparator {
    char sep = 0;   // 0 when none qualifies
    int count = 0;  // N: separators of the line that qualified
};
CsvSeparator DetectSeparator(const std::vector<std::string>& lines, CsvVariant variant);

// The fields of one record (at most 25), in the variant's form, uncut.
std::vector<std::string> SplitRecord(std::string_view record, char sep, CsvVariant variant);

// Every field of one record (the first maxFields when given) with the plain quote
// rules and the blanks as they stand (none dropped, none squeezed).
std::vector<std::string> SplitFieldsAsIs(std::string_view record, char sep, std::size_t maxFields = 0);

struct CsvTable {
    CsvSeparator separator;
    std::vector<std::vector<std::string>> rows;  // each at most 25 fields
};
// Detects the separator, joins the records and splits them. No separator: no rows.
CsvTable SplitCsv(const std::vector<std::string>& lines, CsvVariant variant);

}  // namespace qz::shared
