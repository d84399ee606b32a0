#include "shared/CsvSplit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::shared {

namespace {

bool IsBlank(char c) { return c == ' '; }

// Leading blanks dropped, a run of blanks kept as one blank.
std::string SqueezeBlanks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (IsBlank(c)) {
            if (out.empty() || IsBlank(out.back())) continue;
        }
        out.push_back(c);
    }
    return out;
}

bool HoldsLetterAZ(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

// The quote that closes a quoted field whose text begins at `from`: the first
// quote not doubled. npos when there is none in the record.
std::size_t ClosingQuote(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] != '"') continue;
        if (i + 1 < s.size() && s[i + 1] == '"')
            ++i;
        else
            return i;
    }
    return std::string_view::npos;
}

struct SplitRules {
    CsvVariant variant;
    bool squeeze;           // leading blanks dropped, runs of blanks kept as one
    std::size_t maxFields;  // 0: every field
};

// One pass over the record. A quoted field is looked for its closing quote once;
// when there is none the opening quote is an ordinary character. After such a
// quote every quote left in the record is doubled, so a later quoted field is a
// run of quotes that ends where the run ends: the pass stays linear.
std::vector<std::string> Split(std::string_view record, char sep, const SplitRules& rules) {
    const bool bank = rules.variant == CsvVariant::Bank;
    std::vector<std::string> fields;
    std::string field;
    bool fieldStart = true;
    auto endField = [&] {
        // A tab that is not the separator is a blank of the text, never a control
        // character in a table.
        std::replace(field.begin(), field.end(), '\t', ' ');
        fields.push_back(rules.squeeze ? SqueezeBlanks(field) : field);
        field.clear();
        fieldStart = true;
    };
    std::size_t i = 0;
    while (i < record.size()) {
        const char c = record[i];
        if (c == sep) {
            endField();
            if (rules.maxFields && fields.size() == rules.maxFields) return fields;
            ++i;
            continue;
        }
        if (c == '"' && fieldStart) {
            fieldStart = false;
            const std::size_t close = ClosingQuote(record, i + 1);
            if (close == std::string_view::npos) {
                // No closing quote: an ordinary character, a blank in the bank's form.
                if (bank) field.push_back(' ');
                ++i;
                continue;
            }
            std::string inner;
            inner.reserve(close - i);
            for (std::size_t k = i + 1; k < close; ++k) {
                inner.push_back(record[k]);
                if (record[k] == '"') ++k;  // two quotes stand for one
            }
            if (bank) {
                if (HoldsLetterAZ(inner))
                    for (char& ch : inner)
                        if (ch == ';' || ch == ',' || ch == '|' || ch == '\t') ch = ' ';
                field.push_back(' ');
                field += inner;
                field.push_back(' ');
            } else {
                field += inner;
            }
            i = close + 1;
            continue;
        }
        ++i;
        if (c == '"' && !bank) continue;  // a quote inside an unquoted field is dropped
        if (!IsBlank(c)) fieldStart = false;
        field.push_back(c);
    }
    endField();
    if (rules.maxFields && fields.size() > rules.maxFields) fields.resize(rules.maxFields);
    return fields;
}

}  // namespace

std::string_view UpToEndOfFileMark(std::string_view data) { return data.substr(0, data.find('\x1A')); }

void BlankOutControls(std::string& text) { qz::os::BlankOutControlCharacters(text, true, true); }

namespace {

// Blanks as the end of a file may hold them after its end-of-file mark: blanks,
// tabs, line ends, further marks and the zero bytes of a padded block.
bool Padding(std::string_view rest) {
    for (const char c : rest)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\x1A' && c != '\0') return false;
    return true;
}

// The 1-based number of the line that holds byte `at`, lines ending at CR, LF or CRLF.
int LineOf(std::string_view text, std::size_t at) {
    int line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) ++line;
    }
    return line;
}

// How many bytes of a file are judged for being text.
constexpr std::size_t kFirstBlock = 4096;

}  // namespace

int EndOfFileMarkLine(std::string_view data) {
    const std::size_t mark = data.find('\x1A');
    if (mark == std::string_view::npos || Padding(data.substr(mark + 1))) return 0;
    return LineOf(data, mark);
}

