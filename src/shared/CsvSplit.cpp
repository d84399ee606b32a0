#include "shared/CsvSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <QChar>

#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::shared {

namespace {

bool IsBlank(char c) { return c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// True when the nearest character other than a blank before or after position k
// is a digit.
bool BesideDigit(const std::string& s, std::size_t k) {
    std::size_t before = k;
    while (before > 0 && IsBlank(s[before - 1])) --before;
    std::size_t after = k + 1;
    while (after < s.size() && IsBlank(s[after])) ++after;
    return (before > 0 && IsDigit(s[before - 1])) || (after < s.size() && IsDigit(s[after]));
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
                // A comma beside a digit may be a decimal comma ("12,50 PLN", ",50 PLN",
                // "PLN ,50"): made a blank, it would turn the amount into another one
                // ("12 50" or "50"). It stays, and the amount is judged as written.
                if (HoldsLetterAZ(inner))
                    for (std::size_t k = 0; k < inner.size(); ++k) {
                        char& ch = inner[k];
                        if ((ch == ';' || ch == ',' || ch == '|' || ch == '\t') &&
                            !(ch == ',' && BesideDigit(inner, k)))
                            ch = ' ';
                    }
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

// --- The encoding of a file's lines -------------------------------------------------
//
// Windows-1250 text whose bytes happen to be valid UTF-8 is made of letters with a
// diacritic (the first byte of a UTF-8 sequence) followed by letters from the
// range 0x80-0xBF (Ł ł Ą ą Ś ś Ź ź Ż ż Š š Ť ť Ž ž Ľ ľ Ş ş). A line is judged by
// what its sequences can be: one that is not UTF-8 is Windows-1250, one holding a
// sequence that Windows-1250 text does not make is UTF-8, and the rest could be
// either; the file's certain lines then decide those.

// The letters of each language as Windows-1250 bytes, upper and lower case.
enum : std::uint8_t {
    kPolish = 1, kCzech = 2, kSlovak = 4, kHungarian = 8, kGerman = 16, kSlovenian = 32, kCroatian = 64,
    kRomanian = 128
};

struct AlphabetBytes {
    std::uint8_t language;
    std::string_view bytes;
};
constexpr AlphabetBytes kAlphabets[] = {
    {kPolish, "\x8C\x8F\x9C\x9F\xA3\xA5\xAF\xB3\xB9\xBF\xC6\xCA\xD1\xD3\xE6\xEA\xF1\xF3"},
    {kCzech, "\x8A\x8D\x8E\x9A\x9D\x9E\xC1\xC8\xC9\xCC\xCD\xCF\xD2\xD3\xD8\xD9\xDA\xDD\xE1\xE8\xE9\xEC\xED\xEF\xF2\xF3"
             "\xF8\xF9\xFA\xFD"},
    {kSlovak, "\x8A\x8D\x8E\x9A\x9D\x9E\xBC\xBE\xC0\xC1\xC4\xC5\xC8\xC9\xCD\xCF\xD2\xD3\xD4\xDA\xDD\xE0\xE1\xE4\xE5\xE8"
              "\xE9\xED\xEF\xF2\xF3\xF4\xFA\xFD"},
    {kHungarian, "\xC1\xC9\xCD\xD3\xD5\xD6\xDA\xDB\xDC\xE1\xE9\xED\xF3\xF5\xF6\xFA\xFB\xFC"},
    {kGerman, "\xC4\xD6\xDC\xDF\xE4\xF6\xFC"},
    {kSlovenian, "\x8A\x8E\x9A\x9E\xC8\xE8"},
    {kCroatian, "\x8A\x8E\x9A\x9E\xC6\xC8\xD0\xE6\xE8\xF0"},
    {kRomanian, "\xAA\xBA\xC2\xC3\xCE\xDE\xE2\xE3\xEE\xFE"},
};

struct ByteTable {
    std::array<std::uint8_t, 256> languages{};  // the languages whose letter the byte is
    std::array<bool, 256> letter{};             // a letter in Windows-1250, of any language
    std::array<bool, 256> closing{};            // punctuation that may end a word: … ’ “ ” › »
    std::array<bool, 256> undefined{};          // no character in Windows-1250
    std::array<bool, 256> upper{};              // a capital letter in Windows-1250
};

constexpr ByteTable MakeByteTable() {
    ByteTable t;
    for (const auto& a : kAlphabets)
        for (const char c : a.bytes) t.languages[static_cast<unsigned char>(c)] |= a.language;
    for (int b : {0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA3, 0xA5, 0xAA, 0xAF, 0xB3, 0xB9, 0xBA,
                  0xBC, 0xBE, 0xBF})
        t.letter[b] = true;
    for (int b = 0xC0; b <= 0xFE; ++b) t.letter[b] = b != 0xD7 && b != 0xF7;
    for (int b : {0x85, 0x92, 0x93, 0x94, 0x9B, 0xBB}) t.closing[b] = true;
    for (int b : {0x81, 0x83, 0x88, 0x90, 0x98}) t.undefined[b] = true;
    for (int b : {0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0xA3, 0xA5, 0xAA, 0xAF, 0xBC}) t.upper[b] = true;
    for (int b = 0xC0; b <= 0xDE; ++b) t.upper[b] = b != 0xD7;
    return t;
}
constexpr ByteTable kBytes = MakeByteTable();

// A Latin letter: ASCII, Latin-1, Latin Extended-A and -B, Latin Extended Additional.
bool LatinLetter(char32_t cp) {
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x1E00 && cp <= 0x1EFF);
}

// A Latin letter that the languages of Europe and Vietnamese write every day:
// Latin-1, Latin Extended-A, Romanian Ș ș Ț ț and Latin Extended Additional.
// The rest of Latin Extended-B ("Ư", "Ɯ") and the phonetic letters are rare.
bool EverydayLatinLetter(char32_t cp) {
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
           (cp >= 0xC0 && cp <= 0x17F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x218 && cp <= 0x21B) ||
           (cp >= 0x1E00 && cp <= 0x1EFF);
}

// The Arabic and Persian punctuation, number signs and digits (comma, semicolon,
// question mark, full stop, Arabic-Indic and Persian digits, their decimal and
// thousands separators): they stand between words, as their Latin forms do.
bool ArabicPunctuationOrDigit(char32_t cp) {
    return (cp >= 0x600 && cp <= 0x60F) || (cp >= 0x61B && cp <= 0x61F) || (cp >= 0x660 && cp <= 0x66D) ||
           cp == 0x6D4 || cp == 0x6DD || cp == 0x6DE || cp == 0x6E9 || (cp >= 0x6F0 && cp <= 0x6F9) || cp == 0x6FD ||
           cp == 0x6FE;
}

// A character that stands inside a word: letters of any script, digits and marks;
// not blanks, punctuation, signs, symbols or emoji.
bool WordCharacter(char32_t cp) {
    if (cp < 0x80) return (cp >= U'0' && cp <= U'9') || LatinLetter(cp);
    if (cp < 0xC0) return false;
    return cp != 0xD7 && cp != 0xF7 && !ArabicPunctuationOrDigit(cp) && !(cp >= 0x2000 && cp <= 0x2BFF) &&
           !(cp >= 0x3000 && cp <= 0x303F) && !(cp >= 0xFE00 && cp <= 0xFE0F) && !(cp >= 0x1F000 && cp <= 0x1FAFF);
}

// A letter of a script other than Latin inside a word: phonetic letters (which
// write no language's words) and Greek, Cyrillic, Hebrew, Arabic, CJK... The
// combining marks belong to the letter before them.
bool OtherScriptLetter(char32_t cp) {
    return cp >= 0x250 && !(cp >= 0x300 && cp <= 0x36F) && !(cp >= 0x1E00 && cp <= 0x1EFF) && WordCharacter(cp);
}

// The Polish letters in UTF-8: no Windows-1250 text holds their two bytes ("ł" would
// be "Ĺ‚", "ó" "Ăł", "ż" "ĹĽ").
bool PolishLetter(char32_t cp) {
    static constexpr std::u32string_view kPolishLetters = U"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
    return kPolishLetters.find(cp) != std::u32string_view::npos;
}

bool UpperLetter(char32_t cp) { return QChar::isUpper(cp); }

// How one line (no line break in it) can be read.
enum class LineKind : std::uint8_t {
    Ascii,   // either way the same
    Cp1250,  // not UTF-8
    Utf8,    // UTF-8 that Windows-1250 text does not make
    Either,  // valid UTF-8 whose bytes are Windows-1250 letters as well
};

struct LineJudgement {
    LineKind kind = LineKind::Ascii;
    // Of a line that could be either: a Latin word of it holds, in UTF-8, a
    // character that Windows-1250 letters make by chance ("SPÓŁKA" in Windows-1250
    // is the valid UTF-8 "SPӣKA", "KNĚŽMOST" a combining mark, "uprzężą" Hangul).
    bool cp1250Word = false;
};

// The bytes are Windows-1250 letters of one language, all of them.
bool OneLanguage(std::string_view seq) {
    std::uint8_t languages = 0xFF;
    for (const char c : seq) languages &= kBytes.languages[static_cast<unsigned char>(c)];
    return languages != 0;
}

// What a sequence of UTF-8 bytes tells of its line. Windows-1250 text makes only a
// letter followed by letters of its own language, or by punctuation where a word
// ends ("Ó”"). It never makes a byte it does not define, a first byte that is no
// letter ("×"), a sign inside a word ("Ä…K" is "ąK") or a Polish letter in UTF-8:
// such a sequence is certain evidence of UTF-8. Letters of no one language together
// ("ÄŚ" is "Č", "ĂĽ" "ü") are evidence too, unless the UTF-8 character is itself no
// letter of a Latin word (a Hungarian name "ERÖŠ" holds the Armenian "֊" in UTF-8);
// so are letters where their language does not write them.
enum class Evidence { None, Letters, Certain };
Evidence Utf8Evidence(std::string_view seq, char32_t cp, char32_t before, int next) {
    if (PolishLetter(cp)) return Evidence::Certain;
    for (std::size_t k = 0; k < seq.size(); ++k) {
        const auto b = static_cast<unsigned char>(seq[k]);
        if (kBytes.undefined[b]) return Evidence::Certain;
        if (kBytes.letter[b]) continue;
        const bool wordEnds = next < 0 || !((next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z') ||
                                            (next >= 'a' && next <= 'z') || next >= 0x80);
        if (k == 0 || k + 1 < seq.size() || !kBytes.closing[b] || !wordEnds) return Evidence::Certain;
        return Evidence::None;  // a letter and the punctuation that ends its word
    }
    if (!OneLanguage(seq)) return Evidence::Letters;
    // Romanian "Ă", Slovak "Ä" and "Ĺ" start no word, and "Ä" follows only b, p, m
    // or v: "ú" at the start of a word would be "Ăş", "ž" "Ĺľ", "Ď" in "BUĎ" "ÄŽ".
    const auto lead = static_cast<unsigned char>(seq[0]);
    if ((lead == 0xC3 || lead == 0xC4 || lead == 0xC5) && !LatinLetter(before)) return Evidence::Letters;
    if (lead == 0xC4 && std::u32string_view(U"BbPpMmVv").find(before) == std::u32string_view::npos)
        return Evidence::Letters;
    return Evidence::None;
}

// The character a sequence of Windows-1250 letters of one language makes in UTF-8,
// when no Latin word holds it: another script's letter, a combining mark, a sign
// or a rare Latin letter (Slovak "ÔĽ" is Armenian "Լ", Czech "ĚŽ" a combining
// mark, Romanian "ÂŞ" "ª", Polish "ĆŻ" "Ư"; Czech "ÝŠ" Syriac). A right-to-left
// letter is one too when its first byte is a letter (Czech "Ř©" is Arabic "ة").
bool StrayInLatinWord(std::string_view seq, char32_t cp) {
    if (OneLanguage(seq) && !EverydayLatinLetter(cp)) return true;
    return seq.size() == 2 && cp >= 0x590 && OtherScriptLetter(cp) && kBytes.letter[static_cast<unsigned char>(seq[0])];
}

LineJudgement JudgeLine(std::string_view line) {
    LineJudgement out;
    bool utf8 = false;          // evidence of UTF-8
    bool stray = false;         // the current word holds a stray character
    bool weakEvidence = false;  // the current word holds evidence that a Latin word of it would void
    int latin = 0, other = 0;   // letters of the current word
    char32_t previous = 0, previous2 = 0;  // the character before, and the one before it
    bool lowerBetween = false;  // the character before is a lower-case letter of one language after a capital
    // The letter case of the Windows-1250 reading: of the letter before and the one
    // before it (0 none, 1 lower, 2 upper), and whether the last sequence was an
    // odd character of the word in UTF-8.
    int caseBefore = 0, caseBefore2 = 0;
    bool lastOdd = false, lastFromSequence = false;
    auto endWord = [&] {
        const bool latinWord = latin > 0 && latin >= other;
        if (stray && latinWord) out.cp1250Word = true;
        else if (weakEvidence && !latinWord) utf8 = true;  // another script's word: "دبي" is UTF-8
        stray = weakEvidence = false;
        latin = other = 0;
        caseBefore = caseBefore2 = 0;
    };
    // One letter of the Windows-1250 reading: Windows-1250 words are written in
    // lower case, in capitals or with a capital first, so a capital after a
    // lower-case letter, or a lower-case letter after two capitals, where one of
    // them is a byte of a UTF-8 sequence, is UTF-8 read wrong ("čevlji" would be "ÄŤevlji").
    auto caseOf = [&](int letterCase, bool fromSequence) {
        const bool involved = fromSequence || lastFromSequence;
        if (involved && ((caseBefore == 1 && letterCase == 2) || (caseBefore2 == 2 && caseBefore == 2 && letterCase == 1))) {
            if (lastOdd) weakEvidence = true;
            else utf8 = true;
        }
        caseBefore2 = caseBefore;
        caseBefore = letterCase;
        lastFromSequence = fromSequence;
    };
    for (std::size_t i = 0; i < line.size();) {
        char32_t cp = 0;
        const int n = qz::os::DecodeUtf8At(line, i, cp);
        if (n == 0) return {LineKind::Cp1250, false};  // not UTF-8
        const std::string_view seq = line.substr(i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
        if (utf8) continue;  // settled: the rest is only checked for being UTF-8
        if (lowerBetween && LatinLetter(cp) && UpperLetter(cp)) stray = true;
        lowerBetween = false;
        if (n == 1) {
            if (!WordCharacter(cp)) {
                endWord();
            } else if (LatinLetter(cp)) {
                ++latin;
                caseOf(cp <= U'Z' ? 2 : 1, false);
            } else {
                caseBefore = caseBefore2 = 0;  // a digit
            }
            previous2 = std::exchange(previous, cp);
            continue;
        }
        out.kind = LineKind::Either;
        const int next = i < line.size() ? static_cast<unsigned char>(line[i]) : -1;
        const Evidence evidence = Utf8Evidence(seq, cp, previous, next);
        const bool strayCharacter = StrayInLatinWord(seq, cp);
        // A character that a Latin word would not hold in UTF-8: its evidence counts
        // only outside Latin words.
        const bool odd = strayCharacter || (!EverydayLatinLetter(cp) && WordCharacter(cp));
        if (evidence == Evidence::Certain && !strayCharacter) {
            utf8 = true;
            continue;
        }
        if (evidence != Evidence::None) weakEvidence = true;
        if (!odd && evidence != Evidence::None) {
            utf8 = true;
            continue;
        }
        lastOdd = odd;
        if (strayCharacter) {
            ++other;
            stray = true;
        } else if (!WordCharacter(cp)) {
            endWord();
            previous2 = std::exchange(previous, cp);
            continue;
        } else if (LatinLetter(cp)) {
            ++latin;
            // A lower-case letter after capitals: Slovak "DEVÄŤ" is the valid UTF-8 "DEVč",
            // Romanian "PĂŞUNE" "PêUNE".
            lowerBetween = OneLanguage(seq) && LatinLetter(previous) && UpperLetter(previous) && !UpperLetter(cp);
            if (lowerBetween && LatinLetter(previous2) && UpperLetter(previous2)) stray = true;
        } else if (OtherScriptLetter(cp) || odd) {
            ++other;
        }
        for (const char c : seq) {
            const auto b = static_cast<unsigned char>(c);
            if (kBytes.letter[b]) caseOf(kBytes.upper[b] ? 2 : 1, true);
            else caseBefore = caseBefore2 = 0;
        }
        previous2 = std::exchange(previous, cp);
    }
    if (!utf8) endWord();
    if (utf8) return {LineKind::Utf8, false};
    return out;
}

struct LineSpan {
    std::size_t start;  // the line's first byte after a byte-order mark
    bool byteOrderMark;
    LineJudgement judgement;
};

struct FileDecoding {
    std::string text;
    std::vector<int> cp1250Lines;  // read as Windows-1250 in a file whose other lines are UTF-8
};

// The lines judged together. A line that is not UTF-8 is Windows-1250, and one
// holding what Windows-1250 never makes is UTF-8. A line that could be either is
// read as the file's certain lines give: Windows-1250 when all of them are, UTF-8
// when all are; in a file of certain lines of both kinds, or of none, it is
// Windows-1250 when a Latin word of it holds a stray character in UTF-8, else
// UTF-8 (bytes that make plausible text both ways). A file with no certain line but
// a line with such a word is Windows-1250 throughout. A byte-order mark at the
// start of a line is dropped, as at the start of the file.
FileDecoding DecodeByLines(std::string_view data, bool withText = true) {
    std::vector<LineSpan> lines;
    bool certainCp1250 = false, certainUtf8 = false, strayWord = false;
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = start;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        const bool mark = data.substr(start, 3) == "\xEF\xBB\xBF";
        const std::size_t from = mark ? start + 3 : start;
        const LineJudgement j = JudgeLine(data.substr(from, end - from));
        certainCp1250 |= j.kind == LineKind::Cp1250;
        certainUtf8 |= j.kind == LineKind::Utf8;
        strayWord |= j.cp1250Word;
        lines.push_back({from, mark, j});
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ++end;
        start = end + 1;
    }
    const bool eitherAsCp1250 = certainCp1250 ? !certainUtf8 : !certainUtf8 && strayWord;

    FileDecoding out;
    if (withText) out.text.reserve(data.size() + data.size() / 4);
    std::vector<int> cp1250;
    bool anyUtf8 = false;
    std::size_t runStart = 0;
    bool runCp1250 = false;
    auto flush = [&](std::size_t end) {
        if (!withText) return;
        const std::string_view run = data.substr(runStart, end - runStart);
        if (runCp1250) out.text += qz::os::FromCp1250(run);
        else out.text.append(run);
        runStart = end;
    };
    int lineNumber = 0;
    for (const LineSpan& line : lines) {
        ++lineNumber;
        if (line.byteOrderMark) {
            flush(line.start - 3);  // the mark goes
            runStart = line.start;
        }
        const LineJudgement& j = line.judgement;
        if (j.kind == LineKind::Ascii) continue;
        const bool asCp1250 = j.kind == LineKind::Cp1250 ||
                              (j.kind == LineKind::Either && (eitherAsCp1250 || j.cp1250Word));
        if (asCp1250 != runCp1250) {
            flush(line.start);
            runCp1250 = asCp1250;
        }
        if (asCp1250) cp1250.push_back(lineNumber);
        else anyUtf8 = true;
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
    const std::string shown = qz::os::FormatAmount(amount);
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
