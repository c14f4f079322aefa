// The split of an interval's trades between taker buys and sells, and the day's outer and inner
// volume accumulated from it.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/OuterInnerVolume.h"
#include "core/TradeSplit.h"
#include "core/WatchGaps.h"
#include "tests/core/QuoteBuilder.h"

namespace duvanto {
namespace {

using testing::Quote;

// The book every case starts from: 10.00 bid, 10.01 ask, a tick apart.
QuoteSnapshot Before(const std::string& time = "10:00:00", int64_t volume = 1'000'000) {
    return Quote(time, volume, volume * 10'000,
                 {{10'000, 800}, {9'990, 600}, {9'980, 500}, {9'970, 400}, {9'960, 300}},
                 {{10'010, 500}, {10'020, 300}, {10'030, 400}, {10'040, 700}, {10'050, 900}});
}

struct SplitCase {
    const char* what;
    QuoteSnapshot before, after;
    int64_t buys, sells, auction, unsplit;
    std::array<int64_t, 5> askFills, bidFills;
};

// Volume and turnover `before` plus the trades given as (price, shares).
QuoteSnapshot After(const QuoteSnapshot& before, const std::string& time,
                    std::initializer_list<std::pair<int64_t, int64_t>> trades,
                    testing::Book bids, testing::Book asks) {
    int64_t volume = before.volume, turnover = before.turnover;
    for (const auto& [price, shares] : trades) {
        volume += shares;
        turnover += price * shares;
    }
    return Quote(time, volume, turnover, bids, asks);
}

TEST(TradeSplit, PlacesEachIntervalsTradesOnTheTakersSide) {
    const QuoteSnapshot b = Before();
    const std::vector<SplitCase> cases = {
        {"a sweep through three ask levels, and a sell at the bid",
         b,
         After(b, "10:00:03", {{10'010, 500}, {10'020, 300}, {10'030, 200}, {10'000, 300}},
               {{10'000, 500}, {9'990, 600}}, {{10'030, 200}, {10'040, 700}}),
         1000, 300, 0, 0, {500, 300, 200, 0, 0}, {300, 0, 0, 0, 0}},
        {"a spread of five ticks",
         Quote("10:00:00", 1'000'000, 10'000'000'000, {{10'000, 800}}, {{10'050, 400}}),
         After(Quote("10:00:00", 1'000'000, 10'000'000'000, {{10'000, 800}}, {{10'050, 400}}),
               "10:00:03", {{10'050, 200}, {10'000, 600}}, {{10'000, 200}}, {{10'050, 200}}),
         200, 600, 0, 0, {200, 0, 0, 0, 0}, {600, 0, 0, 0, 0}},
        {"the best bid consumed, refilled at its price and sold into again",
         b,
         After(b, "10:00:03", {{10'000, 800}, {10'000, 500}, {10'010, 100}},
               {{10'000, 100}, {9'990, 600}}, {{10'010, 400}}),
         100, 1300, 0, 0, {100, 0, 0, 0, 0}, {1300, 0, 0, 0, 0}},
        {"the best bid emptied, sold through to the next level and bid again at its price: "
         "the turnover shows the sells went deeper than the bid that stands",
         b,
         After(b, "10:00:03", {{10'010, 200}, {10'000, 800}, {9'990, 300}},
               {{10'000, 100}, {9'990, 300}}, {{10'010, 300}, {10'020, 300}}),
         200, 1100, 0, 0, {200, 0, 0, 0, 0}, {800, 300, 0, 0, 0}},
        {"the same on the ask side: bought through the best ask, offered again at its price",
         b,
         After(b, "10:00:03", {{10'000, 100}, {10'010, 500}, {10'020, 300}},
               {{10'000, 700}, {9'990, 600}}, {{10'010, 100}, {10'030, 400}}),
         800, 100, 0, 0, {500, 300, 0, 0, 0}, {100, 0, 0, 0, 0}},
        {"the best prices moved up a tick after the sweep",
         b,
         After(b, "10:00:03", {{10'010, 500}, {10'020, 100}},
               {{10'010, 300}, {10'000, 800}}, {{10'020, 200}}),
         600, 0, 0, 0, {500, 100, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"no asks at the limit-up price: every taker sold",
         Quote("10:00:00", 1'000'000, 11'000'000'000, {{11'000, 90'000}}, {}),
         After(Quote("10:00:00", 1'000'000, 11'000'000'000, {{11'000, 90'000}}, {}), "10:00:03",
               {{11'000, 5'000}}, {{11'000, 85'000}}, {}),
         0, 5000, 0, 0, {0, 0, 0, 0, 0}, {5000, 0, 0, 0, 0}},
        {"an interval that ends before 09:30 holds the opening auction's match",
         Before("09:20:00", 0),
         After(Before("09:20:00", 0), "09:25:03", {{10'000, 42'000}}, {{10'000, 100}},
               {{10'010, 100}}),
         0, 0, 42'000, 0, {}, {}},
        {"from a quote with no match yet into continuous trading: the match and the first "
         "trades together, as the auction's",
         Before("09:24:00", 0),
         After(Before("09:24:00", 0), "09:30:03", {{10'000, 42'000}, {10'010, 500}},
               {{10'000, 100}}, {{10'020, 100}}),
         0, 0, 42'500, 0, {}, {}},
        {"after the opening match, the first continuous trades split against its book",
         Before("09:25:03", 42'000),
         After(Before("09:25:03", 42'000), "09:30:03", {{10'010, 500}, {10'000, 200}},
               {{10'000, 600}}, {{10'020, 300}}),
         500, 200, 0, 0, {500, 0, 0, 0, 0}, {200, 0, 0, 0, 0}},
        {"an interval that ends at 15:00 holds the closing auction's match",
         Before("14:56:58"),
         After(Before("14:56:58"), "15:00:01", {{10'000, 9'000}}, {{10'000, 100}},
               {{10'010, 100}}),
         0, 0, 9000, 0, {}, {}},
        {"a crossed book in continuous trading tells no side",
         Quote("10:00:00", 1'000'000, 10'000'000'000, {{10'010, 800}}, {{10'000, 400}}),
         After(Quote("10:00:00", 1'000'000, 10'000'000'000, {{10'010, 800}}, {{10'000, 400}}),
               "10:00:03", {{10'000, 300}}, {{10'000, 100}}, {{10'010, 100}}),
         0, 0, 0, 300, {}, {}},
    };
    for (const SplitCase& c : cases) {
        const TradeSplit s = SplitTrades(c.before, c.after);
        EXPECT_EQ(s.buyShares, c.buys) << c.what;
        EXPECT_EQ(s.sellShares, c.sells) << c.what;
        EXPECT_EQ(s.auctionShares, c.auction) << c.what;
        EXPECT_EQ(s.unsplitShares, c.unsplit) << c.what;
        EXPECT_EQ(s.askFills, c.askFills) << c.what;
        EXPECT_EQ(s.bidFills, c.bidFills) << c.what;
        // Nothing lost: every share and every thousandth of the turnover is somewhere.
        EXPECT_EQ(s.buyShares + s.sellShares + s.auctionShares + s.unsplitShares,
                  c.after.volume - c.before.volume)
            << c.what;
        EXPECT_EQ(s.buyTurnover + s.sellTurnover + s.auctionTurnover + s.unsplitTurnover,
                  c.after.turnover - c.before.turnover)
            << c.what;
    }
}

TEST(TradeSplit, AMissedPollIsReadAsOneIntervalWithTheSameSplit) {
    const QuoteSnapshot q0 = Before("10:00:00");
    // Buys take the best ask and part of the next; then sells hit the best bid twice.
    const QuoteSnapshot q1 =
        After(q0, "10:00:03", {{10'010, 500}, {10'020, 100}},
              {{10'000, 800}, {9'990, 600}}, {{10'020, 200}, {10'030, 400}});
    const QuoteSnapshot q2 = After(q1, "10:00:06", {{10'000, 300}, {10'000, 200}},
                                   {{10'000, 300}, {9'990, 600}}, {{10'020, 200}});
    const TradeSplit first = SplitTrades(q0, q1), second = SplitTrades(q1, q2);
    const TradeSplit merged = SplitTrades(q0, q2);
    EXPECT_EQ(first.buyShares + second.buyShares, 600);
    EXPECT_EQ(first.sellShares + second.sellShares, 500);
    EXPECT_EQ(merged.buyShares, 600);
    EXPECT_EQ(merged.sellShares, 500);
    EXPECT_EQ(merged.askFills, (std::array<int64_t, 5>{500, 100, 0, 0, 0}));
}

TEST(TradeSplit, FiguresBeyondAnyQuoteAreLeftUnsplitRatherThanOverflowing) {
    const QuoteSnapshot b = Before();
    QuoteSnapshot a = b;
    a.time = "10:00:03";
    a.seconds += 3;
    a.volume += 50'000'000'000LL;
    a.turnover += 500'000'000'000'000LL;
    const TradeSplit s = SplitTrades(b, a);
    EXPECT_EQ(s.unsplitShares, 50'000'000'000LL);
    EXPECT_EQ(s.buyShares + s.sellShares, 0);
    // A volume that fell is no interval.
    EXPECT_EQ(SplitTrades(a, b).unsplitShares + SplitTrades(a, b).buyShares, 0);
}

TEST(OuterInnerVolume, AccumulatesTheDaysTakerSidesWithTheAuctionApart) {
    struct Step {
        const char* what;
        QuoteSnapshot quote;
        bool interval;
        int64_t buy, sell, auction, unattributed;
    };
    const QuoteSnapshot open = Before("09:25:03", 40'000);
    const QuoteSnapshot buys =
        After(open, "09:30:03", {{10'010, 500}}, {{10'000, 800}}, {{10'020, 300}});
    QuoteSnapshot repeated = buys;
    const QuoteSnapshot sells =
        After(buys, "09:30:06", {{10'000, 300}}, {{10'000, 500}}, {{10'020, 300}});
    QuoteSnapshot nextDay = Before("10:00:00", 70'000);
    nextDay.date = "2024-03-18";
    const std::vector<Step> steps = {
        {"the opening match seen before 09:30", open, false, 0, 0, 40'000, 0},
        {"taker buys", buys, true, 500, 0, 40'000, 0},
        {"the same quote polled again", repeated, false, 500, 0, 40'000, 0},
        {"taker sells", sells, true, 500, 300, 40'000, 0},
        {"another day, first seen mid-morning: traded before the first poll", nextDay, false,
         0, 0, 0, 70'000},
    };
    OuterInnerVolume v;
    for (const Step& s : steps) {
        EXPECT_EQ(v.update(s.quote), s.interval) << s.what;
        EXPECT_EQ(v.activeBuy(), s.buy) << s.what;
        EXPECT_EQ(v.activeSell(), s.sell) << s.what;
        EXPECT_EQ(v.auction(), s.auction) << s.what;
        EXPECT_EQ(v.unattributed(), s.unattributed) << s.what;
    }
    // Another stock starts afresh too.
    QuoteSnapshot other = Before("10:00:03", 5'000);
    other.symbol = "sh600000";
    v.update(other);
    EXPECT_EQ(v.unattributed(), 5'000);
    EXPECT_EQ(v.activeBuy() + v.activeSell(), 0);
}

TEST(OuterInnerVolume, StartedMidSessionItCountsFromItsFirstQuoteAndLeavesTheOpeningUnknown) {
    // A day as a recording holds it from before the open, and the part a start at 10:42 sees.
    const QuoteSnapshot open = Before("09:25:03", 40'000);
    const QuoteSnapshot morning =
        After(open, "09:30:03", {{10'010, 500}}, {{10'000, 800}}, {{10'020, 300}});
    QuoteSnapshot late = Before("10:42:00", 70'000);
    const QuoteSnapshot later =
        After(late, "10:42:03", {{10'000, 300}}, {{10'000, 500}}, {{10'010, 500}});

    OuterInnerVolume live;
    live.update(late);
    live.update(later);
    EXPECT_FALSE(live.fromOpen());
    EXPECT_EQ(live.since(), 10 * 3600 + 42 * 60);
    EXPECT_FALSE(live.auctionSeen()) << "the opening match traded before the first quote";
    EXPECT_EQ(live.auction(), 0);
    EXPECT_EQ(live.unseen(), 70'000);
    EXPECT_EQ(live.activeSell(), 300);

    // The same day fed from the recording first: seen from the open, every share placed.
    OuterInnerVolume filled;
    filled.update(open);
    filled.update(morning);
    late.volume = morning.volume;  // the recording ran on to the live start
    late.turnover = morning.turnover;
    late.bid = morning.bid;
    late.ask = morning.ask;
    const QuoteSnapshot laterFilled =
        After(late, "10:42:03", {{10'000, 300}}, {{10'000, 500}}, {{10'010, 500}});
    filled.update(late);
    filled.update(laterFilled);
    EXPECT_TRUE(filled.fromOpen());
    EXPECT_EQ(filled.since(), -1);
    EXPECT_TRUE(filled.auctionSeen());
    EXPECT_EQ(filled.auction(), 40'000);
    EXPECT_EQ(filled.unseen(), 0);
    EXPECT_EQ(filled.activeBuy(), 500);
    EXPECT_EQ(filled.activeSell(), 300);
    EXPECT_EQ(filled.activeBuy() + filled.activeSell() + filled.auction() +
                  filled.unattributed(),
              laterFilled.volume);
}

TEST(OuterInnerVolume, AStretchNobodyWatchedIsUnseenNotSplitAgainstAnOldBook) {
    const QuoteSnapshot q0 = Before("10:24:00");
    // An hour later: the book of 10:24 says nothing of who traded these 1,200,000 shares.
    const QuoteSnapshot q1 = After(q0, "11:22:00", {{10'010, 1'000'000}, {10'000, 200'000}},
                                   {{10'000, 800}}, {{10'010, 500}});
    const QuoteSnapshot q2 =
        After(q1, "11:22:03", {{10'010, 400}}, {{10'000, 800}}, {{10'010, 100}});
    OuterInnerVolume v;
    v.update(q0);
    EXPECT_TRUE(v.update(q1, /*unwatched=*/true));
    EXPECT_EQ(v.activeBuy() + v.activeSell(), 0);
    EXPECT_EQ(v.unseen(), 1'000'000 + 1'200'000) << "before the first quote, and the stretch";
    EXPECT_TRUE(v.hadGap());
    v.update(q2);
    EXPECT_EQ(v.activeBuy(), 400) << "watched again from the quote after the stretch";

    // A stretch from before the opening match hides the match as well.
    OuterInnerVolume early;
    early.update(Before("09:20:00", 0));
    EXPECT_TRUE(early.auctionSeen());
    early.update(Before("09:45:00", 90'000), true);
    EXPECT_FALSE(early.auctionSeen());
    EXPECT_EQ(early.unseen(), 90'000);
}

TEST(WatchGaps, OverAMinuteOfTradingWithoutAnAnswerIsAStretchNobodyWatched) {
    const auto at = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
    struct Case {
        const char* what;
        int before;
        long long beforeMs;
        int after;
        long long afterMs;
        bool unwatched;
    };
    const Case cases[] = {
        {"a poll missed", at(10, 0, 0), 0, at(10, 0, 3), 3'000, false},
        {"a minute exactly", at(10, 0, 0), 0, at(10, 1, 0), 60'000, false},
        {"polling stopped for an hour", at(10, 24, 0), 0, at(11, 22, 0), 3'480'000, true},
        {"the next answer five minutes after the last", at(10, 0, 0), 0, at(10, 5, 0),
         298'500, true},
        {"a quiet stock polled all along", at(10, 0, 0), 298'500, at(10, 5, 0), 300'000, false},
        {"the lunch break, polled or not", at(11, 29, 58), 0, at(13, 0, 2), 5'404'000, false},
        {"stopped across lunch", at(11, 25, 0), 0, at(13, 5, 0), 6'000'000, true},
        {"no local times: the quote times decide", at(10, 0, 0), -1, at(10, 2, 0), -1, true},
        {"no time of day", -1, 0, at(10, 2, 0), 120'000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnwatchedBetween(c.before, c.beforeMs, c.after, c.afterMs), c.unwatched)
            << c.what;
}

}  // namespace
}  // namespace duvanto
