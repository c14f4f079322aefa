// The trading day's minutes and the typed snapshot of a shown quote: every reader beside the
// panels places a quote time and reads a figure through these, so they must take every form the
// panels take.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Convert.h"
#include "core/QuoteFieldNames.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/TradingDay.h"

namespace duvanto {
namespace {

// The session is 240 minutes numbered 0 to 239: 0 to 119 from 09:30 and 120 to 239 from 13:00.
// Times outside trading clamp instead of failing: before the open gives 0, the lunch break stays
// on 119, and from 15:00 on gives 239. For example 14:03 is 63 minutes after 13:00, so 120 + 63 =
// 183.
TEST(TradingDay, FoldsTheDayIntoTwoHundredFortyMinutesWithoutTheLunchBreak) {
    struct Case {
        const char* time;
        int minute;
    };
    const Case cases[] = {
        {"09:15:00", 0},   {"09:25:03", 0},   {"09:30:00", 0},   {"09:30:59", 0},
        {"09:31:00", 1},   {"9:45:00", 15},   {"10:30:00", 60},  {"11:29:59", 119},
        {"11:30:00", 119}, {"12:15:00", 119}, {"13:00:00", 120}, {"13:00:59", 120},
        {"14:00:00", 180}, {"14:59:59", 239}, {"15:00:00", 239}, {"15:02:10", 239},
        {"14:03", 183},
    };
    for (const Case& c : cases) {
        // The table also covers the reader's accepted forms: an hour of one digit ("9:45:00") and
        // a time without seconds ("14:03"). The result is asserted before it is dereferenced
        // below.
        const auto seconds = ReadTimeOfDay(c.time);
        ASSERT_TRUE(seconds) << c.time;
        EXPECT_EQ(TradingDay::SessionMinute(*seconds), c.minute) << c.time;
    }
    // Each minute starts where SessionMinute puts it, across the lunch break.
    for (int m = 0; m < TradingDay::kSessionMinutes; ++m) {
        EXPECT_EQ(TradingDay::SessionMinute(TradingDay::MinuteStart(m)), m) << m;
        // The last second of a minute still belongs to it, so a minute spans start to start + 59.
        EXPECT_EQ(TradingDay::SessionMinute(TradingDay::MinuteStart(m) + 59), m) << m;
    }
    // Minute 120 has to start at 13:00, not at 11:30 where minute 119 ends.
    EXPECT_EQ(TradingDay::MinuteStart(120), TradingDay::kAfternoonOpen);
    // 240 is one past the last minute and serves as an end bound: it gives the close, which
    // SessionMinute itself folds back to 239.
    EXPECT_EQ(TradingDay::MinuteStart(240), TradingDay::kClose);
}

TEST(TradingDay, TheBookIsReformedAtTheOpenAndAfterLunch) {
    // Dereferences without a check, so it may only be given texts that ReadTimeOfDay accepts.
    const auto at = [](const char* text) { return *ReadTimeOfDay(text); };
    // A reopening counts when 09:30 or 13:00 lies after the first time and at or before the
    // second. Hence 09:25:00 to 09:30:00 passes one, while a span starting exactly at 09:30:00 or
    // 13:00:00 does not pass it again.
    EXPECT_TRUE(TradingDay::PassesReopening(at("9:29:00"), at("9:31:00")));
    EXPECT_TRUE(TradingDay::PassesReopening(at("09:25:00"), at("09:30:00")));
    EXPECT_TRUE(TradingDay::PassesReopening(at("11:30:00"), at("13:00:03")));
    EXPECT_FALSE(TradingDay::PassesReopening(at("09:30:00"), at("11:29:57")));
    EXPECT_FALSE(TradingDay::PassesReopening(at("13:00:00"), at("13:00:03")));
    EXPECT_FALSE(TradingDay::PassesReopening(-1, at("09:31:00")));  // an unknown time
}

// A Shenzhen record's 33 fields with the given ones replaced.
std::vector<std::string> Record(const std::vector<std::pair<std::size_t, std::string>>& changes) {
    // Ten leading fields (0 to 9), then twenty for the book (10 to 29), then date, time and a last
    // field (30 to 32). In the book each volume comes before its price, with the five bid levels
    // first and the five ask levels after them.
    std::vector<std::string> f = {"瑞泰科技", "10.020", "10.050", "10.100", "10.150", "9.990",
                                  "10.090", "10.100", "2345600", "23456789.120"};
    const char* levels[] = {"12300", "10.090", "4500", "10.080", "800",   "10.070", "20000",
                            "10.060", "100",   "10.050", "3300", "10.100", "600",   "10.110",
                            "15000", "10.120", "200",   "10.130", "7700", "10.140"};
    f.insert(f.end(), std::begin(levels), std::end(levels));
    f.insert(f.end(), {"2024-03-15", "09:30:03", "00"});
    // The index is not checked, so a change must name a field below 33.
    for (const auto& [field, text] : changes) f[field] = text;
    return f;
}

// Uses EXPECT rather than ASSERT so that one run reports every differing figure; the level number
// is printed with the book's entries.
void ExpectSameQuote(const QuoteSnapshot& a, const QuoteSnapshot& b) {
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(QuoteClock(a), QuoteClock(b));
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.prevClose, b.prevClose);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.turnover, b.turnover);
    for (std::size_t k = 0; k < QuoteSnapshot::kLevels; ++k) {
        EXPECT_EQ(a.bid[k].price, b.bid[k].price) << k;
        EXPECT_EQ(a.bid[k].volume, b.bid[k].volume) << k;
        EXPECT_EQ(a.ask[k].price, b.ask[k].price) << k;
        EXPECT_EQ(a.ask[k].volume, b.ask[k].volume) << k;
    }
}

