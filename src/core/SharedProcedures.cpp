#include "core/SharedProcedures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>

#include "core/AmountRounding.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::core {

namespace {

// UTF-8 <-> code points, so that positions count characters.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; extra = 1; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; extra = 2; }
        else if ((c >> 3) == 30) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short at the end
            out.push_back(0xFFFD);
            break;
        }
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string Encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) {
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The one character of a one-character text, or 0 for an empty text.
char32_t OneChar(std::string_view s) {
    std::u32string d = Decode(s);
    return d.empty() ? 0 : d[0];
}

template <class Keep>
std::string Filter(std::string_view text, Keep keep) {
    std::u32string out;
    for (char32_t c : Decode(text))
        if (keep(c)) out.push_back(c);
    return Encode(out);
}

// x in fixed notation with the given decimals, "." as decimal point,
// right-aligned in at least `width` characters. As the system's number texts do,
// the value is first taken to 15 significant digits and then rounded half away
// from zero at the last decimal shown, so 12.345 is written 12.35 although its
// double lies a hair below. A value that shows as zero has no minus sign.
std::string FixedText(double x, int width, int decimals) {
    std::string out;
    if (!std::isfinite(x)) return qz::os::FixedText(x, decimals, width);
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 14);
    *written.ptr = '\0';  // d.dddddddddddddde±XX
    std::string digits;
    digits.push_back(buf[0]);
    digits.append(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    const int point = exponent + 1;  // digits in front of the decimal point
    std::string whole, frac;
    if (digits == std::string(15, '0')) {
        whole = "0";
    } else if (point <= 0) {
        whole = "0";
        frac = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= 15) {
        whole = digits + std::string(static_cast<std::size_t>(point - 15), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(point));
        frac = digits.substr(static_cast<std::size_t>(point));
    }
    frac.resize(static_cast<std::size_t>(decimals) + 1, '0');
    const bool up = frac.back() >= '5';
    frac.pop_back();
    std::string number = whole + frac;  // all digits, the point implied
    if (up) {
        int i = static_cast<int>(number.size()) - 1;
        while (i >= 0 && number[static_cast<std::size_t>(i)] == '9') number[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) ++number[static_cast<std::size_t>(i)];
        else number.insert(0, "1");
    }
    const std::size_t wholeLen = number.size() - static_cast<std::size_t>(decimals);
    std::string w = number.substr(0, wholeLen);
    const auto nz = w.find_first_not_of('0');
    w = nz == std::string::npos ? "0" : w.substr(nz);
    out = w;
    if (decimals > 0) out += "." + number.substr(wholeLen);
    const bool zero = number.find_first_not_of('0') == std::string::npos;
    if (x < 0 && !zero) out.insert(0, "-");
    if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

std::function<void()>& BeepHandler() {
    static std::function<void()> h;
    return h;
}

}  // namespace

// --- Text cleaning -----------------------------------------------------------

std::string RemoveSpaces(std::string_view text) {
    return Filter(text, [](char32_t c) { return c != U' '; });
}

std::string RemoveSpacesAndDashes(std::string_view text) {
    return Filter(text, [](char32_t c) { return c != U' ' && c != U'-'; });
}

std::string FirstCommaToDot(std::string_view text) {
    std::string out(text);
    auto p = out.find(',');
    if (p != std::string::npos) out[p] = '.';
    return out;
}

std::string RemoveThreeChars(std::string_view text, std::string_view c1, std::string_view c2, std::string_view c3) {
    const char32_t a = OneChar(c1), b = OneChar(c2), c = OneChar(c3);
    return Filter(text, [&](char32_t x) { return !((a && x == a) || (b && x == b) || (c && x == c)); });
}

std::string KeepNumberChars(std::string_view text) {
    return Filter(text, [](char32_t c) { return c == U',' || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9'); });
}

bool IsWordDelimiter(char32_t c) {
    return (c >= 32 && c <= 38) || (c >= 40 && c <= 57) || c == 60 || c == 62 || c == 63 || c == 92;
}

std::string BlankOutCharSet(std::string_view text) {
    std::u32string d = Decode(text);
    for (char32_t& c : d)
        if (IsWordDelimiter(c)) c = U' ';
    return Encode(d);
}

std::string UpperAsciiFold(std::string_view text) { return qz::os::UpperAsciiFold(text); }

std::string UpperPolish(std::string_view text) { return qz::os::UpperCase(text); }

// --- Padding and number texts ------------------------------------------------

std::string PadRightToLength(std::string_view text, int n) {
    if (n <= 0) return {};
    std::u32string d = Decode(text);
    d.resize(static_cast<std::size_t>(n), U' ');
    return Encode(d);
}

std::string PadLeftWithChar(std::string_view text, int n, std::string_view fill) {
    std::u32string d = Decode(text);
    const char32_t f = OneChar(fill);
    if (f && static_cast<int>(d.size()) < n) d.insert(0, static_cast<std::size_t>(n) - d.size(), f);
    return Encode(d);
}

std::string PadRightWithChar(std::string_view text, int n, std::string_view fill) {
    std::u32string d = Decode(text);
    const char32_t f = OneChar(fill);
    if (f && static_cast<int>(d.size()) < n) d.append(static_cast<std::size_t>(n) - d.size(), f);
    return Encode(d);
}

std::string IntToStrWidth(long long value, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*lld", width, value);
    return buf;
}

std::string FloatToStrFixed(double value, int width, int decimals) {
    return FixedText(value, width, decimals);
}

// --- Amounts -------------------------------------------------------------------

namespace {

// 10^n for the rounding's powers of ten, as std::pow gives them (the text way and
// the arithmetic way must scale by the same double).
double Scale(int n) {
    static const auto table = [] {
        std::array<double, 41> t{};
        for (int i = 0; i < 41; ++i) t[std::size_t(i)] = i == 20 ? 1.0 : std::pow(10.0, i - 20);
        return t;
    }();
    return n >= -20 && n <= 20 ? table[std::size_t(n + 20)] : std::pow(10.0, n);
}

// The scaled value the rounding works on: x moved half a unit away from zero, in
// units of 10^n.
double Scaled(double x, double scale) { return x >= 0 ? (x + scale / 2) / scale : (x - scale / 2) / scale; }

}  // namespace

namespace {

// The whole number w in units of 10^n as the nearest double: a division by an
// exact power of ten for grosze and other fractions, so that 7 grosze are the
// double 0.07 itself (7 * 0.01 is a hair beside it).
double Unscaled(double w, int n, double scale) {
    if (n < 0 && n >= -22) return w / Scale(-n);
    return w * scale;
}

// The smallest double that written with five decimals gives 1.00000: a fraction of
// the scaled value from here on carries to the next whole number. (0.999995 itself
// is not a double; its nearest double lies below it and is written 0.99999.)
constexpr double kCarryEdge = 0x1.ffff583a53b8fp-1;

}  // namespace

double RoundAmountByText(int n, double x) {
    const double scale = Scale(n);
    const double q = Scaled(x, scale);
    if (!std::isfinite(q)) return x;
    // The scaled value written with five decimals, exactly as its double stands
    // (every digit, not fifteen): a value a hair below a whole number is written as
    // that number, so the representation error of the double does not lose a grosz.
    const std::string text = qz::os::FixedText(std::fabs(q), 5);
    const double w = qz::os::ReadNumber(text.substr(0, text.find('.'))).value_or(0.0);
    return Unscaled(q < 0 ? -w : w, n, scale) + 0.0;  // no negative zero
}

bool RoundAmountByArithmetic(int n, double x, double& out) {
    const double scale = Scale(n);
    const double q = Scaled(x, scale);
    if (!std::isfinite(q)) return false;
    // Written with five decimals, the scaled value keeps its whole part unless its
    // fraction (exact as a double) is 0.999995 or more, when it carries to the next
    // number. Both doubles are exact, so the comparison decides every amount.
    const double a = std::fabs(q);
    const double whole = std::floor(a);
    const double w = a - whole >= kCarryEdge ? whole + 1 : whole;
    out = Unscaled(q < 0 ? -w : w, n, scale) + 0.0;  // no negative zero
    return true;
}

double RoundAmount(int n, double x) {
    double r;
    return RoundAmountByArithmetic(n, x, r) ? r : RoundAmountByText(n, x);
}

namespace {
// Beyond the 15-character grouped form.
bool BeyondGroupedForm(double x) { return x > 999999999.99 || x < -99999999.99; }
}  // namespace

std::string FormatAmountGrouped(double x) {
    if (BeyondGroupedForm(x)) return qz::os::FormatAmount(x, 2, 15);
    const std::string t = FixedText(x, 15, 2);
    // t is 15 characters with the decimal point at position 13 (1-based).
    auto part = [&](int from1, int count) { return t.substr(static_cast<std::size_t>(from1 - 1), static_cast<std::size_t>(count)); };
    return " " + part(4, 3) + " " + part(7, 3) + " " + part(10, 3) + "," + part(14, 2);
}

namespace {

struct WordTable {
    const char* hundreds[10];
    const char* teens[10];
    const char* tens[10];
    const char* units[10];
};

const WordTable kPolish = {
    {"", " STO ", " DWIEŚCIE ", " TRZYSTA ", " CZTERYSTA ", " PIĘĆSET ", " SZEŚĆSET ", " SIEDEMSET ", " OSIEMSET ",
     " DZIEWIĘĆSET "},
    {" DZIESIĘĆ ", " JEDENAŚCIE ", " DWANAŚCIE ", " TRZYNAŚCIE ", " CZTERNAŚCIE ", " PIĘTNAŚCIE ", " SZESNAŚCIE ",
     " SIEDEMNAŚCIE ", " OSIEMNAŚCIE ", " DZIEWIĘTNAŚCIE "},
    {"", "", " DWADZIEŚCIA ", " TRZYDZIEŚCI ", " CZTERDZIEŚCI ", " PIĘĆDZIESIĄT ", " SZEŚĆDZIESIĄT ",
     " SIEDEMDZIESIĄT ", " OSIEMDZIESIĄT ", " DZIEWIĘĆDZIESIĄT "},
    {"", " JEDEN ", " DWA ", " TRZY ", " CZTERY ", " PIĘĆ ", " SZEŚĆ ", " SIEDEM ", " OSIEM ", " DZIEWIĘĆ "}};

const WordTable kEnglish = {
    {"", " HUNDRED ", " TWO HUNDRED ", " THREE HUNDRED ", " FOUR HUNDRED ", " FIVE HUNDRED ", " SIX HUNDRED ",
     " SEVEN HUNDRED ", " EIGHT HUNDRED ", " NINE HUNDRED "},
    {" TEN ", " ELEVEN ", " TWELVE ", " THIRTEEN ", " FOURTEEN ", " FIFTEEN ", " SIXTEEN ", " SEVENTEEN ",
     " EIGHTEEN ", " NINETEEN "},
    {"", "", " TWENTY ", " THIRTY ", " FORTY ", " FIFTY ", " SIXTY ", " SEVENTY ", " EIGHTY ", " NINETY "},
    {"", " ONE ", " TWO ", " THREE ", " FOUR ", " FIVE ", " SIX ", " SEVEN ", " EIGHT ", " NINE "}};

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Words of one group of three characters (hundreds, tens, units); characters
// that are not digits add nothing.
std::string GroupWords(const WordTable& w, const std::string& g) {
    std::string out;
    const int h = Digit(g[0]), t = Digit(g[1]), u = Digit(g[2]);
    if (h >= 1) out += w.hundreds[h];
    if (t == 1) {
        if (u >= 0) out += w.teens[u];
        else out += w.teens[0];
        return out;
    }
    if (t >= 2) out += w.tens[t];
    if (u >= 1) out += w.units[u];
    return out;
}

bool HasNonZeroDigit(const std::string& g) {
    for (char c : g)
        if (c >= '1' && c <= '9') return true;
    return false;
}

}  // namespace

std::string AmountInWords(std::string_view currency, int language, double x) {
    // The words read the digits from their places in a 15-character text: the
    // grouped form, or beyond it the plain fixed text.
    const std::string s = (BeyondGroupedForm(x) ? FixedText(x, 15, 2) : FormatAmountGrouped(x)).substr(0, 15);
    const std::string grosze = s.size() >= 15 ? s.substr(13, 2) : std::string();
    std::string words;
    if (language == 0 || language == 1) {
        const WordTable& w = language == 0 ? kPolish : kEnglish;
        std::vector<std::string> groups;
        std::vector<const char*> scales;
        if (x <= 999999999.99) {
            groups = {s.substr(1, 3), s.substr(5, 3), s.substr(9, 3)};
            scales = language == 0 ? std::vector<const char*>{"mln ", "tyś "}
                                   : std::vector<const char*>{"million ", "thousand "};
        } else {
            groups = {s.substr(0, 3), s.substr(3, 3), s.substr(6, 3), s.substr(9, 3)};
            scales = language == 0 ? std::vector<const char*>{"mld ", "mln ", "tyś "}
                                   : std::vector<const char*>{"billion ", "million ", " thousand "};
        }
        for (std::size_t i = 0; i < groups.size(); ++i) {
            words += GroupWords(w, groups[i]);
            if (i + 1 < groups.size() && HasNonZeroDigit(groups[i])) words += scales[i];
        }
    }
    return words + " " + std::string(currency) + " " + grosze + "/100";
}

BalanceSides SplitBalance(int n, double wn, double ma) {
    BalanceSides b;
    if (wn >= ma) b.wn = RoundAmount(n, wn - ma);
    else b.ma = RoundAmount(n, ma - wn);
    return b;
}

void SplitBalanceSides(int n, double wn, double ma) {
    const BalanceSides b = SplitBalance(n, wn, ma);
    Ctx().BalanceWn = b.wn;
    Ctx().BalanceMa = b.ma;
}

// --- Word search ---------------------------------------------------------------

void SetErrorBeepHandler(std::function<void()> handler) { BeepHandler() = std::move(handler); }

void ErrorBeep() {
    if (BeepHandler()) BeepHandler()();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

int LastWordStart(std::string_view text) {
    const std::u32string d = Decode(text);
    if (d.empty()) return 0;
    if (IsWordDelimiter(d.back())) return static_cast<int>(d.size());
    for (std::size_t i = d.size(); i-- > 0;)
        if (IsWordDelimiter(d[i])) return static_cast<int>(i) + 1;
    return 0;
}

namespace {
int Length(std::string_view s) { return static_cast<int>(Decode(s).size()); }
std::string Left(std::string_view s, int n) {
    std::u32string d = Decode(s);
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) < d.size()) d.resize(static_cast<std::size_t>(n));
    return Encode(d);
}
bool BelowMax(int length, int maxLength) { return maxLength <= 0 || length < maxLength; }

void CaretToEnd(SearchEdit& edit) {
    edit.caret = Length(edit.text);
    edit.autoSelect = false;
    edit.focused = true;
    Ctx().SearchPrefix.clear();
}
}  // namespace

void SearchEditKeyPress(const SearchEdit& edit, char32_t key) {
    WorkingContext& c = Ctx();
    c.SearchCaret = edit.caret;
    const int len = Length(edit.text);
    if (c.SearchCaret == len && BelowMax(c.SearchCaret, edit.maxLength)) {
        if (len <= 1) {
            c.SearchPending = true;
            c.SearchWordStart = 0;
        } else {
            c.SearchPending = false;
        }
        if (c.SearchWordStart > 0 && c.SearchWordStart > len) {  // the text was shortened
            c.SearchMatch = edit.text;
            c.SearchWordStart = LastWordStart(c.SearchMatch);
        }
        const std::string keyText = Encode(std::u32string(1, key));
        if (IsWordDelimiter(key)) {
            c.SearchMatch = edit.text + keyText;
            c.SearchWordStart = LastWordStart(c.SearchMatch);
        }
        if (key >= 32 && key <= 255) {
            std::u32string typed = Decode(qz::os::UpperCase(edit.text + keyText));
            const std::size_t from = static_cast<std::size_t>(std::max(0, c.SearchWordStart));
            c.SearchPrefix = from < typed.size() ? Encode(typed.substr(from)) : std::string();
        }
    } else {
        c.SearchPrefix.clear();
    }
}

void SearchEditAccept(SearchEdit& edit, std::string_view word) {
    WorkingContext& c = Ctx();
    if (c.SearchPending) {
        c.SearchMatch = std::string(word) + " ";
        c.SearchPending = false;
        c.SearchWordStart = Length(c.SearchMatch);
    } else if (BelowMax(Length(c.SearchMatch), edit.maxLength)) {
        c.SearchMatch = Left(c.SearchMatch, c.SearchWordStart) + std::string(word) + " ";
        c.SearchWordStart = Length(c.SearchMatch);
    } else {
        ErrorBeep();
    }
    edit.text = c.SearchMatch;
    CaretToEnd(edit);
}

void SearchEditFinish(SearchEdit& edit) { CaretToEnd(edit); }

void TakeSearchWord() {
    WorkingContext& c = Ctx();
    std::u32string rest = Decode(c.SearchRest);
    auto firstBlank = [&] {
        auto p = rest.find(U' ');
        return p == std::u32string::npos ? 0 : static_cast<int>(p) + 1;
    };
    int pos = firstBlank();
    while (pos == 1) {
        rest.erase(0, 1);
        pos = firstBlank();
    }
    c.SearchBlankPos = pos;
    c.SearchWord = pos > 5 ? Encode(rest.substr(0, static_cast<std::size_t>(pos - 1))) : std::string();
    if (pos > 0) {
        std::u32string behind = rest.substr(static_cast<std::size_t>(pos));
        auto close = behind.find(U']');
        if (close != std::u32string::npos) behind.resize(close + 1);
        rest = behind;
    }
    c.SearchRest = Encode(rest);
}

}  // namespace qz::core
