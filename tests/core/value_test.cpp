/*
 * Checks that a Value keeps its kind and content, and that the conversions to integer, double and
 * text either give the expected result or raise a RuntimeError with the right number. Storage and
 * equality are tested first, since later expectations build on them. Integer conversion runs from
 * a table in which each row holds either a result or an error number. Empty converts to zero or to
 * empty text, whereas Null is refused with error 94 by all three conversions.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

TEST(Value, EachKindComesBackAsStoredAndKindsStayApart) {
    EXPECT_EQ(Value().kind(), Value::Kind::Empty);
    EXPECT_EQ(Value::Null().kind(), Value::Kind::Null);
    EXPECT_EQ(Value(int16_t{5}).kind(), Value::Kind::Int16);
    EXPECT_EQ(Value(int32_t{5}).kind(), Value::Kind::Int32);
    EXPECT_EQ(Value(5.0f).kind(), Value::Kind::Single);
    EXPECT_EQ(Value("14:03:12").kind(), Value::Kind::Text);

    // Equal numbers of different kinds are different values: callers get back what they put in.
    EXPECT_NE(Value(int16_t{5}), Value(int32_t{5}));
    // Equality compares kind as well as content, so no numeric promotion takes place: an Int32 5
    // differs from a Single 5.
    EXPECT_NE(Value(int32_t{5}), Value(5.0f));
    EXPECT_NE(Value(), Value::Null());
    EXPECT_NE(Value(int16_t{0}), Value());
    EXPECT_EQ(Value(std::string("a")), Value("a"));
}

TEST(Value, TextIsCopiedInAndOut) {
    std::string now = "14:03:12";
    Value stored(now);
    // Changing the source afterwards shows that the value holds its own characters and not a view
    // of the string.
    now[0] = '9';
    EXPECT_EQ(stored, Value("14:03:12"));

    Value copy = stored;
    stored = Value("10:00:00");
    EXPECT_EQ(copy, Value("14:03:12"));
}

struct ConversionCase {
    const char* name;
    Value value;
    std::optional<int32_t> asInt32;  // nullopt: raises `error`
    // Read only when asInt32 is empty; rows that convert carry 0 here.
    int error;
};

class ValueToInt32Table : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueToInt32Table, ConvertsOrRaises) {
    const ConversionCase& c = GetParam();
    if (c.asInt32) {
        EXPECT_EQ(ValueToInt32(c.value), *c.asInt32);
    } else {
        try {
            ValueToInt32(c.value);
            // FAIL records the failure and returns, so a conversion that wrongly succeeds does not
            // reach the handler.
            FAIL() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.error);
        }
    }
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 3.0e9 exceeds
// 2147483647 and raises 6. An Empty value is 0, but empty text is not a number and raises 13. The
// row names become test names, so they must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueToInt32Table,
    ::testing::Values(ConversionCase{"empty", Value(), 0, 0},
                      ConversionCase{"null", Value::Null(), std::nullopt, 94},
                      ConversionCase{"int16", Value(int16_t{-7}), -7, 0},
                      ConversionCase{"int32", Value(int32_t{2000000000}), 2000000000, 0},
                      ConversionCase{"single", Value(600.0f), 600, 0},
                      ConversionCase{"halfDown", Value(2.5f), 2, 0},
                      ConversionCase{"halfUp", Value(3.5f), 4, 0},
                      ConversionCase{"negativeHalf", Value(-2.5f), -2, 0},
                      ConversionCase{"singleTooLarge", Value(3.0e9f), std::nullopt, 6},
                      ConversionCase{"numericText", Value(" 12.5 "), 12, 0},
                      ConversionCase{"textNotNumber", Value("14:03:12"), std::nullopt, 13},
                      ConversionCase{"emptyText", Value(""), std::nullopt, 13}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Value, ToDoubleAndToText) {
    EXPECT_DOUBLE_EQ(ValueToDouble(Value(250.0f)), 250.0);
    EXPECT_DOUBLE_EQ(ValueToDouble(Value(int32_t{-300})), -300.0);
    EXPECT_DOUBLE_EQ(ValueToDouble(Value("1.5")), 1.5);
    EXPECT_DOUBLE_EQ(ValueToDouble(Value()), 0.0);
    EXPECT_EQ(ValueToText(Value("9:05:03")), "9:05:03");
    EXPECT_EQ(ValueToText(Value(int16_t{-3})), "-3");
    EXPECT_EQ(ValueToText(Value(0.5f)), "0.5");
    EXPECT_EQ(ValueToText(Value()), "");

    // The unary plus turns both lambdas into the same function pointer type, without which the
    // list would have no common element type.
    for (auto convert : {+[](const Value& v) { (void)ValueToDouble(v); },
                         +[](const Value& v) { (void)ValueToText(v); }}) {
        try {
            convert(Value::Null());
            // Unlike FAIL, this does not return, so the second conversion is still tried.
            ADD_FAILURE() << "null converted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), 94);
        }
    }
    EXPECT_THROW(ValueToDouble(Value("abc")), RuntimeError);
}

}  // namespace
}  // namespace duvanto
