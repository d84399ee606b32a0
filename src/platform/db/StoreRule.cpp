#include "platform/db/StoreRule.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::db {

namespace {

constexpr double kAmountLimit = 1e13;  // zł; 15 digits with the two of the grosze
constexpr int kSignificantDigits = 15;
constexpr const char* kAmountLimitText = "10 000 000 000 000,00 zł";

// The smallest double that written with five decimals gives 1.00000: a fraction
// of the scaled amount from here on carries to the next grosz, as the program's
// rounding carries it.
constexpr double kCarryEdge = 0x1.ffff583a53b8fp-1;

// More decimals than `decimals`: beyond what the representation of a value
// computed from such numbers (sums, differences) can stray by.
bool MoreDecimals(double value, int decimals) {
    const long double scaled = std::fabs(static_cast<long double>(value)) * std::pow(10.0L, decimals);
    return std::fabs(scaled - std::round(scaled)) > 1e-4L + 1e-11L * scaled;
}

// A number as the operator typed it: every digit it holds, a decimal comma.
std::string Shown(double value) {
    std::string s = qz::os::GeneralText(value, 15);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string Digits(int n) { return std::to_string(n) + (n >= 2 && n <= 4 ? " cyfry" : " cyfr"); }

std::string AmountFault(const char* what, long double value) {
    return what + qz::os::FormatAmount(static_cast<double>(value), 2) + " zł nie jest mniejsza niż " +
           kAmountLimitText;
}

}  // namespace

bool TextBreaksRule(FieldType type, std::string_view text) {
    if (type != FieldType::Alpha && type != FieldType::Memo) return false;
    return qz::os::HoldsControlCharacters(text, type == FieldType::Memo);
}

namespace {
bool ValidUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int len = qz::os::DecodeUtf8At(text, i, cp);
        if (len == 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}
}  // namespace

bool KeepTextRule(FieldType type, std::string& text) {
    if (!TextBreaksRule(type, text)) return false;
    // Bytes that are not UTF-8 were written in the system's code page, as a file
    // line may be: the text is read as Windows-1250, not blanked byte by byte.
    if (!ValidUtf8(text)) text = qz::os::FromCp1250(text);
    qz::os::BlankOutControlCharacters(text, type == FieldType::Memo);
    return true;
}

bool AmountBelowLimit(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 2 * kAmountLimit) return false;
    const double q = (std::fabs(value) + 0.005) / 0.01;
    const double whole = std::floor(q);
    const double grosze = q - whole >= kCarryEdge ? whole + 1 : whole;
    return grosze < kAmountLimit * 100;
}

std::string NumberFault(const FieldDef& f, double v) {
    if (std::isnan(v)) return "to nie jest liczba";
    if (std::isinf(v)) return "wartość jest nieskończona";
    switch (f.kind) {
    case NumberKind::Plain:
    case NumberKind::Total: return {};
    case NumberKind::Amount:
        return AmountBelowLimit(v) ? std::string() : AmountFault("kwota ", v);
    case NumberKind::Price:
        if (!AmountBelowLimit(v)) return AmountFault("cena ", v);
        break;
    case NumberKind::Quantity: {
        const int whole = kSignificantDigits - (f.decimals > 0 ? f.decimals : 0);
        if (std::fabs(v) >= std::pow(10.0, whole))
            return "liczba " + Shown(v) + " ma więcej niż " + Digits(whole) + " przed przecinkiem";
        break;
    }
    }
    if (f.decimals >= 0 && MoreDecimals(v, f.decimals))
        return "liczba " + Shown(v) + " ma więcej niż " + Digits(f.decimals) + " po przecinku";
    return {};
}

bool LineValueBelowLimit(double p, double q) {
    if (!std::isfinite(p) || !std::isfinite(q)) return false;
    // Halves of a grosz go away from zero, as the amounts are rounded.
    return std::fabs(static_cast<long double>(p) * static_cast<long double>(q)) <
           static_cast<long double>(kAmountLimit) - 0.005L;
}

std::string IntegerFault(FieldType type, const Value& v) {
    if (type != FieldType::Integer && type != FieldType::Short && type != FieldType::AutoInc) return {};
    if (v.IsNull() || v.IsText()) return {};
    const long long lo = type == FieldType::Short ? -32768 : -2147483648LL;
    const long long hi = type == FieldType::Short ? 32767 : 2147483647LL;
    const std::string range = " nie mieści się w polu (od " + std::to_string(lo) + " do " + std::to_string(hi) + ")";
    if (v.IsDouble()) {
        const double d = v.AsDouble();
        if (std::isnan(d)) return "to nie jest liczba";
        if (std::isinf(d)) return "wartość jest nieskończona";
        const double r = std::round(d);
        if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return "liczba " + Shown(d) + range;
        return {};
    }
    const std::int64_t x = v.AsInt();
    if (x < lo || x > hi) return "liczba " + std::to_string(x) + range;
    return {};
}

std::string LineValueFault(const FieldDef& price, const FieldDef& quantity, double p, double q) {
    if (!std::isfinite(p) || !std::isfinite(q)) return {};  // the fields themselves are refused
    if (LineValueBelowLimit(p, q)) return {};
    return AmountFault(("wartość pozycji " + quantity.name + " × " + price.name + " = ").c_str(),
                       static_cast<long double>(p) * static_cast<long double>(q));
}

std::string KeyWidthFault(int width, std::string_view text) {
    if (width <= 0 || text.size() <= static_cast<std::size_t>(width)) return {};
    const std::size_t chars = qz::os::CharCount(text);
    if (chars <= static_cast<std::size_t>(width)) return {};
    return "klucz \"" + std::string(text) + "\" ma " + std::to_string(chars) + " znaków, a pole mieści " +
           std::to_string(width) + "; klucz nie może być skrócony";
}

std::string StoreRuleText(const std::string& tableFile, const std::string& field, const std::string& fault) {
    return "Wartość pola " + field + " w zbiorze " + tableFile + " nie może być zapisana:\r" + fault + ".";
}

}  // namespace qz::db
