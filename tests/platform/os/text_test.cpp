#include <gtest/gtest.h>

#include "platform/os/Text.h"

using namespace qz::os;

TEST(Text, PolishLettersFoldAndUpperCase) {
    EXPECT_EQ(UpperCase("zażółć gęślą jaźń"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
    EXPECT_EQ(FoldCase("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), "zażółć gęślą jaźń");
    EXPECT_TRUE(EqualNoCase("łódź", "ŁÓDŹ"));
    EXPECT_TRUE(EqualNoCase("10-01-00001-spv", "10-01-00001-SPV"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    EXPECT_TRUE(StartsWithNoCase("Łódź Bałuty", "łÓd"));
    EXPECT_FALSE(StartsWithNoCase("Łó", "łódź"));
}

TEST(Text, Cp1250RoundTrip) {
    std::string cp = ToCp1250("Zażółć ĄĘ €");
    EXPECT_EQ(cp, std::string("Za\xBF\xF3\xB3\xE6 \xA5\xCA \x80"));
    EXPECT_EQ(FromCp1250(cp), "Zażółć ĄĘ €");
    EXPECT_EQ(ToCp1250("a\xE4\xB8\x80z"), "a?z");  // a CJK character has no Windows-1250 byte
}

TEST(Text, CharactersCountedNotBytes) {
    EXPECT_EQ(CharCount("łódź"), 4u);
    EXPECT_EQ(LeftChars("łódź", 2), "łó");
    EXPECT_EQ(LeftChars("ab", 5), "ab");
}

TEST(AmountText, GroupedWithADecimalCommaAndReadBackFromEitherPoint) {
    const std::vector<std::pair<double, std::string>> shown = {
        {1230, "1 230,00"}, {1000.5, "1 000,50"}, {0, "0,00"}, {-0.004, "0,00"}, {-1234567.891, "-1 234 567,89"},
        {999.995, "1 000,00"}, {12.3, "12,30"}};
    for (const auto& [v, text] : shown) EXPECT_EQ(qz::os::FormatAmount(v), text) << v;
    EXPECT_EQ(qz::os::FormatAmount(1234.5, 0), "1 235");
    const std::vector<std::pair<std::string, std::optional<double>>> typed = {
        {"1230,00", 1230.0}, {"1230.00", 1230.0}, {"1 230,50", 1230.5}, {" -12,5 ", -12.5}, {"+3", 3.0},
        {"", std::nullopt}, {"12,3,4", std::nullopt}, {"abc", std::nullopt}, {"1\xC2\xA0" "000,00", 1000.0}};
    for (const auto& [text, v] : typed) EXPECT_EQ(qz::os::ParseAmount(text), v) << text;
}