int EndOfFileMarkLine(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t mark = lines[i].find('\x1A');
        if (mark == std::string::npos) continue;
        bool more = !Padding(std::string_view(lines[i]).substr(mark + 1));
        for (std::size_t k = i + 1; k < lines.size() && !more; ++k) more = !Padding(lines[k]);
        return more ? int(i) + 1 : 0;
    }
    return 0;
}

std::string EndOfFileMarkText(int line, const std::string& path) {
    return "Znak końca pliku (kod 26) w linii nr " + std::to_string(line) + " zakończył plik :\r" + path +
           "\r\rDalsza część pliku nie została wczytana.";
}

void CleanReadLines(std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto mark = lines[i].find('\x1A');
        if (mark != std::string::npos) {
            lines[i].resize(mark);
            // Nothing of the line before the mark: no line at all, as at the end of a file.
            lines.resize(lines[i].empty() ? i : i + 1);
        }
        if (i < lines.size()) {
            BlankOutControls(lines[i]);
            std::replace(lines[i].begin(), lines[i].end(), '\t', ' ');
        }
    }
}

namespace {

// The Polish letters' bytes in Windows-1250: Ą ą Ć ć Ę ę Ł ł Ń ń Ó ó Ś ś Ź ź Ż ż.
bool Cp1250PolishLetter(unsigned char b) {
    switch (b) {
    case 0xA5: case 0xB9: case 0xC6: case 0xE6: case 0xCA: case 0xEA: case 0xA3: case 0xB3: case 0xD1:
    case 0xF1: case 0xD3: case 0xF3: case 0x8C: case 0x9C: case 0x8F: case 0x9F: case 0xAF: case 0xBF:
        return true;
    default:
        return false;
    }
}

// A Latin letter: ASCII, Latin-1, Latin Extended-A and -B, Latin Extended Additional.
bool LatinLetter(char32_t cp) {
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x1E00 && cp <= 0x1EFF);
}

// A character that stands inside a word: letters of any script, digits and marks;
// not blanks, punctuation, signs, symbols or emoji.
bool WordCharacter(char32_t cp) {
    if (cp < 0x80) return (cp >= U'0' && cp <= U'9') || LatinLetter(cp);
    if (cp < 0xC0) return false;
    return cp != 0xD7 && cp != 0xF7 && !(cp >= 0x2000 && cp <= 0x2BFF) && !(cp >= 0x3000 && cp <= 0x303F) &&
           !(cp >= 0xFE00 && cp <= 0xFE0F) && !(cp >= 0x1F000 && cp <= 0x1FAFF);
}

// A letter of a script other than Latin inside a word: phonetic letters (which
// write no language's words) and Greek, Cyrillic, Hebrew, Arabic, CJK... The
// combining marks belong to the letter before them.
bool OtherScriptLetter(char32_t cp) {
    return cp >= 0x250 && !(cp >= 0x300 && cp <= 0x36F) && !(cp >= 0x1E00 && cp <= 0x1EFF) && WordCharacter(cp);
}

// A two-byte UTF-8 letter of another script as Windows-1250 letters make it by
// chance: both bytes Polish letters there ("ÓŁ" is Cyrillic "ӣ", "ĘŚ" the phonetic
// "ʌ"), or a right-to-left letter (Hebrew, Arabic, Syriac...) whose first byte is
// a letter there, as every first byte but 0xD7 ("×") is (Czech "Ř©" is Arabic "ة",
// "ÝŠ" Syriac).
bool LikelyCp1250Pair(char32_t cp, unsigned char first, unsigned char second) {
    return (Cp1250PolishLetter(first) && Cp1250PolishLetter(second)) || (cp >= 0x590 && first != 0xD7);
}

// How one line (no line break in it) is read.
enum class LineReading { Ascii, Utf8, Cp1250 };

