// The companion's arithmetic: where minutes and prices go, what a minute holds, how the bars of a
// queue row are laid out, and the replay's pace.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/RecordFile.h"
#include "tests/support/ChartQuote.h"
#include "tests/support/NullCells.h"
#include "tools/test-server/ScriptedServer.h"
#include "companion/ChartGeometry.h"
#include "companion/IntradaySeries.h"
#include "companion/QueueEstimate.h"
#include "companion/QueueView.h"
#include "recording/ReplaySource.h"

namespace duvanto::review {
namespace {

TEST(ChartGeometry, MinutesSitSideBySideAcrossTheLunchGap) {
    // 480 pixels for 240 minutes: two pixels a minute, from x = 100.
    struct Case {
        int minute;
        double left, centre;
    };
    const Case cases[] = {
        {0, 100, 101}, {1, 102, 103}, {119, 338, 339}, {120, 340, 341}, {239, 578, 579}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MinuteLeftX(c.minute, 100, 480), c.left) << c.minute;
        EXPECT_DOUBLE_EQ(MinuteCentreX(c.minute, 100, 480), c.centre) << c.minute;
        EXPECT_EQ(MinuteAtX(c.centre, 100, 480), c.minute) << c.minute;
    }
    const std::pair<double, int> atX[] = {{50, 0},      {100, 0},   {101.99, 0},  {102, 1},
                                          {339.9, 119}, {340, 120}, {579.9, 239}, {900, 239}};
    for (const auto& [x, minute] : atX) EXPECT_EQ(MinuteAtX(x, 100, 480), minute) << x;

    const std::pair<int, const char*> labels[] = {
        {0, "09:30"}, {60, "10:30"}, {120, "11:30/13:00"}, {180, "14:00"}, {240, "15:00"}};
    for (const auto& [boundary, label] : labels) EXPECT_EQ(AxisTimeLabel(boundary), label);
    EXPECT_EQ(MinuteClock(119), "11:29");
    EXPECT_EQ(MinuteClock(120), "13:00");
}

TEST(ChartGeometry, PricesArePlacedAboutThePreviousClose) {
    const PriceScale scale{10.0, 0.5};  // 9.50 .. 10.50 over 200 pixels from y = 20
    const std::pair<double, double> cases[] = {{10.0, 120}, {10.5, 20},  {9.5, 220},
                                               {10.25, 70}, {9.75, 170}, {11.0, -80}};
    for (const auto& [price, y] : cases) {
        EXPECT_DOUBLE_EQ(PriceToY(price, scale, 20, 200), y) << price;
        EXPECT_NEAR(YToPrice(y, scale, 20, 200), price, 1e-12) << y;
    }
}

TEST(ChartGeometry, TheScaleIsSymmetricAndNeverNarrowerThanOnePercent) {
    struct Case {
        double prevClose, low, high, half;
    };
    const Case cases[] = {
        {10, 9.8, 10.3, 0.3},    // the farther side sets both
        {10, 9.0, 10.2, 1.0},    // the low side
        {10, 9.99, 10.01, 0.1},  // a quiet day: 1% of the close
        {0.5, 0.5, 0.5, 0.01},   // a penny stock: one cent
    };
    for (const Case& c : cases) {
        const PriceScale s = MakePriceScale(c.prevClose, c.low, c.high);
        EXPECT_DOUBLE_EQ(s.prevClose, c.prevClose);
        EXPECT_NEAR(s.halfRange, c.half, 1e-12) << c.prevClose << " " << c.low << " " << c.high;
    }
}

TEST(ChartGeometry, PercentLabelsAndTones) {
    struct Case {
        double price, prevClose;
        const char* text;
        Tone tone;
    };
    const Case cases[] = {
        {10.1, 10, "+1.00%", Tone::Up},
        {9.95, 10, "-0.50%", Tone::Down},
        {10, 10, "0.00%", Tone::Flat},
        {10.00001, 10, "0.00%", Tone::Up},
        {9.99999, 10, "0.00%", Tone::Down},
        {11, 10, "+10.00%", Tone::Up},
        {11, 0, "", Tone::Up},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentText(c.price, c.prevClose), c.text) << c.price;
        EXPECT_EQ(ToneOf(c.price, c.prevClose), c.tone) << c.price;
    }
    EXPECT_EQ(PriceText(10.5), "10.50");
    EXPECT_EQ(LotsText(12345), "123");
    EXPECT_EQ(LotsText(150), "2");  // half a lot rounds up
    EXPECT_EQ(LotsText(0), "0");
    EXPECT_TRUE(VolumeBarIsUp(10.0, 10.0));
    EXPECT_TRUE(VolumeBarIsUp(10.1, 10.0));
    EXPECT_FALSE(VolumeBarIsUp(9.99, 10.0));
}

