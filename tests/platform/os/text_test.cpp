#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/NumberText.h"
#include "platform/os/TableText.h"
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
    // A width puts blanks in front and never cuts: "Suma: " + 12 characters.
    EXPECT_EQ(qz::os::FormatAmount(20, 2, 12), "       20,00");
    EXPECT_EQ(qz::os::FormatAmount(-1234.5, 3, 12), "  -1 234,500");
    EXPECT_EQ(qz::os::FormatAmount(123456789.5, 2, 12), "123 456 789,50");
    // A fraction of a grosz keeps every decimal it was read with.
    const std::pair<double, const char*> exact[] = {{12.345, "12,345"}, {1000.5, "1 000,50"}, {-0.125, "-0,125"}, {7, "7,00"}};
    for (const auto& [v, text] : exact) EXPECT_EQ(qz::os::FormatAmountAllDecimals(v), text) << v;
    const std::vector<std::pair<std::string, std::optional<double>>> typed = {
        {"1230,00", 1230.0}, {"1230.00", 1230.0}, {"1 230,50", 1230.5}, {" -12,5 ", -12.5}, {"+3", 3.0},
        {"", std::nullopt}, {"12,3,4", std::nullopt}, {"abc", std::nullopt}, {"1\xC2\xA0" "000,00", 1000.0}};
    for (const auto& [text, v] : typed) EXPECT_EQ(qz::os::ParseAmount(text), v) << text;
}

// The table rule on decoded characters: every C0 control, DEL, C1, U+FFFE and
// U+FFFF is outside it; the Polish letters whose UTF-8 bytes lie in 0x80-0x9F
// (ł is C5 82, Ś C5 9A) and the rest of the text stay as they are.
TEST(TableText, ControlCharactersByCodePointNeverByByte) {
    const struct {
        const char* name;
        std::string in;
        const char* blanked;      // BlankOutControlCharacters
        qz::os::XmlTextFault xml; // CheckXmlText
        bool blankable;
    } cases[] = {
        {"NUL", std::string("a\0b", 3), "a b", qz::os::XmlTextFault::Forbidden, false},
        {"SOH", "a\x01" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"ESC", "a\x1B" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"EOF mark", "a\x1A" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"US", "a\x1F" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"tab", "a\tb", "a b", qz::os::XmlTextFault::None, false},
        {"line breaks", "a\r\nb", "a  b", qz::os::XmlTextFault::None, false},
        {"DEL", "11-03-00009-\x7FSP", "11-03-00009- SP", qz::os::XmlTextFault::None, true},
        {"U+0080", "a\xC2\x80" "b", "a b", qz::os::XmlTextFault::None, true},
        {"NEL U+0085", "F\xC2\x85Z/3", "F Z/3", qz::os::XmlTextFault::None, true},
        {"U+009F", "a\xC2\x9F" "b", "a b", qz::os::XmlTextFault::None, true},
        {"U+FFFE", "a\xEF\xBF\xBE" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"U+FFFF", "a\xEF\xBF\xBF" "b", "a b", qz::os::XmlTextFault::Forbidden, false},
        {"not UTF-8", "Gda\xF1sk", "Gda sk", qz::os::XmlTextFault::NotUtf8, false},
        {"letters", "ąęłśŚŹśźżó ÓŁ U+00A0:\xC2\xA0 €", "ąęłśŚŹśźżó ÓŁ U+00A0:\xC2\xA0 €", qz::os::XmlTextFault::None,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz::os::WithoutControlCharacters(c.in), c.blanked) << c.name;
        const auto check = qz::os::CheckXmlText(c.in);
        EXPECT_EQ(check.fault, c.xml) << c.name;
        if (c.xml == qz::os::XmlTextFault::None) { EXPECT_EQ(check.blankable, c.blankable) << c.name; }
    }
    EXPECT_EQ(qz::os::WithoutControlCharacters("a\r\nb\x01", true), "a\r\nb ");
    std::string old = "A\x7F" "B\xC2\x9F" "C\xC5\x82";
    EXPECT_TRUE(qz::os::BlankOutDelAndC1(old));
    EXPECT_EQ(old, "A B Cł");
    // Windows-1250 bytes of Ś Ź ś ź decode to letters, never to C1 characters.
    EXPECT_EQ(qz::os::WithoutControlCharacters(qz::os::FromCp1250("\x8C\x8F\x9C\x9F")), "ŚŹśź");
}

