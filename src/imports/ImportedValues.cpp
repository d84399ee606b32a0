#include "imports/ImportedValues.h"

#include "imports/VatInvoiceCsv.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The characters that end a word beside a number: the number's own characters,
// its sign, its brackets and blanks.
bool NumberCharacter(char c) {
    return IsDigitChar(c) || c == ',' || c == '.' || c == ' ' || c == '(' || c == ')' || c == '-' || c == '+';
}

constexpr std::string_view kMinusSign = "\u2212", kEnDash = "\u2013";

bool StartsWithSign(std::string_view s) { return s.starts_with(kMinusSign) || s.starts_with(kEnDash); }
bool EndsWithSign(std::string_view s) { return s.ends_with(kMinusSign) || s.ends_with(kEnDash); }

// The books' currency: "PLN", "zł" or "zl", in any letter case.
bool BooksCurrency(std::string_view word) {
    std::string w;
    for (const char c : word) w.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return w == "PLN" || w == "ZL" || w == "Z\u0141" || w == "Z\u0142";
}

std::string_view Trimmed(std::string_view s) { return WithoutBlanksAround(s); }

// The word that ends (atEnd) or begins the text: every character up to the
// number's own characters, a minus sign or a dash.
std::string_view WordAt(std::string_view s, bool atEnd) {
    std::size_t n = 0;
    while (n < s.size()) {
        const std::string_view rest = atEnd ? s.substr(0, s.size() - n) : s.substr(n);
        if ((atEnd ? EndsWithSign(rest) : StartsWithSign(rest)) ||
            NumberCharacter(atEnd ? rest.back() : rest.front()))
            break;
        ++n;
    }
    return atEnd ? s.substr(s.size() - n) : s.substr(0, n);
}

// Takes one word away from the end or, failing that, the start, keeping it.
bool StripWord(std::string_view& s, std::string& word) {
    for (const bool atEnd : {true, false}) {
        const std::string_view w = WordAt(s, atEnd);
        if (w.empty()) continue;
        word = w;
        s = Trimmed(atEnd ? s.substr(0, s.size() - w.size()) : s.substr(w.size()));
        return true;
    }
    return false;
}

// An amount text taken apart: its plain form and the one word beside it ("" none).
struct AmountParts {
    std::string plain;
    std::string word;
};

std::optional<AmountParts> TakeApart(std::string_view text) {
    std::string blanksOne;  // every kind of blank as a space
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t blank = qz::os::BlankAt(text, i)) {
            blanksOne.push_back(' ');
            i += blank;
        } else {
            blanksOne.push_back(text[i++]);
        }
    }
    AmountParts out;
    std::string_view s = Trimmed(blanksOne);
    bool word = StripWord(s, out.word);
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        s = Trimmed(s.substr(1, s.size() - 2));
        negative = true;
        if (!word) word = StripWord(s, out.word);
    }
    for (const std::string_view sign : {std::string_view("-"), std::string_view("+"), kMinusSign, kEnDash}) {
        if (!s.starts_with(sign)) continue;
        if (negative) return std::nullopt;  // a sign inside brackets says the sign twice
        negative = sign != "+";
        s = Trimmed(s.substr(sign.size()));
        break;
    }
    // Digits and decimal marks; a blank only where thousands are grouped from the
    // left: one to three digits, then groups of three, all before the decimal mark.
    // Anywhere else, beside a mark ("12, 50"), inside a group ("12 50", "1234 567")
    // or after the mark ("12,50 000"), it leaves the amount in doubt.
    bool digit = false;
    bool grouped = false;  // a blank has grouped the digits before
    std::string body;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigitChar(c)) {
            digit = true;
        } else if (c == ' ') {
            std::size_t next = i;
            while (s[next] == ' ') ++next;
            std::size_t group = next;
            while (group < s.size() && IsDigitChar(s[group])) ++group;
            const bool groupEnds = group == s.size() || s[group] == ' ' || s[group] == ',' || s[group] == '.';
            // The digits before the first blank are the first group; every later
            // group is checked as three digits when its blank is met.
            const bool firstGroupFits = grouped || body.size() <= 3;
            const bool beforeMark = body.find_first_of(",.") == std::string::npos;
            if (!IsDigitChar(s[i - 1]) || group - next != 3 || !groupEnds || !beforeMark || !firstGroupFits)
                return std::nullopt;
            grouped = true;
            i = next - 1;
            continue;
        } else if (c != ',' && c != '.') {
            return std::nullopt;
        }
        body.push_back(c);
    }
    if (!digit) return std::nullopt;
    if (body[0] == ',' || body[0] == '.') body.insert(0, "0");
    out.plain = (negative ? "-" : "") + body;
    return out;
}

}  // namespace

std::string_view WithoutBlanksAround(std::string_view s) {
    while (const std::size_t blank = qz::os::BlankAt(s, 0)) s.remove_prefix(blank);
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::size_t n : {1u, 2u, 3u})
            if (s.size() >= n && qz::os::BlankAt(s, s.size() - n) == n) {
                s.remove_suffix(n);
                cut = true;
                break;
            }
    }
    return s;
}