// A line that is not UTF-8 is Windows-1250. A UTF-8 line is UTF-8 in any script,
// unless a word of it is a Latin word (at least as many Latin letters as others)
// holding a character that Windows-1250 letters make by chance: "SPÓŁKA" in
// Windows-1250 is the valid UTF-8 "SPӣKA". A word of another script stays UTF-8
// whatever its characters' bytes ("Марiя" with a Latin "i", "ABC株式会社"), and
// so do bytes that are plausible text both ways ("Ä…" in Windows-1250 is "ą").
LineReading ReadingOf(std::string_view line) {
    bool ascii = true, pair = false;
    int latin = 0, other = 0;  // letters of the current word
    bool cp1250 = false;
    auto endWord = [&] {
        if (pair && latin > 0 && latin >= other) cp1250 = true;
        pair = false;
        latin = other = 0;
    };
    for (std::size_t i = 0; i < line.size();) {
        char32_t cp = 0;
        const int n = qz::os::DecodeUtf8At(line, i, cp);
        if (n == 0) return LineReading::Cp1250;  // not UTF-8
        if (n > 1) ascii = false;
        if (!WordCharacter(cp)) {
            endWord();
        } else if (LatinLetter(cp)) {
            ++latin;
        } else if (OtherScriptLetter(cp)) {
            ++other;
            if (n == 2 && LikelyCp1250Pair(cp, static_cast<unsigned char>(line[i]),
                                           static_cast<unsigned char>(line[i + 1])))
                pair = true;
        }
        i += static_cast<std::size_t>(n);
    }
    endWord();
    if (ascii) return LineReading::Ascii;
    return cp1250 ? LineReading::Cp1250 : LineReading::Utf8;
}

struct FileDecoding {
    std::string text;
    std::vector<int> cp1250Lines;  // read as Windows-1250 in a file whose other lines are UTF-8
};

// Each line read as ReadingOf judges it, whether or not the file is UTF-8 as a
// whole. Runs of lines read alike are converted at once.
FileDecoding DecodeByLines(std::string_view data, bool withText = true) {
    FileDecoding out;
    if (withText) out.text.reserve(data.size() + data.size() / 4);
    bool anyUtf8 = false;
    std::vector<int> cp1250;
    std::size_t runStart = 0;
    bool runCp1250 = false;
    auto flush = [&](std::size_t end) {
        if (!withText) return;
        const std::string_view run = data.substr(runStart, end - runStart);
        if (runCp1250) out.text += qz::os::FromCp1250(run);
        else out.text.append(run);
        runStart = end;
    };
    int lineNumber = 1;
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = start;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        const LineReading reading = ReadingOf(data.substr(start, end - start));
        if (reading != LineReading::Ascii) {
            const bool asCp1250 = reading == LineReading::Cp1250;
            if (asCp1250 != runCp1250) {
                flush(start);
                runCp1250 = asCp1250;
            }
            if (asCp1250) cp1250.push_back(lineNumber);
            else anyUtf8 = true;
        }
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ++end;
        start = end + 1;
        ++lineNumber;
    }
    flush(data.size());
    if (anyUtf8) out.cp1250Lines = std::move(cp1250);
    return out;
}

std::string_view WithoutByteOrderMark(std::string_view data) {
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    return data;
}

}  // namespace

std::string DecodeCsvFile(std::string_view data) {
    data = WithoutByteOrderMark(UpToEndOfFileMark(data));
    std::string text = DecodeByLines(data).text;
    BlankOutControls(text);
    return text;
}

std::vector<int> Cp1250LinesOfUtf8File(std::string_view data) {
    data = WithoutByteOrderMark(UpToEndOfFileMark(data));
    return DecodeByLines(data, false).cp1250Lines;
}

std::string MixedEncodingText(const std::vector<int>& lines, const std::string& path) {
    constexpr std::size_t kNamed = 20;
    std::string numbers;
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i)
        numbers += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > kNamed) numbers += " i " + std::to_string(lines.size() - kNamed) + " innych";
    const bool one = lines.size() == 1;
    return std::string(one ? "Linia nr " : "Linie nr ") + numbers + " pliku :\r" + path + "\r" +
           (one ? "nie jest zapisana" : "nie są zapisane") + " w kodowaniu UTF-8 jak pozostałe linie: odczytano " +
           (one ? "ją" : "je") + " w kodowaniu Windows-1250.\r\rSprawdź, czy polskie litery " +
           (one ? "tej linii" : "tych linii") + " wczytały się poprawnie.";
}

