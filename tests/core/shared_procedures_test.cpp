// Money rounding, amount texts, amounts in words, text helpers and the word search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/AmountRounding.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"

using namespace qz::core;

namespace {

// n is the power of ten that is kept: -2 rounds to grosze, 0 to whole złoty.
struct RoundCase {
    int n;
    double x;
    double expected;
};

TEST(RoundAmount, HalfAwayFromZeroWithoutLosingAGrosz) {
    // The double for 1.005 lies a little below the half and must still give 1.01. The edge is just
    // under the half: in units of the last place 0.0049999 is 0.49999 and goes down to 0, while
    // 0.00499999 is 0.499999 and goes up to 0.01.
    const RoundCase cases[] = {
        {-2, 1.005, 1.01},      {-2, -1.005, -1.01},  {-2, 2.675, 2.68},      {-2, -2.675, -2.68},
        {0, 2.5, 3},            {0, -2.5, -3},        {0, 2.4999, 2},         {-2, 0.0049999, 0},
        {-2, 0.00499999, 0.01}, {0, 1234.4999999, 1235}, {0, 0.9999951, 1},   {0, 0.99999, 1},
        {0, 0.99998, 1},        {-2, 1234567.891, 1234567.89}, {-2, 0, 0},    {-2, -0.001, 0},
        {-2, 30.005, 30.01},    {-2, 1.004999, 1.0},  {0, -1234.5, -1235},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundAmount(c.n, c.x), c.expected) << "n=" << c.n << " x=" << c.x;
    }
    // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the table above can't show the sign of a
    // zero.
    EXPECT_FALSE(std::signbit(RoundAmount(-2, -0.001))) << "no negative zero";
}

// The arithmetic rounding against the text rounding: halves of the last unit and
// values a hair below and above them at every magnitude from 10^-1 to 10^17 units,
// whole numbers, values at the text's edge of .999995, both signs, for grosze,
// whole złoty and other powers of ten. Every result must be the same double; the
// arithmetic must decide most of them on its own, although many lie at an edge.
TEST(RoundAmount, ArithmeticAgreesWithTheTextOnHardCases) {
    // Fractions of one kept unit. With 0.5 added, 0.4999951 and 0.4999949 become 0.9999951 and
    // 0.9999949, just above and just below the edge of .999995.
    const double offsets[] = {0.5,      0.4999995, 0.499995,  0.4999951, 0.4999949, 0.49999, 0.5000001,
                              0.0,      0.25,      0.75,      0.9999999, 0.4,       0.6,     0.499999999999};
    const double wholes[] = {0, 1, 2, 7, 12, 99, 123, 999, 4321, 99999, 123456, 999999, 1234567};
    int compared = 0, decided = 0;
    // The text result is the reference. Bytes are compared, not values, so a zero of the wrong
    // sign or a difference in the last bit fails.
    auto check = [&](int n, double x) {
        const double text = RoundAmountByText(n, x);
        const double got = RoundAmount(n, x);
        ++compared;
        double arithmetic = 0;
        // A false return leaves the case undecided; then RoundAmount alone has to match the text.
        if (RoundAmountByArithmetic(n, x, arithmetic)) {
            ++decided;
            EXPECT_EQ(std::memcmp(&arithmetic, &text, sizeof text), 0)
                << "n=" << n << " x=" << x << " arithmetic " << arithmetic << " text " << text;
        }
        EXPECT_EQ(std::memcmp(&got, &text, sizeof text), 0) << "n=" << n << " x=" << x;
    };
    for (int n : {-4, -2, -1, 0, 2}) {
        const double unit = std::pow(10.0, n);
        for (double magnitude = 1; magnitude <= 1e12; magnitude *= 10)
            for (double w : wholes)
                for (double h : offsets) {
                    const double base = (w * magnitude + h) * unit;
                    for (double x : {base, -base}) {
                        double y = x;
                        // Three steps towards zero and seven checks outwards cover the value and
                        // its three nearest doubles on either side. From zero both passes walk
                        // into the tiny negative numbers, since x > 0 is false.
                        for (int k = 0; k < 3; ++k) y = std::nextafter(y, 0.0);
                        for (int k = 0; k < 7; ++k, y = std::nextafter(y, x > 0 ? 1e300 : -1e300)) check(n, y);
                    }
                }
    }
    for (double x : {1e12, -1e12, 1e12 + 0.005, 1e13 + 0.005, 1e14 + 0.5, 1e15, 123456789012345.5, 1e17, 0.0,
                     -0.0, 0.004999999999999999, 0.005, -0.005, 2.675, 1.005, 1234567.891})
        for (int n : {-2, 0}) check(n, x);
    // The loops make 165,652 comparisons, so these two limits catch a grid that shrank or an
    // arithmetic that leaves a quarter or more to the text.
    EXPECT_GT(compared, 30000);
    EXPECT_GT(decided, compared * 3 / 4);
}