TEST(QuoteSnapshot, TheOtherFormsThePanelsAcceptReadAsThePlainOnes) {
    QuoteSnapshot plain;
    ASSERT_TRUE(FillSnapshot(QuoteFields(Record({})), "sz002066", plain));
    // 09:30:03 is 34203 seconds after midnight. The figures below are whole numbers: prices and
    // turnover are scaled by 1000 (10.100 becomes 10100), volumes are not.
    EXPECT_EQ(plain.seconds, 9 * 3600 + 30 * 60 + 3);
    EXPECT_EQ(plain.volume, 2345600);
    EXPECT_EQ(plain.turnover, 23456789120);
    EXPECT_EQ(plain.last, 10100);
    EXPECT_EQ(plain.bid[0].price, 10090);
    EXPECT_EQ(plain.ask[4].volume, 7700);
    EXPECT_EQ(QuoteClock(plain), "09:30:03");

    // Each form rewrites some fields without changing their value: 2.3456e6 is 2345600,
    // 2.345678912E7 is 23456789.120 and 1.015e1 is 10.150. The snapshot must therefore equal the
    // plain one exactly.
    const struct {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> changes;
    } forms[] = {
        {"sign", {{Field::Volume, "+2345600"}, {Field::TradePrice, "+10.100"},
                  {Field::BidVolume(1), "+12300"}}},
        {"spaces", {{Field::Volume, " 2345600"}, {Field::Turnover, " 23456789.120"},
                    {Field::AskPrice(2), "10.110 "}, {Field::PrevClose, " 10.05 "}}},
        {"exponent", {{Field::Volume, "2.3456e6"}, {Field::Turnover, "2.345678912E7"},
                      {Field::High, "1.015e1"}}},
        {"hour without its leading zero", {{Field::Time, "9:30:03"}}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        // A fresh snapshot for each form, so that a field left unfilled cannot pass with the
        // previous form's figure.
        QuoteSnapshot other;
        ASSERT_TRUE(FillSnapshot(QuoteFields(Record(form.changes)), "sz002066", other));
        ExpectSameQuote(other, plain);
    }
}

TEST(QuoteSnapshot, AFigureBeyondExactUnitsLeavesItIncompleteButStillTimed) {
    QuoteSnapshot quote;
    // 1e20 is beyond a 64-bit integer (about 9.2e18). The call reports failure, yet date and time
    // must already be filled in.
    EXPECT_FALSE(FillSnapshot(QuoteFields(Record({{Field::Volume, "1e20"}})), "sz002066", quote));
    EXPECT_EQ(quote.date, "2024-03-15");
    EXPECT_EQ(quote.seconds, 9 * 3600 + 30 * 60 + 3);
    // Not a time of day: the status tells the record's own (cleaned) text.
    EXPECT_TRUE(FillSnapshot(QuoteFields(Record({{Field::Time, "noon\x1b"}})), "sz002066", quote));
    // An unreadable time does not make the snapshot incomplete. The same object held 34203 from
    // the call before, so -1 also shows that the old time is overwritten.
    EXPECT_EQ(quote.seconds, -1);
    EXPECT_EQ(QuoteClock(quote), "noon");
}

TEST(StatementSymbol, ReadsTheStatementsNameAsTheSymbolCheckDoes) {
    // The symbol comes back in the case it was sent, and spaces, tabs or a leading newline around
    // the name are tolerated. With two statements the first one decides.
    const struct {
        const char* text;
        std::optional<std::string_view> symbol;
    } cases[] = {
        {"var hq_str_sz002066=\"a,b\";", "sz002066"},
        {"var HQ_STR_SH600000 =\"\";", "SH600000"},
        {"\nvar  hq_str_sz000002\t=\"x\";var hq_str_sh600000=\"y\";", "sz000002"},
        {"var hq_sz002066=\"a\";", std::nullopt},
        {"<html>no statement</html>", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatementSymbol(c.text), c.symbol) << c.text;
        if (c.symbol) {
            EXPECT_TRUE(StatementNamesSymbol(c.text, *c.symbol)) << c.text;
        }
    }
    // Both texts yield no symbol above, but the check tells them apart: a statement with another
    // kind of name is refused, while a text without a statement passes.
    EXPECT_FALSE(StatementNamesSymbol("var hq_sz002066=\"a\";", "sz002066"));
    EXPECT_TRUE(StatementNamesSymbol("<html>no statement</html>", "sz002066"));  // named nothing
}

}  // namespace
}  // namespace duvanto
