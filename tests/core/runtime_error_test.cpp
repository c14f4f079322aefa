#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/FIFOStack.h"
#include "core/QuoteParser.h"
#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// One row: a call that must raise, the number it must carry and the context it must name.
struct Row {
    const char* what;
    std::function<void()> call;
    int number;
    std::string operation;
    std::string offending;
    bool recordForm;  // a fault of the answer's form, not of a figure
};

TEST(RuntimeErrorContext, NamesTheOperationAndTheText) {
    const std::string longStatement = "<html><head><title>403 Forbidden</title></head><body>";
    const std::vector<Row> rows = {
        {"trade price with a letter", [] { (void)ToSingle("10.1x0"); }, 13, "ToSingle", "10.1x0",
         false},
        {"empty volume", [] { (void)ToDouble(""); }, 13, "ToDouble", "", false},
        {"single out of range", [] { (void)ToSingle("1e39"); }, 6, "ToSingle", "1e39", false},
        {"quote time not a time", [] { (void)FormatHM("25:00:00"); }, 13, "h:m", "25:00:00", false},
        {"quote time without a colon", [] { (void)FormatHM("1403"); }, 13, "h:m", "1403", false},
        {"division by zero", [] { (void)CheckedDiv(1, 0); }, 11, "CheckedDiv", "1, 0", false},
        {"overflowing product", [] { (void)CheckedMul(1e300, 1e300); }, 6, "CheckedMul",
         "1e+300, 1e+300", false},
        {"16-bit counter", [] { (void)CheckedAdd16(32767, 1); }, 6, "CheckedAdd16", "32767, 1",
         false},
        {"rounding out of range", [] { (void)ToInt16(40000.0); }, 6, "ToInt16", "40000", false},
        {"negative length", [] { (void)Mid("abc", 1, -1); }, 5, "Mid", "abc", false},
        {"queue index", [] { (void)FIFOStack().Item(1); }, 9, "FIFOStack.Item", "1", false},
        {"HTML page: no \"=\"", [&] { (void)ParseQuote(longStatement); }, 13,
         std::string(kParseQuoteOperation), longStatement.substr(0, 40) + "…", true},
        {"empty answer", [] { (void)ParseQuote(""); }, 9, std::string(kParseQuoteOperation), "",
         true},
        {"value part of one character", [] { (void)ParseQuote("var a=\";x"); }, 5,
         std::string(kParseQuoteOperation), "var a=\"", true},
        {"too few fields", [] { (void)ParseQuote("var a=\"1,2,3\";")->operator[](31); }, 9,
         std::string(kRecordFieldOperation), "31 of 3", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.call();
            ADD_FAILURE() << "nothing raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), row.number);
            EXPECT_EQ(e.operation(), row.operation);
            EXPECT_EQ(e.offending(), row.offending);
            EXPECT_EQ(IsRecordFormError(e), row.recordForm);
        }
    }
}

TEST(RuntimeErrorContext, MessageAndNumberStayAsTheyWere) {
    const RuntimeError plain(ErrorNumber::TypeMismatch);
    const RuntimeError withContext(ErrorNumber::TypeMismatch, "ToSingle", "x");
    EXPECT_STREQ(withContext.what(), plain.what());
    EXPECT_STREQ(withContext.what(), "runtime error 13: type mismatch");
    EXPECT_EQ(plain.context(), "");
    EXPECT_EQ(plain.operation(), "");
    EXPECT_EQ(withContext.context(), "ToSingle \"x\"");
    EXPECT_EQ(RuntimeError(ErrorNumber::Overflow, "ParseQuote").context(), "ParseQuote");
    // A copy (as a catch by value makes) keeps the context.
    const RuntimeError copy = withContext;
    EXPECT_EQ(copy.context(), "ToSingle \"x\"");
}

// The cut counts characters, not bytes, never splits one, and makes control characters and
// stray bytes visible, so a log line stays one line.
TEST(RuntimeErrorContext, ShortText) {
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", 40, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"瑞泰科技股份", 4, "瑞泰科技…"},
        {"a\nb\tc", 40, "a\\x0Ab\\x09c"},
        {"\xFF\x81ok", 40, "\\xFF\\x81ok"},
        {"\xE7\x91", 40, "\\xE7\\x91"},  // a character cut off at the end of the text
        // Sequences of the right shape that are still not UTF-8 are escaped byte by byte.
        {"a\xED\xA0\x80", 40, "a\\xED\\xA0\\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", 40, "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xE0\x80\xAF", 40, "\\xE0\\x80\\xAF"},           // an overlong slash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ShortText(c.in, c.max), c.out);
    }
}

}  // namespace
}  // namespace duvanto
