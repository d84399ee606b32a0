/*
 * Checks a settings value against the limits of its field and words the refusal. The field name
 * picks the group, a rate or an amount, and a field in neither group passes unchecked.
 * SettingsValueRefusal makes the decision, and ValueNotCarried wraps its sentence in a message for
 * values met while copying tables.
 */
#include "shared/SettingsLimits.h"

#include <charconv>
#include <cmath>

#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"

namespace qz::shared {

namespace {

bool IsScaleRateField(const std::string& f) { return f == "PROC1" || f == "PROC2" || f == "PROC3"; }
bool IsScaleAmountField(const std::string& f) { return f == "PROG1" || f == "PROG2" || f == "ULGAPOD12X"; }

// A number as the screen shows it: the shortest text that reads back to it, with a
// decimal comma, whatever the process locale.
std::string Shown(double v) {
    char buf[64];
    // The buffer gets no terminating zero, so the string is built up to res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

bool IsVatRateField(const std::string& f) { return f == "STVAT22" || f == "STVAT07" || f == "STVAT05" || f == "STVAT03"; }

std::string SettingsValueRefusal(const std::string& field, double v) {
    const bool rate = IsVatRateField(field) || IsScaleRateField(field) || field == "STCIT";
    const bool amount = IsScaleAmountField(field);
    if (!rate && !amount) return {};
    // Comes before the range tests because NaN makes every < and > false and would pass them.
    if (!std::isfinite(v)) return "Wartość w polu " + field + " nie jest liczbą.";
    if (IsVatRateField(field) && (v < 0 || v > kHighestVatRate))
        return "Stawka VAT musi mieścić się w przedziale od 0 do 99 [%].";
    if (IsScaleRateField(field) && (v < 0 || v > 100))
        return "Stawka podatku musi mieścić się w przedziale od 0 do 100 [%].";
    // Only STCIT can still be negative here, as the other rates have returned above. It has no
    // upper limit: 120 passes.
    if (rate && v < 0) return "Stawka podatku nie może być ujemna.";
    if (rate) return DecimalsOf(v) > 2 ? "Stawka może mieć najwyżej 2 cyfry po przecinku." : "";
    if (!ImportableAmount(v)) return AmountBeyondLimitText(field, v);
    if (v < 0) return "Kwota nie może być ujemna.";
    if (DecimalsOf(v) > 2) return "Kwota może mieć najwyżej 2 cyfry po przecinku.";
    return {};
}

std::optional<std::string> ValueNotCarried(const std::string& table, const std::string& field,
                                           const qz::db::Value& value, const qz::db::Value& instead) {
    // Null must be caught before AsDouble, so that an empty field is not judged as a number.
    if (value.IsNull()) return std::nullopt;
    const double v = value.AsDouble();
    const std::string why = SettingsValueRefusal(field, v);
    if (why.empty()) return std::nullopt;
    // For PROC1 holding 101.5 the message shows "101,5", then the reason, then what the field gets
    // instead.
    return "Tabela " + table + ": pole " + field + " ma wartość " + Shown(v) + ".\r" + why + "\r" +
           "Ta wartość nie zostaje przeniesiona; " +
           (instead.IsNull() ? std::string("pole pozostaje puste.") : "pole otrzymuje wartość " + Shown(instead.AsDouble()) + ".");
}

}  // namespace qz::shared
