#pragma once
// The texts an operator types into a field of an amount, a price, a quantity or a
// rate, with what the one reading of typed amounts (shared/TypedAmount.h) makes of
// each: a number, or nothing when the text is not one. Each field's test walks the
// same table and adds only its own rules (the sign, the range, the decimals).
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Text.h"

namespace qz::test {

struct TypedText {
    const char* text;
    std::optional<double> number;  // nothing: not a number, refused at the field as typed
};

inline const std::vector<TypedText>& TypedTexts() {
    static const std::vector<TypedText> texts = {
        {"1 234,56", 1234.56}, {"12,5", 12.5}, {"-5,00", -5.0}, {"7", 7.0},   {"abc", {}},  {"1e5", {}},
        {"1.234,56", {}},      {"1.234,5", {}}, {"nan", {}},     {"0x10", {}}, {"inf", {}},  {"1,2,3", {}},
        {"5-", {}},            {"--5", {}},     {"1-2", {}},     {",", {}},    {"-", {}},
    };
    return texts;
}

// The table with a field's own texts added: the keys of `verdicts` (a field's rules
// by text) that it does not hold yet, each read as the one reading reads it.
inline std::vector<TypedText> TypedTextsWith(const std::map<std::string, std::string>& verdicts) {
    std::vector<TypedText> texts = TypedTexts();
    for (const auto& [text, verdict] : verdicts)
        if (std::none_of(texts.begin(), texts.end(), [&](const TypedText& t) { return text == t.text; }))
            texts.push_back({text.c_str(), qz::os::ParseAmount(text)});
    return texts;
}

}  // namespace qz::test