// Every amount the program accepts (below 10^13 zł) rounds to its own grosz: a
// sample of whole-grosz amounts of every size up to 9 999 999 999 999,99 (and a
// third of a grosz either side of them) comes back as the nearest double of the
// grosz amount, both ways alike.
TEST(RoundAmount, ExactToTheGroszBelowTheLimit) {
    std::mt19937_64 rng(76);
    const std::int64_t edges[] = {0, 1, 99, 100, 999'999'999'999'999, 999'999'999'999'998, 100'000'000'000'000,
                                  123'456'789'012'345, 500'000'000'000'001};
    std::vector<std::int64_t> grosze(std::begin(edges), std::end(edges));
    for (int i = 0; i < 200000; ++i) {
        // Drawing the length first gives small amounts as much weight as large ones; a plain draw
        // below 10^15 would have 15 digits nine times in ten.
        const int digits = 1 + int(rng() % 15);  // amounts of 1 to 15 digits of grosze
        std::int64_t limit = 1;
        for (int k = 0; k < digits; ++k) limit *= 10;
        grosze.push_back(std::int64_t(rng() % std::uint64_t(limit)));
    }
    int wrong = 0;
    for (const std::int64_t g : grosze)
        for (const int sign : {1, -1}) {
            // Below 2^53 a whole number of grosze is an exact double, and the one division rounds
            // once, so this is the double nearest to the amount.
            const double exact = double(sign * g) / 100;
            for (const double off : {0.0, 0.3, -0.3}) {
                const double x = (double(sign * g) + sign * off) / 100;
                const double got = RoundAmount(-2, x);
                // A zero of either sign passes here; the comparison with the text below still
                // looks at its bits.
                if (std::memcmp(&got, &exact, sizeof got) != 0 && !(got == 0 && exact == 0)) {
                    // At most four failures are printed out of some 1.2 million checks; the total
                    // is tested after the loop.
                    if (++wrong < 5) ADD_FAILURE() << "grosze " << sign * g << " off " << off << " got " << got;
                }
                const double text = RoundAmountByText(-2, x);
                EXPECT_EQ(std::memcmp(&got, &text, sizeof got), 0) << sign * g;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(RoundAmount(-2, 9999999999999.99), 9999999999999.99);
    EXPECT_EQ(RoundAmount(-2, 9999999999999.999), 1e13);
    EXPECT_EQ(RoundAmount(0, 999999999999.5), 1e12);
}

TEST(FormatAmountGrouped, GroupsInsideTheRangeAndTheScreensFormOutside) {
    // Inside the range the text is padded to 15 characters, and the minus can stand apart from the
    // digits: -123456.78 gives three blanks, the minus, a blank and 123 456,78. The cases step
    // over both ends of the range, from 999 999 999,99 to 1 000 000 000,00 and from -99 999 999,99
    // to -100 000 000,00.
    const std::pair<double, const char*> cases[] = {
        {1234.5, "       1 234,50"},
        {0, "           0,00"},
        {-123456.78, "   - 123 456,78"},
        {999999999.99, " 999 999 999,99"},
        {-99999999.99, " -99 999 999,99"},
        {1000000000, "1 000 000 000,00"},
        {-100000000, "-100 000 000,00"},
        {-1234567890.5, "-1 234 567 890,50"},
        {12.345, "          12,35"},
        {-0.001, "           0,00"},
        {1000, "       1 000,00"},
    };
    for (const auto& [x, expected] : cases) {
        const std::string got = FormatAmountGrouped(x);
        EXPECT_EQ(got, expected) << x;
        EXPECT_GE(got.size(), 15u) << x;
    }
}

TEST(AmountInWords, PolishWordsGroupsAndGrosze) {
    // The whole part is spelled in groups of three digits, the grosze stay digits. A group of
    // zeros adds nothing, so 0.5 has no number word at all, and the sign of -21.3 is dropped. The
    // doubled blanks belong to the text, because number words carry a blank on both sides.
    const std::pair<double, const char*> cases[] = {
        {1234.56, " JEDEN tyś  DWIEŚCIE  TRZYDZIEŚCI  CZTERY  PLN 56/100"},
        {1000, " JEDEN tyś  PLN 00/100"},
        {110, " STO  DZIESIĘĆ  PLN 00/100"},
        {15, " PIĘTNAŚCIE  PLN 00/100"},
        {2000000, " DWA mln  PLN 00/100"},
        {100001, " STO tyś  JEDEN  PLN 00/100"},
        {0.5, " PLN 50/100"},
        {-21.3, " DWADZIEŚCIA  JEDEN  PLN 30/100"},
        {999999999.5,
         " DZIEWIĘĆSET  DZIEWIĘĆDZIESIĄT  DZIEWIĘĆ mln  DZIEWIĘĆSET  DZIEWIĘĆDZIESIĄT  DZIEWIĘĆ tyś  DZIEWIĘĆSET "
         " DZIEWIĘĆDZIESIĄT  DZIEWIĘĆ  PLN 50/100"},
        {1234567890.12,
         " JEDEN mld  DWIEŚCIE  TRZYDZIEŚCI  CZTERY mln  PIĘĆSET  SZEŚĆDZIESIĄT  SIEDEM tyś  OSIEMSET "
         " DZIEWIĘĆDZIESIĄT  PLN 12/100"},
    };
    for (const auto& [x, expected] : cases) EXPECT_EQ(AmountInWords("PLN", 0, x), expected) << x;
    EXPECT_EQ(AmountInWords("ZŁ", 0, 7), " SIEDEM  ZŁ 00/100");
}

TEST(AmountInWords, EnglishAndUnknownLanguage) {
    EXPECT_EQ(AmountInWords("PLN", 1, 2113.05), " TWO thousand  HUNDRED  THIRTEEN  PLN 05/100");
    EXPECT_EQ(AmountInWords("PLN", 1, 1234567890), " ONE billion  TWO HUNDRED  THIRTY  FOUR million  FIVE HUNDRED "
                                                  " SIXTY  SEVEN  thousand  EIGHT HUNDRED  NINETY  PLN 00/100");
    // With language 2 the number words are left out; the currency and the grosze remain.
    EXPECT_EQ(AmountInWords("PLN", 2, 1234.5), " PLN 50/100");
}

TEST(SplitBalanceSides, PutsTheRoundedBalanceOnItsSide) {
    ResetContext();
    // Both fields start away from zero, so equal sides are seen to clear them rather than leave
    // them untouched.
    Ctx().BalanceWn = 7;
    Ctx().BalanceMa = 7;
    SplitBalanceSides(-2, 100, 100);
    EXPECT_EQ(Ctx().BalanceWn, 0);
    EXPECT_EQ(Ctx().BalanceMa, 0);
    SplitBalanceSides(-2, 50, 80.005);
    EXPECT_EQ(Ctx().BalanceWn, 0);
    EXPECT_DOUBLE_EQ(Ctx().BalanceMa, 30.01);
    SplitBalanceSides(-2, 120.126, 20);
    EXPECT_DOUBLE_EQ(Ctx().BalanceWn, 100.13);
    EXPECT_EQ(Ctx().BalanceMa, 0);
}

TEST(TextHelpers, CleaningAndPadding) {
    EXPECT_EQ(RemoveSpaces(" 12 3\t4 "), "123\t4");
    EXPECT_EQ(RemoveSpacesAndDashes("123-456 78-90"), "1234567890");
    EXPECT_EQ(FirstCommaToDot("1,5,6"), "1.5,6");
    EXPECT_EQ(RemoveThreeChars("a-b c;d", "-", " ", ";"), "abcd");
    EXPECT_EQ(RemoveThreeChars("A&B\"C;D-", "&", "\"", ";"), "ABCD-");
    EXPECT_EQ(RemoveThreeChars("a b", "", "", ""), "a b");
    EXPECT_EQ(KeepNumberChars("PLN -1 234,56 zł."), "-1234,56.");
    // One blank replaces one character, so positions hold: the blank, 12/2019, the blank and the
    // bracket after nr become ten blanks.
    EXPECT_EQ(BlankOutCharSet("Faktura nr 12/2019 (zakup): żółć;x=y'z"), "Faktura nr" + std::string(10, ' ') + "zakup : żółć;x=y'z");
    EXPECT_EQ(UpperAsciiFold("żółć gęś"), "ZOLC GES");
    EXPECT_EQ(UpperPolish("żółć gęś"), "ŻÓŁĆ GĘŚ");
    EXPECT_EQ(PadRightToLength("ABCDEF", 3), "ABC");
    // The length counts characters, not UTF-8 bytes: ĄB takes three bytes but still gets two
    // blanks.
    EXPECT_EQ(PadRightToLength("ĄB", 4), "ĄB  ");
    EXPECT_EQ(PadRightToLength("ABC", 0), "");
    EXPECT_EQ(PadLeftWithChar("123456", 5, "0"), "123456");
    EXPECT_EQ(PadLeftWithChar("12", 5, "0"), "00012");
    EXPECT_EQ(PadRightWithChar("AB", 5, "-"), "AB---");
    EXPECT_EQ(PadRightWithChar("ŻÓŁW", 5, "-"), "ŻÓŁW-");
    EXPECT_EQ(IntToStrWidth(-42, 5), "  -42");
    EXPECT_EQ(IntToStrWidth(123456, 3), "123456");
    EXPECT_EQ(FloatToStrFixed(12.345, 8, 2), "   12.35");
    EXPECT_EQ(FloatToStrFixed(-3.5, 6, 0), "    -4");
    for (auto f : {RemoveSpaces, KeepNumberChars, BlankOutCharSet, UpperAsciiFold}) EXPECT_EQ(f(""), "");
}

TEST(TextHelpers, WordDelimitersAndLastWordStart) {
    for (char32_t c : {U' ', U'!', U'&', U'(', U'/', U'0', U'9', U'<', U'>', U'?', U'\\'}) EXPECT_TRUE(IsWordDelimiter(c)) << int(c);
    for (char32_t c : {U'\'', U':', U';', U'=', U'A', U'ż', U'@'}) EXPECT_FALSE(IsWordDelimiter(c)) << int(c);
    EXPECT_EQ(LastWordStart("abc def"), 4);
    // Behind a closing delimiter the result equals the length, the place where the next word will
    // start.
    EXPECT_EQ(LastWordStart("abc "), 4);
    EXPECT_EQ(LastWordStart("abc"), 0);
    EXPECT_EQ(LastWordStart("a1b"), 2);
    EXPECT_EQ(LastWordStart("żółć gęś"), 5);
    EXPECT_EQ(LastWordStart(""), 0);
}

TEST(WordSearch, TakeSearchWordCutsWordsOfFiveOrMore) {
    ResetContext();
    // The ] marks the end of the text. A call skips leading blanks and removes the word with its
    // blank from SearchRest, so repeated calls walk through the text.
    Ctx().SearchRest = "  RACHUNEK BANKOWY ]";
    TakeSearchWord();
    EXPECT_EQ(Ctx().SearchWord, "RACHUNEK");
    TakeSearchWord();
    EXPECT_EQ(Ctx().SearchWord, "BANKOWY");
    EXPECT_EQ(Ctx().SearchRest, "]");

    Ctx().SearchRest = "ABC DEFGHI ]";
    // A short word is taken off the rest too but leaves SearchWord empty, so an empty SearchWord
    // doesn't mean that the text is used up.
    TakeSearchWord();
    EXPECT_EQ(Ctx().SearchWord, "");
    EXPECT_EQ(Ctx().SearchRest, "DEFGHI ]");
    TakeSearchWord();
    EXPECT_EQ(Ctx().SearchWord, "DEFGHI");
    EXPECT_EQ(Ctx().SearchRest, "]");
    TakeSearchWord();
    // Just the mark is left, with no blank in it, so the position is 0 and the rest stays as it
    // is.
    EXPECT_EQ(Ctx().SearchBlankPos, 0);
    EXPECT_EQ(Ctx().SearchRest, "]");
}

TEST(WordSearch, TypingBuildsThePrefixAndAcceptCompletesTheWord) {
    ResetContext();
    WorkingContext& c = Ctx();
    SearchEdit edit{"", 0, 60};
    c.SearchMatch = edit.text;
    c.SearchPending = true;

    SearchEditKeyPress(edit, U'z');  // first letter of an empty edit
    EXPECT_TRUE(c.SearchPending);
    EXPECT_EQ(c.SearchPrefix, "Z");
    // The key press is handled before the edit takes in the character, so the test plays the
    // edit's part and sets text and caret itself.
    edit.text = "z";
    edit.caret = 1;
    SearchEditKeyPress(edit, U'a');
    EXPECT_EQ(c.SearchPrefix, "ZA");
    // Puts the chosen word and a blank in place of the typed part: za becomes ZAKUP and a blank,
    // six characters, so the next word starts at 6.
    SearchEditAccept(edit, "ZAKUP");
    EXPECT_EQ(edit.text, "ZAKUP ");
    EXPECT_EQ(edit.caret, 6);
    EXPECT_FALSE(c.SearchPending);
    EXPECT_EQ(c.SearchWordStart, 6);
    EXPECT_EQ(c.SearchPrefix, "");
    EXPECT_TRUE(edit.focused);
    EXPECT_FALSE(edit.autoSelect);

    edit.text = "ZAKUP to";
    edit.caret = 8;
    SearchEditKeyPress(edit, U'w');
    EXPECT_EQ(c.SearchPrefix, "TOW");
    SearchEditAccept(edit, "TOWARU");
    EXPECT_EQ(edit.text, "ZAKUP TOWARU ");

    // A delimiter key starts a new word after it.
    edit.text = "ZAKUP TOWARU";
    edit.caret = 12;
    SearchEditKeyPress(edit, U'/');
    EXPECT_EQ(c.SearchMatch, "ZAKUP TOWARU/");
    EXPECT_EQ(c.SearchWordStart, 13);
    EXPECT_EQ(c.SearchPrefix, "");

    // The caret inside the text clears the prefix.
    edit.caret = 3;
    SearchEditKeyPress(edit, U'x');
    EXPECT_EQ(c.SearchPrefix, "");
}

TEST(WordSearch, AcceptBeepsAtTheMaximumLength) {
    ResetContext();
    int beeps = 0;
    SetErrorBeepHandler([&] { ++beeps; });
    // Five characters under a limit of five leave no room, so the word is refused with one beep.
    SearchEdit edit{"ABCDE", 5, 5};
    Ctx().SearchMatch = "ABCDE";
    Ctx().SearchWordStart = 0;
    SearchEditAccept(edit, "XYZ");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit.text, "ABCDE");
    SearchEditFinish(edit);
    EXPECT_EQ(edit.caret, 5);
    // The handler refers to the local beeps, so it has to go before the test returns; a later beep
    // would write to a dead variable.
    SetErrorBeepHandler({});
}

}  // namespace
