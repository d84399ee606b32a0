/*
 * Changes letter case, converts code pages, and formats or reads amounts on UTF-8 strings. Case
 * mapping runs through MapChars, which decodes a character, applies a mapping and encodes the
 * result; the comparisons use the same Decode and Lower without building strings, so they agree
 * with FoldCase on well-formed text. Amounts are rounded and grouped by FormatAmount, and
 * ParseAmount reads such grouped text back, with BlankAt telling it which bytes are blanks.
 */
#include "platform/os/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <QString>

#include "platform/os/NumberText.h"

namespace qz::os {
namespace {

// Polish capitals and their small letters, as code points.
constexpr char32_t kUpper[] = {0x104, 0x106, 0x118, 0x141, 0x143, 0xD3, 0x15A, 0x179, 0x17B};
// Entry k is the small form of kUpper[k]. A letter added here needs the same place in kUpper and
// in kBase of UpperAsciiFold, as all three are matched by index.
constexpr char32_t kLower[] = {0x105, 0x107, 0x119, 0x142, 0x144, 0xF3, 0x15B, 0x17A, 0x17C};

// Decodes one code point at `i` and advances `i`; a malformed byte is taken as itself.
char32_t Decode(std::string_view s, std::size_t& i) {
    // Needs i below s.size().
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A stray continuation byte, or a lead whose sequence would run past the end, is consumed
    // alone. Since i moves on at every call, the callers' loops come to an end.
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return c;
    }
    // The mask keeps the lead's own bits: 0x1F, 0x0F or 0x07 for one, two or three further bytes.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

// Picks the shortest form by range: 0x141 (Ł) gives 0xC0 | 5 and 0x80 | 1, the bytes C5 81.
void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    for (std::size_t k = 0; k < std::size(kUpper); ++k)
        if (kUpper[k] == c) return kLower[k];
    return c;
}

char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    for (std::size_t k = 0; k < std::size(kLower); ++k)
        if (kLower[k] == c) return kUpper[k];
    return c;
}

template <class F>
std::string MapChars(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {  // fast path for ASCII
            // f must map ASCII to ASCII, as its result is cut to one byte here.
            out += static_cast<char>(f(c));
            ++i;
        } else {
            Encode(f(Decode(s, i)), out);
        }
    }
    return out;
}

std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no code page conversion ") + from + " -> " + to);
    std::string out;
    // Four bytes for each input byte are enough both ways: a CP1250 byte needs at most three in
    // UTF-8 (€ is E2 82 AC).
    out.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // iconv moves src and dst and lowers both counts as it goes, so after an error the next turn
    // resumes where it stopped.
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Unconvertible or broken character: write '?' and skip it whole.
            std::size_t pos = in.size() - srcLeft;
            std::size_t next = pos;
            // In UTF-8 the whole character is passed, so a two-byte Greek letter becomes one '?'
            // and not two.
            if (std::string_view(from) == "UTF-8")
                Decode(in, next);
            else
                ++next;
            if (dstLeft == 0) break;
            *dst++ = '?';
            --dstLeft;
            src += next - pos;
            srcLeft -= next - pos;
        } else {
            break;
        }
    }
    // What dstLeft still counts was never written, so it is cut off.
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}

}  // namespace

std::string FoldCase(std::string_view s) { return MapChars(s, Lower); }
std::string UpperCase(std::string_view s) { return MapChars(s, Upper); }

