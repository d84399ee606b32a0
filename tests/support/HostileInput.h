#pragma once
// The values every road into a table is tried with: characters outside the table
// rule set inside a text, texts that must pass unchanged, and typed amounts no
// amount field may take beside the largest one every amount field takes.
#include <string>
#include <vector>

namespace qz::test {

struct HostileCharacter {
    const char* name;
    std::string utf8;  // the character alone, UTF-8
};
// Every kind the rule refuses: C0 (with tab, CR and LF), DEL, C1, U+FFFE, U+FFFF.
inline const std::vector<HostileCharacter>& HostileCharacters() {
    static const std::vector<HostileCharacter> all = {
        {"SOH", "\x01"}, {"BEL", "\x07"}, {"tab", "\t"}, {"LF", "\n"}, {"CR", "\r"}, {"ESC", "\x1B"},
        {"US", "\x1F"},  {"DEL", "\x7F"}, {"NEL", "\xC2\x85"}, {"U+009F", "\xC2\x9F"},
        {"U+FFFE", "\xEF\xBF\xBE"}, {"U+FFFF", "\xEF\xBF\xBF"}};
    return all;
}

// Texts that pass every road unchanged: Polish letters, the euro sign,
// typographic quotes, a no-break space, an emoji and a combining accent.
inline const std::vector<std::string>& LegitimateTexts() {
    static const std::vector<std::string> all = {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ zażółć", "Cena 5 €", "„Łąka” sp. z o.o.",
                                                 "Nr\xC2\xA0" "12", "Kwiaty \xF0\x9F\x8C\xB8", "Caf" "e\xCC\x81"};
    return all;
}

// A text stored before the store rule existed, with what the rule makes of it in
// a one-line field and in a memo: each character outside the rule one blank, a
// memo's CR and LF kept; the legitimate texts unchanged.
struct TextFromBefore {
    std::string name;
    std::string stored, oneLine, memo;
};
inline std::vector<TextFromBefore> TextsFromBefore() {
    std::vector<TextFromBefore> all;
    for (const HostileCharacter& c : HostileCharacters()) {
        const bool lineBreak = c.utf8 == "\r" || c.utf8 == "\n";
        const std::string stored = "Stary" + c.utf8 + "opis";
        all.push_back({c.name, stored, "Stary opis", lineBreak ? stored : "Stary opis"});
    }
    all.push_back({"two at the end", "Firma\x01\x7f", "Firma  ", "Firma  "});
    // Bytes that are not UTF-8 were written in the system's code page: read as Windows-1250.
    all.push_back({"byte not UTF-8", "Zak\xB3" "ad", "Zakład", "Zakład"});
    all.push_back({"Windows-1250 text", "\xA3\xF3" "d\x9F", "Łódź", "Łódź"});
    all.push_back({"Windows-1250 text with a control", "\xA3\xF3" "d\x9F\x01", "Łódź ", "Łódź "});
    const std::string lines = "Linia 1\r\nLinia 2\nŁąka";
    all.push_back({"memo lines", lines, "Linia 1  Linia 2 Łąka", lines});
    for (const std::string& t : LegitimateTexts()) all.push_back({t, t, t, t});
    return all;
}

// Typed texts no amount field takes: not amounts in the Polish format, or
// amounts of 10^13 zł or more once rounded to the grosz.
inline const std::vector<std::string>& HostileAmounts() {
    static const std::vector<std::string> all = {"abc", "nan", "inf", "-inf", "1e20", "-1e20", "0x10", "1,2,3",
                                                 "10 000 000 000 000,00", "9999999999999,995", "1e13"};
    return all;
}
// The largest amount every amount field takes, as typed and as stored.
inline constexpr const char* kLargestAmountText = "9 999 999 999 999,99";
inline constexpr double kLargestAmount = 9999999999999.99;

}  // namespace qz::test
