#include "core/TradeAwareEstimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {
namespace {

using Sizes = std::vector<int64_t>;

// Thousandths as the service writes them: "10.000".
std::string Milli(int64_t thousandths) {
    std::string frac = std::to_string(thousandths % 1000);
    frac.insert(0, 3 - frac.size(), '0');
    return std::to_string(thousandths / 1000) + "." + frac;
}

// One quote: levels as (price in thousandths, shares), best first; the day's cumulative volume
// and turnover (thousandths of a yuan); the quote time in seconds of the day.
struct Quote {
    std::vector<std::pair<int64_t, int64_t>> bids;
    std::vector<std::pair<int64_t, int64_t>> asks;
    int64_t volume = 1'000'000;
    int64_t turnover = 10'000'000'000;
    int clock = 10 * 3600;
    std::string name = "瑞泰科技";
    std::string date = "2024-03-15";

    QuoteFields fields() const {
        std::vector<std::string> f(33, "0.000");
        f[0] = name;
        f[8] = std::to_string(volume);
        f[9] = Milli(turnover);
        for (std::size_t side = 0; side < 2; ++side) {
            const auto& levels = side == 0 ? bids : asks;
            for (std::size_t i = 0; i < 5; ++i) {
                const bool has = i < levels.size();
                f[10 + side * 10 + 2 * i] = has ? std::to_string(levels[i].second) : "0";
                f[11 + side * 10 + 2 * i] = has ? Milli(levels[i].first) : "0.000";
            }
        }
        f[30] = date;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", clock / 3600, clock / 60 % 60,
                      clock % 60);
        f[31] = time;
        f[32] = "00";
        return QuoteFields(std::move(f));
    }

    // The quote as a refresh hands it on.
    QuoteSnapshot snapshot() const {
        QuoteSnapshot out;
        EXPECT_TRUE(FillSnapshot(fields(), "sz002066", out));
        return out;
    }

    // Trades since the last quote: `shares` at `price`, added to volume and turnover.
    Quote& trade(int64_t shares, int64_t price) {
        volume += shares;
        turnover += shares * price;
        return *this;
    }
};

Sizes QueueOf(const TradeAwareEstimator& e, BookSide side, int level) {
    const OrderRun* run = e.queueAt(side, level);
    return run ? run->sizes() : Sizes{};
}

constexpr int64_t kBid = 9'990;   // 9.99
constexpr int64_t kAsk = 10'000;  // 10.00, one tick above

// A book of five bids and five asks one tick apart around 9.99 / 10.00.
Quote Book(int64_t bestBidShares, int64_t bestAskShares) {
    Quote q;
    for (int i = 0; i < 5; ++i) {
        q.bids.emplace_back(kBid - 10 * i, i == 0 ? bestBidShares : 10'000);
        q.asks.emplace_back(kAsk + 10 * i, i == 0 ? bestAskShares : 10'000);
    }
    return q;
}

class TradeAware : public ::testing::Test {
protected:
    // The next published quote, 3 s after the last one.
    void Feed(Quote& q) {
        q.clock += 3;
        estimator.update(q.snapshot());
    }

    // Feeds `q` `times` times, its figures unchanged: intervals with no growth, so that a later
    // growth is read as the one order it most likely is.
    void Hold(Quote& q, int times = 20) {
        for (int k = 0; k < times; ++k) Feed(q);
    }

    // The best bid built order by order: first seen before anything was learnt (one order),
    // then each further size joins between quiet intervals.
    Quote BuildBestBid(const Sizes& sizes) {
        Quote q = Book(sizes.front(), 5'000);
        Hold(q);
        for (std::size_t k = 1; k < sizes.size(); ++k) {
            q.bids[0].second += sizes[k];
            Hold(q);
        }
        return q;
    }

    TradeAwareEstimator estimator;
};

TEST_F(TradeAware, GrowthsJoinAtTheBackAsSingleOrders) {
    BuildBestBid({500, 300, 200});
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{500, 300, 200}));
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 2), (Sizes{10'000}));
}

TEST_F(TradeAware, AFillTakesTheFrontOldestFirst) {
    Quote q = BuildBestBid({500, 300, 200});
    // 600 shares sold into the best bid: the 500 order and 100 of the 300 one.
    q.trade(600, kBid);
    q.bids[0].second -= 600;
    Feed(q);
    EXPECT_EQ(estimator.lastFills(BookSide::Bid), 600);
    EXPECT_EQ(estimator.lastFills(BookSide::Ask), 0);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{200, 200}));
}