// Numbers of files and keys: the text printf gives in the C locale and a decimal
// point read back, also while the process runs under a decimal-comma locale.
TEST(NumberText, WrittenAndReadWithAPointWhateverTheLocale) {
    const double values[] = {0, -0.0, 1234.5, -0.5, 0.1 + 0.2, 2.505, 1e16, 123456789012.345, 1e-7, -150.255, 9.995};
    struct Expected {
        std::string fixed2, fixed0w15, general15, shortest;
    };
    std::vector<Expected> underC;
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (double v : values) {
        char f2[400], f0[400], g[64];
        std::snprintf(f2, sizeof f2, "%.2f", v);
        std::snprintf(f0, sizeof f0, "%15.0f", v);
        std::snprintf(g, sizeof g, "%.15g", v);
        underC.push_back({f2, f0, g, ""});
    }
    for (const char* locale : {"C", "pl_PL.UTF-8", "de_CH.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is missing: scripts/setup makes it";
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const double v = values[i];
            EXPECT_EQ(qz::os::FixedText(v, 2), underC[i].fixed2) << v << " " << locale;
            EXPECT_EQ(qz::os::FixedText(v, 0, 15), underC[i].fixed0w15) << v << " " << locale;
            EXPECT_EQ(qz::os::GeneralText(v, 15), underC[i].general15) << v << " " << locale;
            EXPECT_EQ(qz::os::ReadNumber(qz::os::NumberText(v)), v) << v << " " << locale;
        }
        EXPECT_EQ(qz::os::NumberText(1234.5), "1234.5");
        EXPECT_EQ(qz::os::ReadNumber(" +12.5"), 12.5);
        std::string_view rest;
        EXPECT_EQ(qz::os::ReadNumber("-3.25 zł", &rest), -3.25);
        EXPECT_EQ(rest, " zł");
        EXPECT_EQ(qz::os::ReadNumber("12,5", &rest), 12) << "a comma is no decimal point of a file";
        EXPECT_EQ(rest, ",5");
        EXPECT_EQ(qz::os::ReadWholeNumber("12,5"), std::nullopt);
        EXPECT_EQ(qz::os::ReadWholeNumber(" 7 "), 7);
        for (const char* none : {"", " ", "abc", ",5", "+-1", "1e999"})
            EXPECT_EQ(qz::os::ReadNumber(none), std::nullopt) << none;
    }
    std::setlocale(LC_ALL, before.c_str());
}

// Texts longer than any file holds still come whole, as printf writes them in the
// C locale: the largest magnitudes with many decimals, more digits than a double
// has (past 1074 decimals only zeros), and infinity and not-a-number as words.
TEST(NumberText, AnyCountOfDecimalsOrDigitsGivesPrintfsWholeText) {
    const struct {
        double value;
        char format;  // 'f' FixedText, 'g' GeneralText
        int count;
    } cases[] = {
        {1e300, 'f', 100},          {-DBL_MAX, 'f', 400},        {DBL_TRUE_MIN, 'f', 1074},
        {DBL_TRUE_MIN, 'f', 1200},  {0.1, 'f', 2000},            {1.0 / 3, 'g', 1000},
        {1e300, 'g', 1000},         {-DBL_MAX, 'g', 400},        {DBL_TRUE_MIN, 'g', 800},
        {1e-5, 'g', 900},           {0.001, 'g', 3000},          {123.456, 'g', 2},
        {HUGE_VAL, 'f', 500},       {-HUGE_VAL, 'g', 500},       {std::nan(""), 'f', 500},
        {-std::nan(""), 'g', 500},
    };
    std::vector<std::string> underC;
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (const auto& c : cases) {
        const char* format = c.format == 'f' ? "%.*f" : "%.*g";
        std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, c.count, c.value)), '\0');
        std::snprintf(text.data(), text.size() + 1, format, c.count, c.value);
        underC.push_back(text);
    }
    std::setlocale(LC_ALL, before.c_str());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string text = c.format == 'f' ? FixedText(c.value, c.count) : GeneralText(c.value, c.count);
        EXPECT_EQ(text, underC[i]) << c.value << " " << c.format << c.count;
    }
    const std::string big = FixedText(1e300, 100);
    ASSERT_EQ(big.find('.'), 301u) << big;
    EXPECT_EQ(big.size(), 402u);
    EXPECT_EQ(big.substr(0, 17), "10000000000000000");
    EXPECT_EQ(FixedText(HUGE_VAL, 100, 6), "   inf");
    // Digits past all a double holds change nothing and take no room for themselves.
    EXPECT_EQ(GeneralText(1.0 / 3, INT_MAX), GeneralText(1.0 / 3, 5000));
}