QuoteSnapshot Poll(const std::string& time, double last, double volume, double turnover,
                   const std::string& symbol = "sz002066",
                   const std::string& date = "2026-12-22") {
    return testing::ChartQuote(time, 10.0, last, volume, turnover, symbol, date);
}

TEST(ChartGeometry, LimitPricesAreTheWindowsByBoardToTheTick) {
    struct Case {
        const char* symbol;
        const char* name;
        int64_t prevClose;  // thousandths
        double up, down;
    };
    const Case cases[] = {
        {"sz002066", "瑞泰科技", 10000, 11.00, 9.00},
        {"sz002066", "瑞泰科技", 9870, 10.86, 8.88},  // 10.857 and 8.883
        {"sh600000", "浦发银行", 3350, 3.69, 3.02},   // 3.685 and 3.015, halves up
        {"sz300750", "宁德时代", 180500, 216.60, 144.40},
        {"sz000004", "*ST国华", 10000, 10.50, 9.50},
        {"sh510300", "沪深300ETF", 3369, 3.706, 3.032},
        {"sh000001", "上证指数", 3000000, 0, 0},       // an index has none
        {"sz002066", "瑞泰科技", 0, 0, 0},
    };
    for (const Case& c : cases) {
        QuoteSnapshot quote;
        quote.symbol = c.symbol;
        quote.name = c.name;
        quote.prevClose = c.prevClose;
        const LimitPrices limits = LimitPricesOf(quote);
        EXPECT_DOUBLE_EQ(limits.up, c.up) << c.symbol << " " << c.prevClose;
        EXPECT_DOUBLE_EQ(limits.down, c.down) << c.symbol << " " << c.prevClose;
    }
    const PriceScale scale{10.0, 1.0};
    EXPECT_TRUE(InsideScale(11.0, scale));
    EXPECT_TRUE(InsideScale(9.0, scale));
    EXPECT_FALSE(InsideScale(11.01, scale));
    EXPECT_FALSE(InsideScale(0, PriceScale{}));
}