TEST_F(TradeAware, ADecreaseWithoutTradesRemovesTheOrderOfThatSize) {
    Quote q = BuildBestBid({500, 300, 200});
    q.bids[0].second -= 300;  // no volume traded: a cancellation
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{500, 200}));
}

TEST_F(TradeAware, ADecreaseMatchingTwoOrdersRemovesBoth) {
    Quote q = BuildBestBid({500, 300, 200, 700});
    q.bids[0].second -= 1'000;  // no single order of 1,000: the 700 and the 300
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{500, 200}));
}

TEST_F(TradeAware, ADecreaseNoOrderExplainsComesOutOfTheLargestOrder) {
    Quote q = BuildBestBid({500, 300, 900});
    q.bids[0].second -= 400;
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{500, 300, 500}));
}

TEST_F(TradeAware, TradesAcrossAOneTickSpreadSplitByTurnover) {
    Quote q = BuildBestBid({500, 300, 200});
    q.asks[0].second = 2'000;
    Hold(q);
    // 300 bought at the ask and 700 sold at the bid within one interval; the record only
    // carries their sum and turnover.
    q.trade(300, kAsk).trade(700, kBid);
    q.asks[0].second -= 300;
    q.bids[0].second -= 700;
    Feed(q);
    EXPECT_EQ(estimator.lastFills(BookSide::Ask), 300);
    EXPECT_EQ(estimator.lastFills(BookSide::Bid), 700);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{100, 200}));
}