bool HoldsDigit(std::string_view text) {
    for (const char c : text)
        if (IsDigitChar(c)) return true;
    return false;
}

std::optional<std::string> PlainFileAmount(std::string_view text) {
    auto parts = TakeApart(text);
    if (!parts || !(parts->word.empty() || BooksCurrency(parts->word))) return std::nullopt;
    return std::move(parts->plain);
}

std::optional<std::string> ForeignWordBesideAmount(std::string_view text) {
    auto parts = TakeApart(text);
    if (!parts || parts->word.empty() || BooksCurrency(parts->word)) return std::nullopt;
    return std::move(parts->word);
}

std::string NotZlotyText(std::string_view text, std::string_view word) {
    return "kwota \"" + std::string(Trimmed(text)) + "\" nie jest kwotą w złotych: obok liczby stoi \"" +
           std::string(word) + "\", a księgi przyjmują tylko kwoty w złotych (PLN, zł)";
}

std::string FileFractionOfGroszText(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    const std::string_view shown = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    return "kwota \"" + std::string(shown) +
           "\" ma więcej niż dwie cyfry po przecinku: księgi przyjmują kwoty w pełnych groszach";
}

namespace {

// The number of the digits s[from, from + n); -1 when any is not a digit.
int Number(std::string_view s, std::size_t from, std::size_t n) {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (!IsDigitChar(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// A time of day: hours, ":" and minutes, and seconds (with a fraction) when given.
bool TimeOfDay(std::string_view t) {
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    const int hours = Number(t, 0, colon);
    if (hours < 0 || hours > 23 || t.size() < colon + 3) return false;
    const int minutes = Number(t, colon + 1, 2);
    if (minutes < 0 || minutes > 59) return false;
    t.remove_prefix(colon + 3);
    if (t.empty()) return true;
    if (t[0] != ':' || t.size() < 3) return false;
    const int seconds = Number(t, 1, 2);
    if (seconds < 0 || seconds > 59) return false;
    t.remove_prefix(3);
    if (t.empty()) return true;
    return t[0] == '.' && t.size() > 1 && Number(t, 1, t.size() - 1) >= 0;
}

std::string TwoDigits(int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); }

}  // namespace

std::optional<FileDate> ReadFileDate(std::string_view text) {
    std::string_view s = Trimmed(text);
    std::size_t end = 0;
    while (end < s.size() && (IsDigitChar(s[end]) || s[end] == '-' || s[end] == '.' || s[end] == '/')) ++end;
    const std::string_view date = s.substr(0, end);
    if (end < s.size()) {
        // Only a time of day may follow, after a blank or a "T".
        if (s[end] != ' ' && s[end] != 'T') return std::nullopt;
        if (!TimeOfDay(Trimmed(s.substr(end + 1)))) return std::nullopt;
    }
    int year = -1, month = -1, day = -1;
    if (date.size() == 8 && Number(date, 0, 8) >= 0) {
        year = Number(date, 0, 4);
        month = Number(date, 4, 2);
        day = Number(date, 6, 2);
    } else {
        const std::size_t first = date.find_first_of("-./");
        if (first == std::string_view::npos) return std::nullopt;
        const std::size_t second = date.find(date[first], first + 1);
        if (second == std::string_view::npos) return std::nullopt;
        const std::size_t n0 = first, n1 = second - first - 1, n2 = date.size() - second - 1;
        const int g0 = n0 ? Number(date, 0, n0) : -1, g1 = n1 ? Number(date, first + 1, n1) : -1,
                  g2 = n2 ? Number(date, second + 1, n2) : -1;
        if (g0 < 0 || g1 < 0 || g2 < 0 || n1 > 2) return std::nullopt;
        if (n0 == 4 && n2 <= 2) {
            year = g0, month = g1, day = g2;
        } else if (n0 <= 2 && (n2 == 4 || n2 == 2)) {
            // A two-digit year is of this century: the books are kept for 2019.
            day = g0, month = g1, year = n2 == 2 ? 2000 + g2 : g2;
        } else {
            return std::nullopt;
        }
    }
    if (month < 0 || month > 99 || day < 0 || day > 99) return std::nullopt;
    FileDate out{std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day), std::string(date)};
    if (out.day.size() != 10 || !IsCalendarDate(out.day)) return std::nullopt;
    return out;
}

bool FileDateNamesDay(std::string_view text) { return ReadFileDate(text).has_value(); }

bool DigitDateNamesNoDay(std::string_view text) {
    const std::string_view s = Trimmed(text);
    return !s.empty() && IsDigitChar(s[0]) && !FileDateNamesDay(s);
}

std::string FileDateRefusedText(std::string_view text) {
    return "data \"" + std::string(text) + "\" nie jest poprawną datą (RRRR-MM-DD lub DD-MM-RRRR)";
}

}  // namespace qz::imports