TEST(ChartGeometry, TheVolumeScaleTopIsARoundNumberOfLotsAtOrAboveTheLargestMinute) {
    struct Case {
        double maxShares;
        double topLots;
        const char* label;
    };
    const Case cases[] = {
        {0, 100, "100"},               // never below 100 lots
        {9'999, 100, "100"},
        {10'001, 150, "150"},
        {29'000, 300, "300"},
        {4'500'000, 50'000, "50000"},
        {8'100'000, 100'000, "10万"},
        {15'000'000, 150'000, "15万"},  // exactly on a step: that step
        {123'000'000, 1'500'000, "150万"},
    };
    for (const Case& c : cases) {
        const double top = VolumeScaleTop(c.maxShares);
        EXPECT_DOUBLE_EQ(top, c.topLots * 100) << c.maxShares;
        EXPECT_GE(top, c.maxShares);
        EXPECT_EQ(VolumeScaleLabel(top), c.label) << c.maxShares;
    }
    EXPECT_EQ(VolumeScaleLabel(12'345'600), "12.35万");
}

TEST(IntradaySeries, BucketsThePollsOfEachMinute) {
    IntradaySeries s;
    EXPECT_TRUE(s.empty());
    ASSERT_TRUE(s.add(Poll("09:30:03", 10.00, 1000, 10000)));  // the auction's 1000 included
    ASSERT_TRUE(s.add(Poll("09:30:06", 10.10, 3000, 30200)));
    ASSERT_TRUE(s.add(Poll("09:30:09", 10.05, 3200, 32210)));
    ASSERT_TRUE(s.add(Poll("09:31:02", 9.90, 3700, 37160)));
    const MinuteBucket& first = s.bucket(0);
    EXPECT_TRUE(first.filled);
    EXPECT_DOUBLE_EQ(first.open, 10.00);
    EXPECT_DOUBLE_EQ(first.high, 10.10);
    EXPECT_DOUBLE_EQ(first.low, 10.00);
    EXPECT_DOUBLE_EQ(first.close, 10.05);
    EXPECT_DOUBLE_EQ(first.volume, 3200);
    EXPECT_DOUBLE_EQ(first.average, 32210.0 / 3200);
    EXPECT_DOUBLE_EQ(s.bucket(1).volume, 500);
    EXPECT_DOUBLE_EQ(s.bucket(1).close, 9.90);
    EXPECT_FALSE(s.bucket(2).filled);
    EXPECT_EQ(s.lastMinute(), 1);
    EXPECT_DOUBLE_EQ(s.low(), 9.90);
    EXPECT_DOUBLE_EQ(s.high(), 10.10);
    EXPECT_DOUBLE_EQ(s.maxMinuteVolume(), 3200);
    EXPECT_DOUBLE_EQ(s.prevClose(), 10.0);
}

TEST(IntradaySeries, StartsAtTheFirstPollAndSkipsMinutesWithoutPolls) {
    IntradaySeries s;
    // Started mid-morning: the volume before the first poll belongs to no minute.
    ASSERT_TRUE(s.add(Poll("11:28:01", 10.2, 50000, 505000), 0));
    ASSERT_TRUE(s.add(Poll("11:28:04", 10.3, 50600, 511100), 3'000));
    // Polled through the lunch break, whose quote stands at 11:30: no stretch nobody watched,
    // and minutes without a poll (11:29) are no gap either when the polls went on.
    ASSERT_TRUE(s.add(Poll("11:30:00", 10.3, 50800, 513160), 59'000));
    ASSERT_TRUE(s.add(Poll("11:30:00", 10.3, 50800, 513160), 5'459'000));
    ASSERT_TRUE(s.add(Poll("13:00:02", 10.1, 51000, 515020), 5'461'000));
    EXPECT_FALSE(s.bucket(117).filled);
    EXPECT_DOUBLE_EQ(s.bucket(118).volume, 600);
    EXPECT_DOUBLE_EQ(s.bucket(119).volume, 200);
    EXPECT_DOUBLE_EQ(s.bucket(120).volume, 200);
    EXPECT_FALSE(s.bucket(120).afterGap) << "the line goes on across the lunch break";
    EXPECT_FALSE(s.bucket(119).afterGap);
    for (int m = 0; m < duvanto::review::kSessionMinutes; ++m)
        EXPECT_EQ(s.bucket(m).unwatchedVolume, 0) << m;
}

// The session: recorded 10:01-10:24, resumed at 11:22. The hour between is a break in
// the line, and its 11,707 lots are spread over its minutes, not given to 11:22.
TEST(IntradaySeries, AStretchNobodyWatchedBreaksTheLineAndSpreadsItsVolume) {
    IntradaySeries s;
    ASSERT_TRUE(s.add(Poll("10:23:57", 10.2, 500'000, 5'100'000), 0));
    ASSERT_TRUE(s.add(Poll("10:24:00", 10.2, 500'300, 5'103'060), 3'000));
    // 58 minutes later by both clocks: nobody watched.
    ASSERT_TRUE(s.add(Poll("11:22:00", 10.4, 500'300 + 1'170'700, 17'300'000), 3'483'000));
    ASSERT_TRUE(s.add(Poll("11:22:03", 10.4, 500'300 + 1'170'700 + 500, 17'305'200), 3'486'000));
    const int before = TradingDay::SessionMinute(10 * 3600 + 24 * 60);
    const int after = TradingDay::SessionMinute(11 * 3600 + 22 * 60);
    EXPECT_TRUE(s.bucket(after).afterGap);
    EXPECT_FALSE(s.bucket(before).afterGap);
    EXPECT_DOUBLE_EQ(s.bucket(after).volume, 500) << "only what was seen traded in 11:22";
    double spread = 0;
    for (int m = 0; m < duvanto::review::kSessionMinutes; ++m) spread += s.bucket(m).unwatchedVolume;
    EXPECT_NEAR(spread, 1'170'700, 1e-6);
    // Every minute of the stretch holds an even share of its 3,480 seconds: 60 of them each.
    EXPECT_NEAR(s.bucket(before + 10).unwatchedVolume, 1'170'700.0 * 60 / 3480, 1e-6);
    EXPECT_EQ(s.bucket(before + 10).unwatchedFrom, 10 * 3600 + 24 * 60);
    EXPECT_EQ(s.bucket(before + 10).unwatchedTo, 11 * 3600 + 22 * 60);
    EXPECT_DOUBLE_EQ(s.bucket(before + 10).unwatchedTotal, 1'170'700);
    EXPECT_FALSE(s.bucket(before + 10).filled);
    EXPECT_LT(s.maxMinuteVolume(), 1'170'700.0 / 10) << "no lump";

    // Without the times the answers arrived (a replay that carries none), the quote times
    // alone tell the same stretch.
    IntradaySeries replayed;
    replayed.add(Poll("10:24:00", 10.2, 500'300, 5'103'060));
    replayed.add(Poll("11:22:00", 10.4, 500'300 + 1'170'700, 17'300'000));
    EXPECT_TRUE(replayed.bucket(after).afterGap);
    EXPECT_DOUBLE_EQ(replayed.bucket(after).volume, 0);
}

TEST(IntradaySeries, AnotherStockOrDateOrAnEarlierTimeStartsAfresh) {
    struct Case {
        const char* what;
        QuoteSnapshot next;
    };
    const Case cases[] = {
        {"stock", Poll("10:05:07", 20.0, 100, 2000, "sh600000")},
        {"date", Poll("10:05:07", 10.0, 100, 1000, "sz002066", "2026-12-23")},
        {"earlier time", Poll("09:45:00", 10.0, 100, 1000)},
    };
    for (const Case& c : cases) {
        IntradaySeries s;
        ASSERT_TRUE(s.add(Poll("10:00:01", 10.2, 50000, 505000)));
        ASSERT_TRUE(s.add(c.next)) << c.what;
        EXPECT_FALSE(s.bucket(30).filled) << c.what;
        EXPECT_EQ(s.symbol(), c.next.symbol) << c.what;
        EXPECT_EQ(s.date(), c.next.date) << c.what;
        EXPECT_EQ(s.lastMinute(), TradingDay::SessionMinute(c.next.seconds)) << c.what;
    }
}

TEST(IntradaySeries, IgnoresPollsWithoutATradeOrATime) {
    IntradaySeries s;
    EXPECT_FALSE(s.add(Poll("09:20:00", 0, 0, 0)));  // before the opening auction's price
    EXPECT_FALSE(s.add(Poll("not a time", 10, 1, 10)));
    EXPECT_TRUE(s.empty());
}

TEST(QueueBarRects, OneBarPerOrderOldestLeftWidthBySize) {
    const std::vector<QueuedOrder> orders = {
        {500, "09:30:01"}, {1200, "09:30:04"}, {300, "09:30:07"}, {0, ""}, {-100, ""}};
    const QRectF row(10, 4, 1000, 20);
    const auto bars = QueueBarRects(orders, row, 0.1);
    ASSERT_EQ(bars.size(), 5u);
    const double expected[][2] = {{10, 50}, {61, 120}, {182, 30}, {213, 3}, {217, 3}};
    for (std::size_t k = 0; k < bars.size(); ++k) {
        EXPECT_DOUBLE_EQ(bars[k].left(), expected[k][0]) << k;
        EXPECT_DOUBLE_EQ(bars[k].width(), expected[k][1]) << k;
        EXPECT_DOUBLE_EQ(bars[k].top(), 4);
        EXPECT_DOUBLE_EQ(bars[k].height(), 20);
    }
    // What does not fit in the row is left out; the count beside the row still tells it.
    EXPECT_EQ(QueueBarRects(orders, QRectF(10, 4, 150, 20), 0.1).size(), 1u);

    QueueEstimate estimate;
    estimate.bid[0].volume = 2000;
    estimate.ask[2].orders = orders;  // 2000 shares estimated
    estimate.ask[3].volume = 4000;    // the widest row
    EXPECT_DOUBLE_EQ(QueuePixelsPerShare(estimate, 800), 0.2);
    EXPECT_DOUBLE_EQ(QueuePixelsPerShare(QueueEstimate{}, 800), 0);
}

TEST(PanelQueueEstimate, ReadsTheSessionsQueuesAsThePanelShowsThem) {
    QuoteSession session;
    testing::NullCells cells;
    session.Load(cells);
    testing::SampleQuote q;
    q.time = "14:03:12";
    session.processResponse(testing::SampleStatementUtf8(q), cells);
    q.time = "14:03:15";
    q.bidVolume[0] += 300;  // an order joins bid 1
    q.askVolume[1] -= 200;  // ask 2 loses some of its front order
    session.processResponse(testing::SampleStatementUtf8(q), cells);

    const QueueEstimate e = PanelQueueEstimate(session);
    const QueueLevel& bid1 = e.bid[0];
    EXPECT_FLOAT_EQ(static_cast<float>(bid1.price), 10.09f);
    EXPECT_DOUBLE_EQ(bid1.volume, 12600);
    ASSERT_TRUE(bid1.estimated);
    ASSERT_EQ(bid1.orders.size(), 2u);
    EXPECT_DOUBLE_EQ(bid1.orders[0].shares, 12300);
    EXPECT_EQ(bid1.orders[0].joined, "14:03:12");
    EXPECT_DOUBLE_EQ(bid1.orders[1].shares, 300);
    EXPECT_EQ(bid1.orders[1].joined, "14:03:15");
    EXPECT_EQ(bid1.panelCount, 2);
    EXPECT_EQ(bid1.orderCount, 2);
    EXPECT_TRUE(bid1.panelEstimated);
    ASSERT_EQ(e.ask[1].orders.size(), 1u);
    EXPECT_DOUBLE_EQ(e.ask[1].orders[0].shares, 400);
    EXPECT_EQ(e.ask[1].orders[0].joined, "14:03:12");
    session.Unload();
}

TEST(TradeAwareQueueEstimate, ShowsTheTradeAwareOrdersWithThePanelsCountBeside) {
    QuoteSession session;
    testing::NullCells cells;
    session.Load(cells);
    testing::SampleQuote q;
    for (int k = 0; k < 6; ++k) {
        q.time = "10:15:0" + std::to_string(k);
        q.bidVolume[0] += 500;  // orders join bid 1
        q.askVolume[2] += 300 * k;
        session.processResponse(testing::SampleStatementUtf8(q), cells);
    }
    const QueueEstimate panel = PanelQueueEstimate(session);
    const QueueEstimate shown = TradeAwareQueueEstimate(session);
    for (const auto side : {BookSide::Bid, BookSide::Ask}) {
        for (int level = 1; level <= 5; ++level) {
            const auto i = static_cast<std::size_t>(level - 1);
            const QueueLevel& out = side == BookSide::Bid ? shown.bid[i] : shown.ask[i];
            const QueueLevel& p = side == BookSide::Bid ? panel.bid[i] : panel.ask[i];
            EXPECT_EQ(out.price, p.price);
            EXPECT_EQ(out.volume, p.volume);
            EXPECT_EQ(out.panelCount, p.panelCount);
            const OrderRun* run = session.tradeAware().queueAt(side, level);
            ASSERT_NE(run, nullptr) << level;
            ASSERT_TRUE(out.estimated);
            EXPECT_EQ(out.orderCount, run->count());
            ASSERT_EQ(out.orders.size(), static_cast<std::size_t>(run->count()));
            for (int k = 0; k < run->count(); ++k) {
                EXPECT_EQ(out.orders[static_cast<std::size_t>(k)].shares,
                          static_cast<double>(run->at(k)));
                EXPECT_TRUE(out.orders[static_cast<std::size_t>(k)].joined.empty());
            }
        }
    }
    // The panel counts one order per growth of bid 1: the first poll and five more.
    EXPECT_EQ(panel.bid[0].panelCount, 6);
    session.Unload();
}

TEST(Replay, SpeedsAndWaits) {
    const std::pair<const char*, std::optional<ReplaySpeed>> speeds[] = {
        {"1", ReplaySpeed::Recorded}, {"5", ReplaySpeed::Five},  {"20", ReplaySpeed::Twenty},
        {"max", ReplaySpeed::Max},    {"MAX", ReplaySpeed::Max}, {"2", std::nullopt},
        {"", std::nullopt},           {"fast", std::nullopt}};
    for (const auto& [text, speed] : speeds)
        EXPECT_EQ(ParseReplaySpeed(QString::fromLatin1(text)), speed) << text;

    EXPECT_EQ(ReplayStatusText(1234, 9600, QStringLiteral("10:52:30"), false),
              QStringLiteral("回放 1234/9600 10:52:30"));
    EXPECT_EQ(ReplayStatusText(7, 20, QString(), true), QStringLiteral("回放 7/20（已暂停）"));

    const RecordedAnswer a{"2026-12-22T09:30:01.000", 200, "", ""};
    // A recorded gap unlike the 1500 ms used for a gap that cannot be read.
    const RecordedAnswer b{"2026-12-22T09:30:03.000", 200, "", ""};
    const RecordedAnswer broken{"yesterday", 200, "", ""};
    EXPECT_EQ(ReplayWaitMs(a, b, ReplaySpeed::Recorded), 2000);
    EXPECT_EQ(ReplayWaitMs(a, b, ReplaySpeed::Five), 400);
    EXPECT_EQ(ReplayWaitMs(a, b, ReplaySpeed::Twenty), 100);
    EXPECT_EQ(ReplayWaitMs(a, b, ReplaySpeed::Max), 0);
    EXPECT_EQ(ReplayWaitMs(b, a, ReplaySpeed::Recorded), 1500);  // time went back: the poll pace
    EXPECT_EQ(ReplayWaitMs(a, broken, ReplaySpeed::Five), 300);
    // A gap over a minute is skipped at every pace but the full one, and named.
    const RecordedAnswer afterLunch{"2026-12-22T13:00:00.000", 200, "", ""};
    EXPECT_EQ(ReplayWaitMs(b, afterLunch, ReplaySpeed::Recorded), kSkippedGapWaitMs);
    EXPECT_EQ(ReplayWaitMs(b, afterLunch, ReplaySpeed::Twenty), kSkippedGapWaitMs);
    EXPECT_EQ(ReplayWaitMs(b, afterLunch, ReplaySpeed::Max), 0);
    EXPECT_EQ(SkippedGapText(b, afterLunch), QStringLiteral("跳过 09:30:03–13:00:00"));
    EXPECT_EQ(SkippedGapText(a, b), QString());
}

}  // namespace
}  // namespace duvanto::review