TEST_F(TradeAware, ASweepEmptiesTheBestLevelAndFillsTheFrontOfTheNext) {
    Quote q = BuildBestBid({500, 300});
    // The 9.98 level, first seen as one order of 10,000, gains two orders.
    q.bids[1].second += 400;
    Hold(q);
    q.bids[1].second += 600;
    Hold(q);
    ASSERT_EQ(QueueOf(estimator, BookSide::Bid, 2), (Sizes{10'000, 400, 600}));
    // One sell takes all 800 at 9.99 and 10,200 at 9.98; 9.99 leaves the book.
    q.trade(800, kBid).trade(10'200, kBid - 10);
    q.bids.erase(q.bids.begin());
    q.bids[0].second -= 10'200;
    q.bids.emplace_back(kBid - 50, 10'000);
    Feed(q);
    EXPECT_EQ(estimator.lastFills(BookSide::Bid), 11'000);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{200, 600}));
}

TEST_F(TradeAware, QueuesAreNotCappedAtTwenty) {
    Quote q = BuildBestBid({100});
    for (int k = 0; k < 29; ++k) {
        q.bids[0].second += 100;
        Hold(q, 5);
    }
    const OrderRun* run = estimator.queueAt(BookSide::Bid, 1);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->count(), 30);
    EXPECT_EQ(run->total(), 3'000);
}

TEST_F(TradeAware, APriceThatWasShownEmptyHoldsOnlyNewOrders) {
    Quote q = Book(500, 500);
    // A gap at 9.98 inside the shown bids.
    for (std::size_t i = 1; i < 5; ++i) q.bids[i].first -= 10;
    Hold(q);
    q.bids.insert(q.bids.begin() + 1, {kBid - 10, 1'200});
    q.bids.pop_back();
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 2), (Sizes{1'200}));
    EXPECT_TRUE(estimator.seenWhole(BookSide::Bid, 2));
}

TEST_F(TradeAware, AQueueFromBeyondTheFifthLevelIsEstimatedFromTheSizesLearnt) {
    Quote q = BuildBestBid({100});
    // Thirty orders of two lots join, one by one: the sizes are learnt.
    for (int k = 0; k < 30; ++k) {
        q.bids[0].second += 200;
        Hold(q, 5);
    }
    ASSERT_GE(estimator.sizeSamples(), 30);
    ASSERT_TRUE(estimator.sizesKnown());
    EXPECT_EQ(estimator.medianOrderShares(), 200);
    // The best bid leaves; a level never seen comes up from beyond the fifth.
    q.bids.erase(q.bids.begin());
    q.bids.emplace_back(kBid - 50, 2'000);
    Feed(q);
    EXPECT_FALSE(estimator.seenWhole(BookSide::Bid, 5));
    const Sizes deep = QueueOf(estimator, BookSide::Bid, 5);
    EXPECT_EQ(deep.size(), 10u);
    EXPECT_EQ(deep.front(), 200);
}

TEST_F(TradeAware, AQueueSeenBeforeAnythingWasLearntIsSplitOnceSizesAreKnown) {
    // 9.98 is first seen as one order of 10,000 and then stays as it is, while the best bid
    // teaches the sizes (single lots).
    Quote q = BuildBestBid({100});
    ASSERT_EQ(QueueOf(estimator, BookSide::Bid, 2), (Sizes{10'000}));
    for (int k = 0; k < 30; ++k) {
        q.bids[0].second += 100;
        Hold(q, 5);
    }
    ASSERT_TRUE(estimator.sizesKnown());
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 2).size(), 100u);
}

TEST_F(TradeAware, AnUnseenQueueFarLargerThanItsNeighboursHoldsALargeOrder) {
    // Heavy-tailed sizes join the best bid one by one: mostly a lot or two, now and then tens.
    Sizes sizes;
    for (const int64_t lots : {1,  1, 2, 1, 3, 1, 1, 2, 5,  1, 1, 2, 1, 10, 1, 2, 1, 1, 3,   1,
                               50, 1, 2, 1, 1, 4, 1, 2, 20, 1, 1, 2, 1, 1,  5, 1, 3, 1, 100, 2}) {
        sizes.push_back(lots * 100);
    }
    Quote q = BuildBestBid(sizes);
    ASSERT_TRUE(estimator.sizesKnown());
    // The best bid leaves; a price never seen comes up from beyond the fifth level holding
    // 2,000 lots, while the other shown levels hold 100 lots each.
    q.bids.erase(q.bids.begin());
    q.bids.emplace_back(kBid - 50, 200'000);
    Feed(q);
    ASSERT_FALSE(estimator.seenWhole(BookSide::Bid, 5));
    const Sizes deep = QueueOf(estimator, BookSide::Bid, 5);
    const int neighbours = estimator.queueAt(BookSide::Bid, 4)->count();
    // About as many orders as its neighbours, one of them holding most of the volume; not a
    // thousand orders of the usual size.
    EXPECT_LE(static_cast<int>(deep.size()), 2 * neighbours);
    EXPECT_GE(static_cast<int>(deep.size()), neighbours / 2);
    EXPECT_GE(*std::max_element(deep.begin(), deep.end()), 150'000);
    // The others have the sizes learnt, not all the one usual size.
    EXPECT_GE(std::set<int64_t>(deep.begin(), deep.end()).size(), 4u);
}

struct RestartCase {
    const char* what;
    void (*change)(Quote&);
    bool restarts;
};

class TradeAwareRestart : public TradeAware, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(TradeAwareRestart, StartsAfreshOnlyWhenTheBookWasRebuiltUnseen) {
    Quote q = BuildBestBid({500, 300, 200});
    q.clock = 9 * 3600 + 29 * 60;
    q.bids[0].second = 1'000;
    estimator.update(q.snapshot());
    const int64_t restarts = estimator.restarts();
    GetParam().change(q);
    estimator.update(q.snapshot());
    EXPECT_EQ(estimator.restarts() - restarts, GetParam().restarts ? 1 : 0);
    // Afresh, the level is a queue never seen: one order until sizes are known.
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1),
              GetParam().restarts ? Sizes{1'000} : (Sizes{500, 300, 200}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeAwareRestart,
    ::testing::Values(
        RestartCase{"NothingChanges", [](Quote&) {}, false},
        RestartCase{"VolumeFalls", [](Quote& q) { q.volume -= 100; }, true},
        RestartCase{"PassesTheOpen", [](Quote& q) { q.clock = 9 * 3600 + 30 * 60 + 3; }, true},
        RestartCase{"PassesTheAfternoonOpen", [](Quote& q) { q.clock = 13 * 3600 + 1; }, true},
        RestartCase{"AnotherStock", [](Quote& q) { q.name = "浦发银行"; }, true},
        RestartCase{"AnotherDay", [](Quote& q) { q.date = "2024-03-18"; }, true},
        RestartCase{"AMissedPollLaterInTheMorning",
                    [](Quote& q) { q.clock = 9 * 3600 + 29 * 60 + 9; }, false}),
    [](const ::testing::TestParamInfo<RestartCase>& c) { return c.param.what; });

TEST_F(TradeAware, AMissedPollMergesTwoIntervals) {
    Quote q = BuildBestBid({500, 300, 200});
    // Two intervals in one: a fill of 500 and the 200 order cancelled.
    q.trade(500, kBid);
    q.bids[0].second -= 700;
    q.clock += 3;
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{300}));
}

// A queue that slides beyond the fifth level keeps its orders, and comes back with what
// changed meanwhile as whole orders joining or leaving.
struct ReturnCase {
    const char* what;
    int64_t netChange;  // shares, while out of view
    Sizes expected;     // the queue back at level 5
};

class TradeAwareReturn : public TradeAware, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(TradeAwareReturn, AQueueBeyondTheFifthLevelComesBackAsItWas) {
    Quote q = Book(5'000, 5'000);
    for (auto& ask : q.asks) ask.first += 20;  // a spread of three ticks: 9.99 / 10.02
    Hold(q);
    // 9.95, level 5, gains two orders.
    q.bids[4].second += 400;
    Hold(q);
    q.bids[4].second += 600;
    Hold(q);
    ASSERT_EQ(QueueOf(estimator, BookSide::Bid, 5), (Sizes{10'000, 400, 600}));
    // A better bid at 10.00 pushes 9.95 out of view...
    q.bids.insert(q.bids.begin(), {kBid + 10, 700});
    const auto out = q.bids.back();
    q.bids.pop_back();
    Feed(q);
    // ... and goes again: 9.95 is back, changed by the net change.
    q.bids.erase(q.bids.begin());
    q.bids.push_back({out.first, out.second + GetParam().netChange});
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 5), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeAwareReturn,
    ::testing::Values(ReturnCase{"Unchanged", 0, {10'000, 400, 600}},
                      ReturnCase{"AnOrderJoined", 300, {10'000, 400, 600, 300}},
                      ReturnCase{"AnOrderLeft", -400, {10'000, 600}}),
    [](const ::testing::TestParamInfo<ReturnCase>& c) { return c.param.what; });

TEST_F(TradeAware, AGrowthOfSeveralOrdersIsOneLargeOrderAndOrdersOfTheUsualSize) {
    Quote q = BuildBestBid({100});
    // Orders of one lot join the best bid in every interval: most growths hold several.
    for (int k = 0; k < 40; ++k) {
        q.bids[0].second += 100;
        Feed(q);
    }
    ASSERT_EQ(estimator.medianOrderShares(), 100);
    const int before = estimator.queueAt(BookSide::Bid, 1)->count();
    q.bids[0].second += 5'000;
    Feed(q);
    const Sizes queue = QueueOf(estimator, BookSide::Bid, 1);
    const Sizes grown(queue.begin() + before, queue.end());
    // One large order, then at least two of the usual size (not two halves of 2,500).
    ASSERT_GE(grown.size(), 3u);
    EXPECT_EQ(grown.front(), 5'000 - 100 * static_cast<int64_t>(grown.size() - 1));
    for (std::size_t k = 1; k < grown.size(); ++k) EXPECT_EQ(grown[k], 100) << k;
}

// No partial cancellation: a decrease that matches no whole order (nor two) came out of an
// order that stood for several. In a queue seen whole that is the order nearest above it in
// size; in a queue made up from its volume, the largest.
struct BetweenCase {
    const char* what;
    bool seenWhole;
    Sizes sizes;
    int64_t decrease;
    Sizes expected;
};

class TradeAwareBetween : public TradeAware, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(TradeAwareBetween, ADecreaseBetweenTwoOrderSizes) {
    const BetweenCase& c = GetParam();
    Quote q = Book(c.sizes.front(), 5'000);
    if (c.seenWhole) {
        // The best bid first appears inside a spread the last quote showed empty.
        q.bids.erase(q.bids.begin());
        q.bids.push_back({kBid - 50, 10'000});
        Hold(q);
        q.bids.insert(q.bids.begin(), {kBid, c.sizes.front()});
        q.bids.pop_back();
        Feed(q);
        ASSERT_TRUE(estimator.seenWhole(BookSide::Bid, 1));
    } else {
        Hold(q);
    }
    for (std::size_t k = 1; k < c.sizes.size(); ++k) {
        q.bids[0].second += c.sizes[k];
        Hold(q);
    }
    ASSERT_EQ(QueueOf(estimator, BookSide::Bid, 1), c.sizes);
    q.bids[0].second -= c.decrease;  // no volume traded: cancellations
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeAwareBetween,
    ::testing::Values(
        BetweenCase{"SeenWholeTheNearestAbove", true, {300, 500, 900}, 400, {300, 100, 900}},
        BetweenCase{"MadeUpTheLargest", false, {500, 300, 900}, 400, {500, 300, 500}}),
    [](const ::testing::TestParamInfo<BetweenCase>& c) { return c.param.what; });

// Books whose every change is one order's, where the queue panel's rule (a growth is one order at
// the back, a decrease leaves the front) reads the queue exactly: the trade-aware estimate reads
// it the same, even where its level has lately grown in nearly every interval (growths that
// elsewhere hold several orders). The back order of two cancelled: exactly that order goes.
struct SingleOrderCase {
    const char* what;
    std::vector<std::pair<int64_t, int64_t>> steps;  // (change of the level, shares sold into it)
    Sizes expected;
};

class TradeAwareSingle : public TradeAware,
                         public ::testing::WithParamInterface<SingleOrderCase> {};

TEST_P(TradeAwareSingle, ALevelOfOneOrTwoOrdersReadsAsTheQueuePanelReadsIt) {
    Quote q = Book(100, 5'000);
    for (auto& ask : q.asks) ask.first += 20;  // a spread of three ticks
    Hold(q);
    // One-lot orders join 9.99 in every interval: the best level grows nearly always.
    for (int k = 0; k < 40; ++k) {
        q.bids[0].second += 100;
        Feed(q);
    }
    ASSERT_TRUE(estimator.sizesKnown());
    // A bid of 800 at 10.00, inside the spread the last quote showed empty: one order.
    q.bids.insert(q.bids.begin(), {kBid + 10, 800});
    q.bids.pop_back();
    Feed(q);
    ASSERT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{800}));
    for (const auto& [change, sold] : GetParam().steps) {
        q.trade(sold, kBid + 10);
        q.bids[0].second += change;
        Feed(q);
    }
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeAwareSingle,
    ::testing::Values(SingleOrderCase{"AnOrderJoins", {{5'000, 0}}, {800, 5'000}},
                      SingleOrderCase{"PartlyFilled", {{-300, 300}}, {500}},
                      SingleOrderCase{
                          "JoinedThenFilledPastTheFront", {{5'000, 0}, {-1'000, 1'000}}, {4'800}},
                      SingleOrderCase{"TheFrontOneCancelled", {{5'000, 0}, {-800, 0}}, {5'000}},
                      SingleOrderCase{"TheBackOneCancelled", {{5'000, 0}, {-5'000, 0}}, {800}}),
    [](const ::testing::TestParamInfo<SingleOrderCase>& c) { return c.param.what; });

TEST_F(TradeAware, AnOrderTheFillsWouldReachWasCancelledBeforeThem) {
    Quote q = BuildBestBid({500, 300, 200, 400});
    // In one interval 600 shares sold into the best bid and the 300 order cancelled: had the
    // fills come first, they would have taken part of it.
    q.trade(600, kBid);
    q.bids[0].second -= 900;
    Feed(q);
    EXPECT_EQ(QueueOf(estimator, BookSide::Bid, 1), (Sizes{100, 400}));
}

TEST_F(TradeAware, ARepeatedQuoteIsNoInterval) {
    // Two estimators over the same quotes, one of them polled twice per published quote.
    TradeAwareEstimator twice;
    Quote q = Book(500, 500);
    for (int k = 0; k < 20; ++k) {
        q.clock += 3;
        if (k % 2 == 0)
            q.bids[1].second += 300 + 100 * (k % 3);
        const QuoteSnapshot quote = q.snapshot();
        estimator.update(quote);
        twice.update(quote);
        twice.update(quote);
        ASSERT_EQ(QueueOf(twice, BookSide::Bid, 2), QueueOf(estimator, BookSide::Bid, 2))
            << "quote " << k;
    }
    EXPECT_GT(QueueOf(estimator, BookSide::Bid, 2).size(), 3u);
}

TEST_F(TradeAware, NothingIsShownBeforeTheFirstQuoteNorForAnEmptyLevel) {
    EXPECT_EQ(estimator.queueAt(BookSide::Bid, 1), nullptr);
    Quote q = Book(500, 500);
    q.asks.resize(3);
    Feed(q);
    EXPECT_NE(estimator.queueAt(BookSide::Ask, 3), nullptr);
    EXPECT_EQ(estimator.queueAt(BookSide::Ask, 4), nullptr);
    EXPECT_EQ(estimator.queueAt(BookSide::Ask, 6), nullptr);
    estimator.restart();
    EXPECT_EQ(estimator.queueAt(BookSide::Bid, 1), nullptr);
}

TEST(OrderRunTest, AFullRunMergesNewOrdersIntoItsNewest) {
    OrderRun run(3);
    for (const int64_t shares : {100, 200, 300, 400}) run.pushBack(shares);
    EXPECT_EQ(run.sizes(), (Sizes{100, 200, 700}));
    EXPECT_EQ(run.total(), 1'000);
    // The ring wraps: take the front, add again.
    EXPECT_EQ(run.takeFront(150), 150);
    run.pushBack(50);
    EXPECT_EQ(run.sizes(), (Sizes{150, 700, 50}));
    run.removeAt(1);
    EXPECT_EQ(run.sizes(), (Sizes{150, 50}));
    EXPECT_EQ(run.takeFront(1'000), 200);
    EXPECT_EQ(run.count(), 0);
    EXPECT_EQ(run.total(), 0);
}

}  // namespace
}  // namespace duvanto