std::string UpperCaseAllLetters(std::string_view s) {
    // ASCII text is done here without the trip through QString's UTF-16.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

std::string UpperAsciiFold(std::string_view s) {
    static constexpr char kBase[] = {'A', 'C', 'E', 'L', 'N', 'O', 'S', 'Z', 'Z'};
    return MapChars(s, [](char32_t c) -> char32_t {
        // Raising the letter first lets one table serve both cases: ł becomes Ł, then L.
        c = Upper(c);
        for (std::size_t k = 0; k < sizeof kBase; ++k)
            if (c == kUpper[k]) return static_cast<char32_t>(kBase[k]);
        return c;
    });
}

// Orders by lowered code point and not by the Polish alphabet: ł (0x142) comes after z (0x7A).
// When one text is the beginning of the other, the shorter comes first.
int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = Lower(Decode(a, i));
        char32_t cb = Lower(Decode(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    std::size_t i = 0, j = 0;
    // An empty prefix fits every text, as the loop is never entered.
    while (j < prefix.size()) {
        if (i >= text.size()) return false;
        if (Lower(Decode(text, i)) != Lower(Decode(prefix, j))) return false;
    }
    return true;
}

std::string ToCp1250(std::string_view utf8) { return Convert(utf8, "CP1250", "UTF-8"); }
std::string FromCp1250(std::string_view cp) { return Convert(cp, "UTF-8", "CP1250"); }

// Counts the bytes that are not continuation bytes (10xxxxxx): "Łódź" has 7 bytes and 4
// characters.
std::size_t CharCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Steps by whole characters, so the cut falls between them; an n past the end gives the whole
// text.
std::string LeftChars(std::string_view s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        Decode(s, i);
        ++count;
    }
    return std::string(s.substr(0, i));
}

std::string FormatAmount(double value, int decimals, int width) {
    decimals = std::clamp(decimals, 0, 10);
    // The largest double has 309 digits before the point; with the point and 10 decimals it still
    // fits.
    char buf[400];
    // Halves go up, as the amounts are rounded elsewhere; a hair of binary
    // representation error below a half does not lose a grosz.
    const double scale = std::pow(10.0, decimals);
    // For 1.005 at two decimals the product lies just under 100.5; the added 0.000001 lifts the
    // sum over 101, and the result is 1.01. The sign is left off here, so halves go away from
    // zero.
    const double rounded = std::floor(std::fabs(value) * scale + 0.5 + 1e-6) / scale;
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    std::string fixed(buf, res.ptr);
    const std::size_t dot = fixed.find('.');
    const std::string whole = dot == std::string::npos ? fixed : fixed.substr(0, dot);
    std::string out;
    // A blank goes where the digits still to come are a multiple of three: 1234567 gets one before
    // the 2 and one before the 5.
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ' ';
        out += whole[i];
    }
    if (dot != std::string::npos) out += "," + fixed.substr(dot + 1);
    // Judged on the rounded digits, so -0.004 at two decimals gives "0,00" without a sign.
    const bool negative = value < 0 && fixed.find_first_of("123456789") != std::string::npos;
    if (negative) out.insert(0, 1, '-');
    const std::size_t wide = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (out.size() < wide) out.insert(0, wide - out.size(), ' ');
    return out;
}

std::string FormatAmountAllDecimals(double value) {
    const std::string shortest = GeneralText(value, 15);
    const std::size_t point = shortest.find('.');
    const std::size_t exponent = shortest.find_first_of("eE");
    int decimals = 2;
    // An exponent hides how many decimals there are, so the most that FormatAmount allows is
    // taken.
    if (exponent != std::string::npos) decimals = 10;
    else if (point != std::string::npos) decimals = static_cast<int>(shortest.size() - point - 1);
    return FormatAmount(value, std::clamp(decimals, 2, 10));
}

std::size_t BlankAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    if (text[i] == ' ' || text[i] == '\t') return 1;
    // Near the end, compare sees fewer bytes than the pattern has and finds no match, so nothing
    // past the text is read.
    if (text.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (text.compare(i, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t blank = BlankAt(text, i)) {
            i += blank;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::optional<double> ParseAmount(std::string_view text) {
    // The Polish amount as typed: an optional sign, digits, at most one decimal
    // point ("," or "."), blanks anywhere (between thousands). Nothing else: no
    // exponent, no "inf" or "nan", no hexadecimal, which a bare conversion takes.
    std::string t;
    t.reserve(text.size());
    bool digit = false, point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t blank = BlankAt(text, i)) {
            // The loop's own ++i passes the last byte of the blank.
            i += blank - 1;
            continue;
        }
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            t += c;
        } else if ((c == ',' || c == '.') && !point) {
            point = true;
            // Either mark is stored as a point: "1 230,50" collects as "1230.50". A second mark
            // falls through to the refusal, so "1.230,50" gives nothing.
            t += '.';
        } else if ((c == '-' || c == '+') && t.empty()) {
            // t must still be empty, so a sign may follow blanks but not a digit, a point or
            // another sign.
            t += c;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone sign or point, and also ensures that t[0] exists below.
    if (!digit) return std::nullopt;
    // from_chars reads "." whatever the process's locale says.
    double v = 0;
    // from_chars takes a leading minus but not a plus.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
    // A value too large for a double is refused through ec.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace qz::os