std::vector<std::string> CsvTextLines(std::string_view text, bool keepEmpty) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
        if (end > start || keepEmpty) lines.emplace_back(text.substr(start, end - start));
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ReadCsvLines(std::string_view data) { return CsvTextLines(DecodeCsvFile(data), false); }

bool LooksBinary(std::string_view data) {
    const std::string_view block = data.substr(0, kFirstBlock);
    const std::size_t zero = block.find('\0');
    if (zero == std::string_view::npos) return false;
    // A text file may pad its last block with zero bytes after its end-of-file
    // mark; any other zero byte of the first block (before a mark, or after one
    // that something else follows, as in a binary signature) is no text.
    const std::size_t mark = block.find('\x1A');
    return mark == std::string_view::npos || zero < mark || !Padding(data.substr(mark + 1));
}

bool ImportableAmount(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 2 * kImportAmountLimit) return false;
    // Rounded to the grosz as RoundAmount rounds: the scaled amount moved half a
    // grosz away from zero, its fraction from 0.999995 on carrying to the next grosz.
    const double q = (std::fabs(value) + 0.005) / 0.01;
    const double whole = std::floor(q);
    const double grosze = q - whole >= 0x1.ffff583a53b8fp-1 ? whole + 1 : whole;
    return grosze < kImportAmountLimit * 100;
}

std::string AmountBeyondLimitText(const std::string& field, double amount) {
    const std::string shown = qz::os::FixedText(amount, 2);
    return "Kwota w polu " + field + " : " + shown + " jest zbyt duża.\r" +
           "Kwota musi być mniejsza niż 10 000 000 000 000,00 zł (najwyżej 9 999 999 999 999,99 zł).";
}

void CsvSeparatorCount::Add(std::string_view text) {
    for (const char c : text) {
        if (open_) {
            if (!quoteLast_) {
                if (c == '"')
                    quoteLast_ = true;
                else if (c == sep_)
                    ++sinceOpen_;
                continue;
            }
            quoteLast_ = false;
            if (c == '"') continue;  // two quotes stand for one
            // The quote before closed the field; this character stands outside it.
            open_ = false;
            fieldStart_ = false;
        }
        if (c == sep_) {
            ++settled_;
            fieldStart_ = true;
        } else if (c == '"' && fieldStart_) {
            open_ = true;
            sinceOpen_ = 0;
            fieldStart_ = false;
        } else if (!IsBlank(c)) {
            fieldStart_ = false;
        }
    }
}

int CountSeparators(std::string_view line, char sep) {
    CsvSeparatorCount count(sep);
    count.Add(line);
    return count.Count();
}

CsvSeparator DetectSeparator(const std::vector<std::string>& lines, CsvVariant variant) {
    static const char kCandidates[] = {';', ',', '|', '\t'};
    const std::size_t last = variant == CsvVariant::Plain ? std::min<std::size_t>(1, lines.size()) : lines.size();
    for (std::size_t i = 0; i < last; ++i) {
        for (char sep : kCandidates) {
            const int count = CountSeparators(lines[i], sep);
            if (count >= 5) return {sep, count};
        }
    }
    return {};
}

std::vector<std::string> SplitRecord(std::string_view record, char sep, CsvVariant variant) {
    return Split(record, sep, {variant, true, static_cast<std::size_t>(kCsvMaxColumns)});
}

std::vector<std::string> SplitFieldsAsIs(std::string_view record, char sep, std::size_t maxFields) {
    return Split(record, sep, {CsvVariant::Plain, false, maxFields});
}

CsvTable SplitCsv(const std::vector<std::string>& lines, CsvVariant variant) {
    CsvTable table;
    table.separator = DetectSeparator(lines, variant);
    if (table.separator.sep == 0) return table;
    const char sep = table.separator.sep;
    const int n = table.separator.count;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string record = lines[i++];
        CsvSeparatorCount count(sep);
        count.Add(record);
        while (count.Count() < n && i < lines.size()) {
            count.Add(lines[i]);
            record += lines[i++];
        }
        if (record.empty()) continue;
        table.rows.push_back(SplitRecord(record, sep, variant));
    }
    return table;
}

}  // namespace qz::shared
