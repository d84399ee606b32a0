#include "imports/ImportedValues.h"

#include <array>

#include "imports/VatInvoiceCsv.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

bool AsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::string_view, 3> kCurrencySigns = {"\u20ac", "$", "\u00a3"};
constexpr std::string_view kLUpper = "\u0141", kLLower = "\u0142";

// A run of letters as a currency's name: a three-letter code, or "zł" / "zl" in any case.
bool CurrencyWord(std::string_view word) {
    if (word.size() == 3 && AsciiLetter(word[0]) && AsciiLetter(word[1]) && AsciiLetter(word[2])) return true;
    if (word.empty() || (word[0] != 'Z' && word[0] != 'z')) return false;
    const std::string_view rest = word.substr(1);
    return rest == "L" || rest == "l" || rest == kLUpper || rest == kLLower;
}

// The bytes of the currency that ends (atEnd) or begins the text; 0 when none. A
// word counts only whole: the letters around it are all of it.
std::size_t CurrencyLength(std::string_view s, bool atEnd) {
    for (const std::string_view sign : kCurrencySigns)
        if (atEnd ? s.ends_with(sign) : s.starts_with(sign)) return sign.size();
    std::size_t n = 0;
    while (n < s.size()) {
        const std::string_view rest = atEnd ? s.substr(0, s.size() - n) : s.substr(n);
        if (atEnd ? (rest.ends_with(kLUpper) || rest.ends_with(kLLower))
                  : (rest.starts_with(kLUpper) || rest.starts_with(kLLower)))
            n += 2;
        else if (AsciiLetter(atEnd ? rest.back() : rest.front()))
            n += 1;
        else
            break;
    }
    if (n == 0) return 0;
    return CurrencyWord(atEnd ? s.substr(s.size() - n) : s.substr(0, n)) ? n : 0;
}

// Takes one currency away from the end or, failing that, the start.
bool StripCurrency(std::string& s) {
    if (const std::size_t n = CurrencyLength(s, true)) {
        s.resize(s.size() - n);
        return true;
    }
    if (const std::size_t n = CurrencyLength(s, false)) {
        s.erase(0, n);
        return true;
    }
    return false;
}

}  // namespace

bool HoldsDigit(std::string_view text) {
    for (const char c : text)
        if (IsDigitChar(c)) return true;
    return false;
}

std::optional<std::string> PlainFileAmount(std::string_view text) {
    std::string s = qz::os::WithoutBlanks(text);
    bool currency = StripCurrency(s);
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        s = s.substr(1, s.size() - 2);
        negative = true;
        if (!currency) currency = StripCurrency(s);
    }
    for (const std::string_view sign : {"-", "+", "\u2212", "\u2013"}) {
        if (!s.starts_with(sign)) continue;
        if (negative) return std::nullopt;  // a sign inside brackets says the sign twice
        negative = sign != "+";
        s.erase(0, sign.size());
        break;
    }
    bool digit = false;
    for (const char c : s) {
        if (IsDigitChar(c)) digit = true;
        else if (c != ',' && c != '.') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    return (negative ? "-" : "") + s;
}

std::string FileFractionOfGroszText(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    const std::string_view shown = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    return "kwota \"" + std::string(shown) +
           "\" ma więcej niż dwie cyfry po przecinku: księgi przyjmują kwoty w pełnych groszach";
}

bool FileDateNamesDay(std::string_view text) {
    const auto date = VatDateText(text);
    return date && IsCalendarDate(*date);
}

bool DigitDateNamesNoDay(std::string_view text) {
    return !text.empty() && IsDigitChar(text[0]) && !FileDateNamesDay(text);
}

std::string FileDateRefusedText(std::string_view text) {
    return "data \"" + std::string(text) + "\" nie jest poprawną datą (RRRR-MM-DD lub DD-MM-RRRR)";
}

}  // namespace qz::imports
