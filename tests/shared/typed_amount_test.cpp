// The one reading of typed amounts: the Polish format and the limit a table holds
// to the grosz, and the decimals a number holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "support/HostileInput.h"

namespace {

using qz::shared::ReadTypedAmount;
using qz::shared::TypedAmountFault;

// Checks how typed text becomes an amount, how a refused text is explained, and how many decimals
// a number needs. The first two tests go through ReadTypedAmount, whose result carries a fault and
// a value that TypedAmountFaultText turns into a message; DecimalsOf works on numbers alone.
// Amounts are compared for exact equality, so the reading must give the same double as the
// literal.
TEST(TypedAmount, PolishFormatWithinTheLimit) {
    const struct {
        const char* text;
        TypedAmountFault fault;
        double value;
    } cases[] = {
        {"1230,50", TypedAmountFault::None, 1230.5},
        {"1230.50", TypedAmountFault::None, 1230.5},
        {" 1 230,50 ", TypedAmountFault::None, 1230.5},
        {"1\xC2\xA0" "230,50", TypedAmountFault::None, 1230.5},  // no-break space between thousands
        {"1\xE2\x80\xAF" "230", TypedAmountFault::None, 1230},   // narrow no-break space
        {"-5", TypedAmountFault::None, -5},                      // the sign is the field's rule
        {"+3", TypedAmountFault::None, 3},
        {",5", TypedAmountFault::None, 0.5},
        {"0,001", TypedAmountFault::None, 0.001},
        {"9 999 999 999 999,99", TypedAmountFault::None, 9999999999999.99},
        {"-9 999 999 999 999,99", TypedAmountFault::None, -9999999999999.99},
        {"9999999999999.99", TypedAmountFault::None, 9999999999999.99},
        {"", TypedAmountFault::Empty, 0},
        {"   ", TypedAmountFault::Empty, 0},
        {"\xC2\xA0", TypedAmountFault::Empty, 0},
        {"abc", TypedAmountFault::NotAmount, 0},
        {"nan", TypedAmountFault::NotAmount, 0},
        {"NaN", TypedAmountFault::NotAmount, 0},
        {"inf", TypedAmountFault::NotAmount, 0},
        {"-infinity", TypedAmountFault::NotAmount, 0},
        {"1e20", TypedAmountFault::NotAmount, 0},
        {"-1e20", TypedAmountFault::NotAmount, 0},
        {"1E5", TypedAmountFault::NotAmount, 0},
        {"0x10", TypedAmountFault::NotAmount, 0},
        {"1,2,3", TypedAmountFault::NotAmount, 0},
        {"1.234,56", TypedAmountFault::NotAmount, 0},
        {"12-", TypedAmountFault::NotAmount, 0},
        {"--5", TypedAmountFault::NotAmount, 0},
        {"-", TypedAmountFault::NotAmount, 0},
        {",", TypedAmountFault::NotAmount, 0},
        {"5 zł", TypedAmountFault::NotAmount, 0},
        {"\xEF\xBC\x95", TypedAmountFault::NotAmount, 0},  // a full-width digit
        {"10 000 000 000 000,00", TypedAmountFault::BeyondLimit, 1e13},
        {"9999999999999,995", TypedAmountFault::BeyondLimit, 9999999999999.995},
        {"-10000000000000", TypedAmountFault::BeyondLimit, -1e13},
        {"99999999999999999999", TypedAmountFault::BeyondLimit, 1e20},
    };
    for (const auto& c : cases) {
        const auto r = ReadTypedAmount(c.text);
        EXPECT_EQ(r.fault, c.fault) << c.text;
        // A number beyond the limit still keeps its value, 1e13 for example, while empty and
        // unreadable texts give 0. 9999999999999,995 is refused although it is below 1e13: the
        // last amount accepted ends in ,99.
        EXPECT_EQ(r.value, c.value) << c.text;
    }
    // The largest amount reads exactly as the table stores it.
    EXPECT_EQ(ReadTypedAmount(qz::test::kLargestAmountText).value, qz::test::kLargestAmount);
    // Only the refusal counts here, not which fault is given.
    for (const std::string& text : qz::test::HostileAmounts()) EXPECT_FALSE(ReadTypedAmount(text).Ok()) << text;
}

TEST(TypedAmount, MessagesNameTheFieldOrTheText) {
    EXPECT_EQ(qz::shared::TypedAmountFaultText("C19PRZYCH", "abc", ReadTypedAmount("abc")), "Błędna kwota: abc");
    // The text handed in differs from the one that was read: for this fault the message is built
    // from the field and the value, 1e13, and not from the text.
    EXPECT_EQ(qz::shared::TypedAmountFaultText("C19PRZYCH", "1e13", ReadTypedAmount("10000000000000")),
              qz::shared::AmountBeyondLimitText("C19PRZYCH", 1e13));
}

TEST(TypedAmount, DecimalsANumberHolds) {
    const struct {
        double value;
        int decimals;
    } cases[] = {{12, 0},         {1.5, 1},   {1.2345, 4},     {1.23456, 5}, {0.0001, 4},
                 {0.00001, 5},    {-2, 0},    {-0.0625, 4},    {1e20, 0},    {123456789.1234, 4},
                 {0.1 + 0.2, 17}, {1e-300, 300}, {std::nan(""), -1}, {std::numeric_limits<double>::infinity(), -1}};
    // The count is that of the shortest decimal text that reads back as the same double: 0.1 + 0.2
    // is 0.30000000000000004, hence 17. NaN and infinity have no such text and give -1.
    for (const auto& c : cases) EXPECT_EQ(qz::shared::DecimalsOf(c.value), c.decimals) << c.value;
}

}  // namespace
