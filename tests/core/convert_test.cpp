/*
 * Checks how numbers, times and texts are converted, formatted, cut up and added, down to the
 * error number raised on bad input. Most checks are table rows that hold a deferred call, the text
 * it should give or the error it should raise, and a label. A shared runner makes each call and
 * compares, and numeric results are first turned into text so that one row type serves them all.
 * The last test instead compares pairs of readers on the same inputs, so that the forms they
 * accept do not drift apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// One row: a call that gives a text, or raises the error number `error` (0 = must not raise).
struct Row {
    const char* what;
    // Held as a callable, not a finished value, so that an exception is raised inside the runner's
    // try block and not while the table is being built.
    std::function<std::string()> call;
    // Rows that expect an error put "" here as a filler; the runner does not compare it when error
    // is nonzero.
    std::string expected;
    int error = 0;
};

// Seventeen significant digits are enough to tell any two different finite doubles apart, so equal
// texts mean equal values. A float is widened exactly on the way in, which lets D(10.01f) check a
// single-precision result without a tolerance.
std::string D(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A failed row is recorded without ending the loop, so one run reports every wrong row. Only
// RuntimeError is caught; another exception type leaves the loop and fails the whole test.
void RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // The trace lasts for one pass of the loop and adds the row's label to its failures, which
        // would otherwise all point at the same line.
        SCOPED_TRACE(row.what);
        if (row.error != 0) {
            try {
                const std::string got = row.call();
                // Reached only when the call returned normally; the text it gave is shown to help
                // find the cause.
                ADD_FAILURE() << "expected error " << row.error << ", got \"" << got << "\"";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.code(), row.error);
            }
        } else {
            EXPECT_EQ(row.call(), row.expected);
        }
    }
}

TEST(Convert, FormatsAndRounding) {
    RunTable({
        {"2.5 to int32 goes to even", [] { return Int32ToText(ToInt32(2.5)); }, "2"},
        {"3.5 to int32 goes to even", [] { return Int32ToText(ToInt32(3.5)); }, "4"},
        {"-2.5 to int32", [] { return Int32ToText(ToInt32(-2.5)); }, "-2"},
        {"2.4999 to int32", [] { return Int32ToText(ToInt32(2.4999)); }, "2"},
        {"int32 upper bound", [] { return Int32ToText(ToInt32(2147483647.4)); }, "2147483647"},
        {"int32 overflow", [] { return Int32ToText(ToInt32(2147483647.5)); }, "", 6},
        {"int32 NaN", [] { return Int32ToText(ToInt32(std::nan(""))); }, "", 6},
        {"int16 overflow", [] { return Int16ToText(ToInt16(32768.0)); }, "", 6},
        {"int16 text", [] { return Int16ToText(-32768); }, "-32768"},
        {"\"0\" 1234.5", [] { return Format0(1234.5); }, "1235"},
        {"\"0\" -1234.5 away from zero", [] { return Format0(-1234.5); }, "-1235"},
        {"\"0\" 0.4", [] { return Format0(0.4); }, "0"},
        {"\"0\" -0.4 has no sign", [] { return Format0(-0.4); }, "0"},
        {"\"0\" 0.5", [] { return Format0(0.5); }, "1"},
        {"\"0\" 999.5 carries", [] { return Format0(999.5); }, "1000"},
        {"\"0\" large", [] { return Format0(123456789012.0); }, "123456789012"},
        {"\"0.00\" 0.5", [] { return Format00(0.5); }, "0.50"},
        {"\"0.00\" 11 (10 x 1.1)", [] { return Format00(10.0 * 1.1); }, "11.00"},
        {"\"0.00\" 2.675 shown as 15 digits rounds up", [] { return Format00(2.675); }, "2.68"},
        {"\"0.00\" 0.005", [] { return Format00(0.005); }, "0.01"},
        {"\"0.00\" 0.004", [] { return Format00(0.004); }, "0.00"},
        {"\"0.00\" -9.995", [] { return Format00(-9.995); }, "-10.00"},
        {"\"0.00\" 0", [] { return Format00(0.0); }, "0.00"},
        {"\"0.00%\" 0.01234", [] { return FormatPercent(0.01234); }, "1.23%"},
        {"\"0.00%\" -0.1", [] { return FormatPercent(-0.1); }, "-10.00%"},
        {"\"0.00%\" 0", [] { return FormatPercent(0.0); }, "0.00%"},
        {"\"0.00%\" 0.000125 half away", [] { return FormatPercent(0.000125); }, "0.01%"},
        {"\"0.00%\" 1", [] { return FormatPercent(1.0); }, "100.00%"},
        {"format of infinity", [] { return Format00(HUGE_VAL); }, "", 6},
        {"h:m 14:59:57", [] { return FormatHM("14:59:57"); }, "14:59"},
        {"h:m 09:05:03", [] { return FormatHM("09:05:03"); }, "9:5"},
        {"h:m 14:03:12", [] { return FormatHM("14:03:12"); }, "14:3"},
        {"h:m 00:00:00", [] { return FormatHM("00:00:00"); }, "0:0"},
        {"h:m without seconds", [] { return FormatHM("9:30"); }, "9:30"},
        {"h:m hour 24", [] { return FormatHM("24:00:00"); }, "", 13},
        {"h:m minute 60", [] { return FormatHM("10:60:00"); }, "", 13},
        {"h:m empty", [] { return FormatHM(""); }, "", 13},
        {"h:m not a time", [] { return FormatHM("abc"); }, "", 13},
        {"h:m trailing junk", [] { return FormatHM("10:00:00x"); }, "", 13},
    });
}

// At most seven significant digits are shown. That hides the noise in 10.01 - 9.99, which gives
// 0.02, and pushes the eight-digit 12345678 into exponent form as 1.234568E+07.
TEST(Convert, SingleToText) {
    RunTable({
        {"10.5", [] { return SingleToText(10.5f); }, "10.5"},
        {"10.50 from text", [] { return SingleToText(ToSingle("10.500")); }, "10.5"},
        {"0.5 keeps its leading zero", [] { return SingleToText(0.5f); }, "0.5"},
        {"-0.25", [] { return SingleToText(-0.25f); }, "-0.25"},
        {"0", [] { return SingleToText(0.0f); }, "0"},
        {"negative zero", [] { return SingleToText(-0.0f); }, "0"},
        {"0.01 stays short", [] { return SingleToText(0.01f); }, "0.01"},
        {"7 significant digits", [] { return SingleToText(1234567.0f); }, "1234567"},
        {"difference 10.01 - 9.99 in single", [] { return SingleToText(static_cast<float>(10.01 - 9.99)); }, "0.02"},
        {"12345678 in exponent form", [] { return SingleToText(12345678.0f); }, "1.234568E+07"},
        {"1e-5 in exponent form", [] { return SingleToText(0.00001f); }, "1E-05"},
        {"a whole price", [] { return SingleToText(11.0f); }, "11"},
    });
}

TEST(Convert, TextToNumber) {
    RunTable({
        {"plain", [] { return D(ToDouble("10.50")); }, D(10.5)},
        {"spaces around", [] { return D(ToDouble("  -3.25 ")); }, D(-3.25)},
        {"plus sign", [] { return D(ToDouble("+7")); }, D(7)},
        {"leading point", [] { return D(ToDouble(".5")); }, D(0.5)},
        {"trailing point", [] { return D(ToDouble("5.")); }, D(5)},
        {"exponent", [] { return D(ToDouble("1.5e3")); }, D(1500)},
        {"underflow reads as zero", [] { return D(ToDouble("1e-400")); }, D(0)},
        {"empty", [] { return D(ToDouble("")); }, "", 13},
        {"only spaces", [] { return D(ToDouble("   ")); }, "", 13},
        {"letters", [] { return D(ToDouble("abc")); }, "", 13},
        {"decimal comma", [] { return D(ToDouble("10,5")); }, "", 13},
        {"inner space", [] { return D(ToDouble("1 0")); }, "", 13},
        {"two points", [] { return D(ToDouble("1.2.3")); }, "", 13},
        {"inf text", [] { return D(ToDouble("inf")); }, "", 13},
        {"nan text", [] { return D(ToDouble("nan")); }, "", 13},
        {"hex", [] { return D(ToDouble("0x10")); }, "", 13},
        {"bare sign", [] { return D(ToDouble("-")); }, "", 13},
        {"exponent without digits", [] { return D(ToDouble("1e")); }, "", 13},
        {"tab is not a space", [] { return D(ToDouble("\t1")); }, "", 13},
        {"double overflow", [] { return D(ToDouble("1e400")); }, "", 6},
        {"single overflow", [] { return D(ToSingle("1e39")); }, "", 6},
        {"single of a price", [] { return D(ToSingle("10.01")); }, D(10.01f)},
        {"lenient: placeholder caption", [] { return D(Val("跌停价")); }, D(0)},
        {"lenient: empty", [] { return D(Val("")); }, D(0)},
        {"lenient: number", [] { return D(Val("123456")); }, D(123456)},
        {"lenient: spaces inside", [] { return D(Val(" 1 234.5abc")); }, D(1234.5)},
        {"lenient: negative", [] { return D(Val("-12")); }, D(-12)},
        {"lenient: trailing text", [] { return D(Val("12手")); }, D(12)},
        {"lenient: exponent", [] { return D(Val("1e3")); }, D(1000)},
    });
}

TEST(Convert, TextOperations) {
    using V = std::vector<std::string>;
    // Empty fields are kept, including the one after a final separator, but an empty text gives no
    // fields at all.
    EXPECT_EQ(Split("a,,b,", ','), (V{"a", "", "b", ""}));
    EXPECT_EQ(Split("abc", ','), (V{"abc"}));
    EXPECT_EQ(Split("", ','), V{});
    EXPECT_EQ(Split(",", ','), (V{"", ""}));
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // only U+0020 is trimmed
    EXPECT_EQ(Trim("    "), "");
    EXPECT_EQ(Len16("平安银行"), 4);
    EXPECT_EQ(Len16("a\xF0\x9F\x98\x80"), 3);  // an astral character is two units
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(InStrRev("a=b=c", '='), 4);
    EXPECT_EQ(InStrRev("名=b", '='), 2);  // counted in UTF-16 units, not bytes
    EXPECT_EQ(InStrRev("abc", '='), 0);
    EXPECT_EQ(Mid("平安银行", 2, 2), "安银");
    EXPECT_EQ(Mid("abc", 2), "bc");
    // A start beyond the end gives an empty text, whereas a start below 1 or a negative length
    // raises 5.
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(Mid("abc", 2, 0), "");
    RunTable({
        {"negative length", [] { return Mid("abc", 1, -1); }, "", 5},
        {"start 0", [] { return Mid("abc", 0); }, "", 5},
    });
}

// A zero divisor raises 11 even for 0/0; other results that are infinite or not a number raise 6.
TEST(Convert, CheckedArithmetic) {
    RunTable({
        {"division by zero", [] { return D(CheckedDiv(1.0, 0.0)); }, "", 11},
        {"zero by zero", [] { return D(CheckedDiv(0.0, 0.0)); }, "", 11},
        {"overflowing product", [] { return D(CheckedMul(1e308, 10.0)); }, "", 6},
        {"overflowing sum", [] { return D(CheckedAdd(1.7e308, 1.7e308)); }, "", 6},
        {"invalid operation", [] { return D(CheckedSub(HUGE_VAL, HUGE_VAL)); }, "", 6},
        {"plain division", [] { return D(CheckedDiv(1.0, 4.0)); }, D(0.25)},
        {"single narrowing overflow", [] { return D(ToSingleChecked(1e39)); }, "", 6},
        {"16-bit counter overflow", [] { return std::to_string(CheckedAdd16(32767, 1)); }, "", 6},
        {"16-bit counter", [] { return std::to_string(CheckedAdd16(-32767, -1)); }, "-32768"},
        {"32-bit overflow", [] { return std::to_string(CheckedAdd32(INT32_MAX, 1)); }, "", 6},
    });
}


// The exact readings beside the panels accept exactly what ToDouble and FormatHM accept.
TEST(Convert, ExactReadingsAcceptThePanelsForms) {
    struct Case {
        const char* text;
        // The value times 1000 as a whole number; nullopt means that the reading is refused.
        std::optional<int64_t> thousandths;
    };
    // Halves of a thousandth round away from zero: 0.0005 is 0.5 thousandths and gives 1, while
    // 0.00049 gives 0. The text 9999999999999999 is a well-formed number, but a thousand times it
    // exceeds the int64_t range.
    const Case cases[] = {
        {"12.345", 12345},          {"6500", 6500000},          {"+2345600", 2345600000},
        {" 2345600 ", 2345600000},  {"2.3456e6", 2345600000},   {"2.3456E+6", 2345600000},
        {"-1.5", -1500},            {".5", 500},                {"1.", 1000},
        {"0.0005", 1},              {"0.00049", 0},             {"-0.0005", -1},
        {"123456789.1234", 123456789123}, {"1e-9", 0},          {"0e999999", 0},
        {"000000000000000000000012.5", 12500},
        {"", std::nullopt},         {"1,000", std::nullopt},    {"1e", std::nullopt},
        {"\t5", std::nullopt},     {"e5", std::nullopt},       {".", std::nullopt},
        {"1e400", std::nullopt},    {"9999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadThousandths(c.text), c.thousandths);
        // Where the exact reading has a value, ToDouble reads the same number.
        if (c.thousandths) {
            // Rounding to a whole thousandth can move the value by up to 0.5, as with 0.0005,
            // where 0.5 is compared with 1. The extra 0.01 leaves room for floating-point error.
            EXPECT_NEAR(ToDouble(c.text) * 1000, static_cast<double>(*c.thousandths), 0.51);
        }
    }

    struct TimeCase {
        const char* text;
        std::optional<int> seconds;
    };
    // Seconds since midnight, so 23:59:59 gives the largest value, 86399. Seconds may be left out,
    // but a colon with nothing after it is refused.
    const TimeCase times[] = {
        {"09:30:03", 9 * 3600 + 30 * 60 + 3}, {"9:30:03", 9 * 3600 + 30 * 60 + 3},
        {" 14:59 ", 14 * 3600 + 59 * 60},     {"0:0:0", 0},
        {"23:59:59", 86399},                  {"24:00:00", std::nullopt},
        {"12:60:00", std::nullopt},           {"12:00:60", std::nullopt},
        {"12-00-00", std::nullopt},           {"12:00:", std::nullopt},
        {"", std::nullopt},                   {"12", std::nullopt},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadTimeOfDay(c.text), c.seconds);
        bool formats = true;
        try {
            // Only whether the call raises matters here, so the returned text is dropped.
            FormatHM(c.text);
        } catch (const RuntimeError&) {
            formats = false;
        }
        // Both readers are held to the same column, so widening the forms one of them accepts
        // without the other fails here.
        EXPECT_EQ(formats, c.seconds.has_value());
    }
}

}  // namespace
}  // namespace duvanto
