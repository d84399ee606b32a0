/*
 * Checks that a null value differs from zero and from empty text, yet reads as either.
 */
#include <gtest/gtest.h>

#include "platform/db/Value.h"

using qz::db::Value;

TEST(Value, NullIsApartFromZeroAndEmpty) {
    EXPECT_TRUE(Value().IsNull());
    EXPECT_FALSE(Value(0).IsNull());
    EXPECT_FALSE(Value("").IsNull());
    EXPECT_NE(Value(), Value(0));
    EXPECT_NE(Value(), Value(""));
    EXPECT_EQ(Value().AsInt(), 0);
    EXPECT_EQ(Value().AsString(), "");
}

TEST(Value, DoubleTextReadsBackExactly) {
    EXPECT_EQ(Value(1234.5).AsString(), "1234.5");
    EXPECT_EQ(Value(0.1).AsString(), "0.1");
    // A third has no finite decimal text, so this needs enough digits written.
    EXPECT_EQ(Value(Value(1.0 / 3).AsString()).AsDouble(), 1.0 / 3);
}
