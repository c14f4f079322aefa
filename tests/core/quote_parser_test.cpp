/*
 * Follows a quote answer from raw text to the caption: the statement is cut at fixed positions
 * into fields, fields 0, 30 and 31 form the caption, and control characters are dropped on the
 * way. ParseQuote returns no value for an empty record and throws a RuntimeError with a code when
 * the text cannot be cut; ParseQuoteInto fills an object the caller uses again.
 * StatementNamesSymbol looks at the other half of the statement, the name before "=", to tell
 * whether the answer belongs to the requested symbol. The tables hold the exact edge of each rule.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/QuoteParser.h"
#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// A Shenzhen record as the service sends it: 33 fields, the last one the status.
const std::string kRecord =
    "var hq_str_sz002066=\"瑞泰科技,10.20,10.15,10.31,10.40,10.10,10.30,10.31,1234500,12734567.89,"
    "1000,10.30,2000,10.29,3000,10.28,4000,10.27,5000,10.26,"
    "1500,10.31,2500,10.32,3500,10.33,4500,10.34,5500,10.35,2026-12-22,14:59:57,00\";\n";

// Gives n fields whose text is their own index: 3 gives "0,1,2", and 0 gives an empty string.
std::string Fields(int n) {
    std::string r;
    for (int i = 0; i < n; ++i) {
        r += (i ? "," : "") + std::to_string(i);
    }
    return r;
}

// The defaults let a row stop early: an error row needs just the code, an empty record just the
// flag.
struct Case {
    const char* what;
    std::string text;
    int error;            // 0: parses
    bool empty = false;   // parses to the empty record
    std::size_t fields = 0;
    std::string field0 = {};
};

TEST(ParseQuote, Table) {
    // Longer than 32767 characters, to show that the limit applies to the position of "=" and not
    // to the length of the record.
    const std::string longName(40000, 'x');
    // The text ends at the first ";", the value begins after the last "=" in what is left, and one
    // character is dropped at each end. So x="a=b,c" leaves b,c" and then ",c", two fields of
    // which the first is empty. With x="a;b" the value is "a with its opening quote, two
    // characters, and nothing remains. A value shorter than two characters raises error 5.
    const std::vector<Case> cases = {
        {"real record", kRecord, 0, false, 33, "瑞泰科技"},
        {"two statements: only the first is read",
         kRecord + "var hq_str_sh600000=\"浦发银行,1,2,3\";\n", 0, false, 33, "瑞泰科技"},
        {"no semicolon: one statement", "a=\"" + Fields(32) + "\"", 0, false, 32, "0"},
        {"exactly two quote characters: empty record", "var hq_str_sz000000=\"\";\n", 0, true},
        {"record cut at its last '=': its first character is dropped as a quote",
         "x=\"a=b,c\"", 0, false, 2, ""},
        {"record cut at the first ';': \"a is two characters, an empty record", "x=\"a;b\"", 0, true},
        {"record cut at the first ';' keeps what precedes it", "x=\"a,b;c\"", 0, false, 2, "a"},
        {"first and last characters dropped unexamined", "x=<a,b>", 0, false, 2, "a"},
        {"a Chinese closing character is dropped whole", "x=\"a,b名", 0, false, 2, "a"},
        {"empty fields kept", "x=\",,\"", 0, false, 3, ""},
        {"value part of one character", "x=\"", 5},
        {"value part empty", "x=", 5},
        {"empty response", "", 9},
        {"HTML error page without '='", "<html><body>Kinsoku jikou desu!</body></html>", 13},
        {"'=' at position 32767", std::string(32766, 'v') + "=\"a\"", 6},
        {"'=' at position 32766 still fits", std::string(32765, 'v') + "=\"a\"", 0, false, 1, "a"},
        {"'=' position counted in UTF-16 units", [] {
             // Each of these characters is three bytes in UTF-8 but one UTF-16 unit, so "=" stands
             // at position 32767, the same position that fails in the ASCII row.
             std::string s;
             for (int i = 0; i < 32766; ++i) s += "名";
             return s + "=\"a\"";
         }(), 6},
        {"long record after an early '='", "x=\"" + longName + "\"", 0, false, 1, longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error) {
            try {
                (void)ParseQuote(c.text);
                // Reached when no exception came. Unlike FAIL, it lets the remaining rows run.
                ADD_FAILURE() << "expected error " << c.error;
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.code(), c.error);
            }
            continue;
        }
        const std::optional<QuoteFields> fields = ParseQuote(c.text);
        // An empty record is the absence of a value, not an object with zero fields.
        if (c.empty) {
            EXPECT_FALSE(fields.has_value());
            continue;
        }
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(fields->size(), c.fields);
        EXPECT_EQ((*fields)[0], c.field0);
    }
}

TEST(ParseQuote, FieldsInOrderAndMissingFieldRaises9) {
    const auto fields = ParseQuote(kRecord);
    ASSERT_TRUE(fields);
    // Indexes count from 0, so with 33 fields 32 is the last valid one, and 33 has to raise error
    // 9 instead of reading past the end.
    EXPECT_EQ((*fields)[3], "10.31");
    EXPECT_EQ((*fields)[10], "1000");
    EXPECT_EQ((*fields)[29], "10.35");
    EXPECT_EQ((*fields)[31], "14:59:57");
    EXPECT_EQ((*fields)[32], "00");
    try {
        (void)(*fields)[33];
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 9);
    }
}

// The fields are views into the record the QuoteFields keeps: they must survive a copy or a
// move of it and the end of the text it was parsed from, a short record (held inside the string
// object) included, and empty fields must keep their places.
TEST(QuoteFields, FieldsOutliveTheirSourceAndSurviveCopyAndMove) {
    for (const std::string& record : {std::string("x=\"a,,b\""), kRecord}) {
        std::optional<QuoteFields> parsed;
        {
            std::string text = record;
            parsed = ParseQuote(text);
            // Overwrites the source with text of the same length, so a view still pointing into it
            // would show "#" instead of the field.
            text.assign(text.size(), '#');
        }
        ASSERT_TRUE(parsed);
        const QuoteFields copy = *parsed;
        const QuoteFields moved = std::move(*parsed);
        // Destroys the object both were made from. A copy or move that kept views into the old
        // record would now point at released memory.
        parsed.reset();
        for (const QuoteFields* fields : {&copy, &moved}) {
            if (record == kRecord) {
                EXPECT_EQ((*fields)[0], "瑞泰科技");
                EXPECT_EQ((*fields)[31], "14:59:57");
            } else {
                ASSERT_EQ(fields->size(), 3u);
                EXPECT_EQ(fields->all(), (std::vector<std::string>{"a", "", "b"}));
            }
        }
    }
    // Built field by field, a field may hold a "," of its own.
    const QuoteFields given(std::vector<std::string>{"x,y", "", "z"});
    // The count stays 3 although "x,y" holds a comma; joining the fields and splitting them again
    // would give 4.
    EXPECT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0], "x,y");
    EXPECT_EQ(given[1], "");
    EXPECT_EQ(given[2], "z");
}

// A refresh parses every record into the same QuoteFields and the same title: nothing of a
// longer record before may show through a shorter one, nor of a record after an empty one.
TEST(ParseQuoteInto, ReusedFieldsAndTitleHoldOnlyTheLastRecord) {
    // The order of the records matters: 33 fields, then 3, then an empty record, then 33 again,
    // and last a record with the same number of fields but shorter texts.
    QuoteFields fields;
    std::string title = "a title left from before";
    ASSERT_TRUE(ParseQuoteInto(kRecord, fields));
    QuoteCaptionInto(fields, title);
    // The title is replaced, not appended to: the text it held before must be gone.
    EXPECT_EQ(title, QuoteCaption(*ParseQuote(kRecord)));

    ASSERT_TRUE(ParseQuoteInto("x=\"a,,b\"", fields));
    EXPECT_EQ(fields.all(), (std::vector<std::string>{"a", "", "b"}));
    // False stands for the empty record, where ParseQuote returns no value. The object may be used
    // again straight after it.
    EXPECT_FALSE(ParseQuoteInto("var hq_str_sz000000=\"\";", fields));

    ASSERT_TRUE(ParseQuoteInto(kRecord, fields));
    EXPECT_EQ(fields.all(), ParseQuote(kRecord)->all());
    const std::string shorter =
        "var hq_str_sz002066=\"名,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
        "2026-01-05,09:30:00,00\";";
    ASSERT_TRUE(ParseQuoteInto(shorter, fields));
    EXPECT_EQ(fields.size(), 33u);
    QuoteCaptionInto(fields, title);
    EXPECT_EQ(title, "          股票名称：名     日期：2026-01-05   时间：09:30:00");
}

TEST(QuoteCaption, JoinsNameDateAndTime) {
    const auto fields = ParseQuote(kRecord);
    ASSERT_TRUE(fields);
    EXPECT_EQ(QuoteCaption(*fields),
              "          股票名称：瑞泰科技     日期：2026-12-22   时间：14:59:57");

    // Fields are taken as they are: an empty name leaves nothing between the labels.
    std::vector<std::string> raw(32, "");
    // The spaces around the date are kept. Its trailing space and the three before the next label
    // make the four in the expected text.
    raw[30] = " 2026-12-22 ";
    raw[31] = "09:30:00";
    EXPECT_EQ(QuoteCaption(QuoteFields(raw)),
              "          股票名称：     日期： 2026-12-22    时间：09:30:00");

    // Fewer than 32 fields: field 31 is missing.
    try {
        (void)QuoteCaption(QuoteFields(std::vector<std::string>(31, "1")));
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 9);
    }
}

TEST(DisplayName, DropsControlAndBidirectionalCharacters) {
    using namespace std::string_literals;
    // The filter removes single characters, not sequences: of "\x1b[31m" the ESC goes and "[31m"
    // stays. A byte that is not part of valid UTF-8 becomes one U+FFFD, so four such bytes give
    // four. The row with NUL needs the s suffix, as a plain literal would end there. Some literals
    // are split before "B" because a hex escape would otherwise take that letter as a digit.
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "瑞泰科技", "瑞泰科技"},
        {"NUL inside", "瑞泰\0科技"s, "瑞泰科技"},
        {"CR LF and TAB", "瑞泰\r\n科\t技", "瑞泰科技"},
        {"ESC sequence", "\x1b[31mST\x1b[0m", "[31mST[0m"},
        {"DEL and a C1 control", "A\x7f" "B\u0085C", "ABC"},
        {"right-to-left override", "ST\u202E技科", "ST技科"},
        {"isolates and marks", "\u2066A\u2069\u200E\u200FB\u061C", "AB"},
        {"every embedding", "\u202A\u202B\u202C\u202D\u202Ex", "x"},
        {"brackets stay", "A[*]B", "A[*]B"},
        {"bytes that are not UTF-8", "\xC4\xE3\xBA\xC3", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a cut sequence at the end", "A\xE2\x80", "A\uFFFD\uFFFD"},
        // Dropping the control must not join the bytes around it into U+200E.
        {"a control inside a broken sequence", "A\xE2\x01\x80\x8E" "B",
         "A\uFFFD\uFFFD\uFFFDB"},
        {"four-byte character", "\U0001F600", "\U0001F600"},
        // Shapes of a sequence that are still not UTF-8: each byte shows as U+FFFD.
        {"lead byte FF", "A\xFF\xBE\xBC\xBC" "B", "A\uFFFD\uFFFD\uFFFD\uFFFDB"},
        {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayName(c.name), c.shown);
    }
    // Dirt in all three fields the caption uses, to show that the date and the time pass through
    // the filter as well as the name.
    std::vector<std::string> raw(32, "");
    raw[0] = "瑞泰\n科技\u202E";
    raw[30] = "2026-12-22\r\n";
    raw[31] = "\u202E14:03:12";
    EXPECT_EQ(QuoteCaption(QuoteFields(raw)),
              "          股票名称：瑞泰科技     日期：2026-12-22   时间：14:03:12");
}

TEST(StatementNamesSymbol, TheNameBeforeTheFirstEquals) {
    // The name must end in hq_str_ and the whole symbol, in either case: sz0020661 has a digit too
    // many, sz00206 one too few, and sz002066 without the prefix does not count. A space before
    // "=" is allowed. A symbol inside the quotes or in a second statement stands after the first
    // "=" and is ignored.
    const struct {
        const char* text;
        const char* symbol;
        bool names;
    } cases[] = {
        {"var hq_str_sz002066=\"a,b\";", "sz002066", true},
        {"var HQ_STR_SZ002066=\"\";", "sz002066", true},
        {"var hq_str_sz002066 = \"x=y\";", "sz002066", true},
        {"hq_str_sz002066=\"\";", "sz002066", true},
        {"var hq_str_sh600000=\"a\";", "sz002066", false},
        {"var hq_str_sh002066=\"a\";", "sz002066", false},
        {"var hq_str_sz0020661=\"a\";", "sz002066", false},
        {"var hq_str_sz00206=\"a\";", "sz002066", false},
        {"var sz002066=\"a\";", "sz002066", false},
        {"var x=\"hq_str_sz002066=\";", "sz002066", false},
        {"var hq_str_sz002066=\"a\";var hq_str_sh600000=\"b\";", "sz002066", true},
        {"var hq_str_sh600000=\"b\";var hq_str_sz002066=\"a\";", "sz002066", false},
        // No "=" at all names nothing: the parser reports that answer.
        {"<html>403 Forbidden</html>", "sz002066", true},
        {"", "sz002066", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StatementNamesSymbol(c.text, c.symbol), c.names);
    }
}

}  // namespace
}  // namespace duvanto
