#include "core/TradeAwareEstimator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/QuoteParser.h"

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
// and turnover (thousandths of a yuan).
struct Quote {
    std::vector<std::pair<int64_t, int64_t>> bids;
    std::vector<std::pair<int64_t, int64_t>> asks;
    int64_t volume = 1'000'000;
    int64_t turnover = 10'000'000'000;
    std::string time = "10:00:00";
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
        f[31] = time;
        f[32] = "00";
        return QuoteFields(std::move(f));
    }

    // Trades since the last quote: `shares` at `price`, added to volume and turnover.
    Quote& trade(int64_t shares, int64_t price) {
        volume += shares;
        turnover += shares * price;
        return *this;
    }
};

Sizes QueueOf(const TradeAwareEstimator& e, QueueSide side, int level) {
    const OrderRun* run = e.QueueAt(side, level);
    return run ? run->Sizes() : Sizes{};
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
    // Feeds `q` `times` times, unchanged: intervals with no growth, so that a later growth is
    // read as the one order it most likely is.
    void Hold(const Quote& q, int times = 20) {
        for (int k = 0; k < times; ++k) estimator.Update(q.fields());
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
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{500, 300, 200}));
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 2), (Sizes{10'000}));
}

TEST_F(TradeAware, AFillTakesTheFrontOldestFirst) {
    Quote q = BuildBestBid({500, 300, 200});
    // 600 shares sold into the best bid: the 500 order and 100 of the 300 one.
    q.trade(600, kBid);
    q.bids[0].second -= 600;
    estimator.Update(q.fields());
    EXPECT_EQ(estimator.LastFills(QueueSide::Bid), 600);
    EXPECT_EQ(estimator.LastFills(QueueSide::Ask), 0);
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{200, 200}));
}

TEST_F(TradeAware, ADecreaseWithoutTradesRemovesTheOrderOfThatSize) {
    Quote q = BuildBestBid({500, 300, 200});
    q.bids[0].second -= 300;  // no volume traded: a cancellation
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{500, 200}));
}

TEST_F(TradeAware, ADecreaseMatchingTwoOrdersRemovesBoth) {
    Quote q = BuildBestBid({500, 300, 200, 700});
    q.bids[0].second -= 1'000;  // no single order of 1,000: the 700 and the 300
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{500, 200}));
}

TEST_F(TradeAware, ADecreaseNoOrderExplainsComesOutOfTheLargestOrder) {
    Quote q = BuildBestBid({500, 300, 900});
    q.bids[0].second -= 400;
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{500, 300, 500}));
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
    estimator.Update(q.fields());
    EXPECT_EQ(estimator.LastFills(QueueSide::Ask), 300);
    EXPECT_EQ(estimator.LastFills(QueueSide::Bid), 700);
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{100, 200}));
}

TEST_F(TradeAware, ASweepEmptiesTheBestLevelAndFillsTheFrontOfTheNext) {
    Quote q = BuildBestBid({500, 300});
    // The 9.98 level, first seen as one order of 10,000, gains two orders.
    q.bids[1].second += 400;
    Hold(q);
    q.bids[1].second += 600;
    Hold(q);
    ASSERT_EQ(QueueOf(estimator, QueueSide::Bid, 2), (Sizes{10'000, 400, 600}));
    // One sell takes all 800 at 9.99 and 10,200 at 9.98; 9.99 leaves the book.
    q.trade(800, kBid).trade(10'200, kBid - 10);
    q.bids.erase(q.bids.begin());
    q.bids[0].second -= 10'200;
    q.bids.emplace_back(kBid - 50, 10'000);
    estimator.Update(q.fields());
    EXPECT_EQ(estimator.LastFills(QueueSide::Bid), 11'000);
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{200, 600}));
}

TEST_F(TradeAware, QueuesAreNotCappedAtTwenty) {
    Quote q = BuildBestBid({100});
    for (int k = 0; k < 29; ++k) {
        q.bids[0].second += 100;
        Hold(q, 5);
    }
    const OrderRun* run = estimator.QueueAt(QueueSide::Bid, 1);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Count(), 30);
    EXPECT_EQ(run->Total(), 3'000);
}

TEST_F(TradeAware, APriceThatWasShownEmptyHoldsOnlyNewOrders) {
    Quote q = Book(500, 500);
    // A gap at 9.98 inside the shown bids.
    for (std::size_t i = 1; i < 5; ++i) q.bids[i].first -= 10;
    Hold(q);
    q.bids.insert(q.bids.begin() + 1, {kBid - 10, 1'200});
    q.bids.pop_back();
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 2), (Sizes{1'200}));
    EXPECT_TRUE(estimator.SeenWhole(QueueSide::Bid, 2));
}

TEST_F(TradeAware, AQueueFromBeyondTheFifthLevelIsEstimatedFromTheSizesLearnt) {
    Quote q = BuildBestBid({100});
    // Thirty orders of two lots join, one by one: the sizes are learnt.
    for (int k = 0; k < 30; ++k) {
        q.bids[0].second += 200;
        Hold(q, 5);
    }
    ASSERT_GE(estimator.SizeSamples(), 30);
    ASSERT_TRUE(estimator.SizesKnown());
    EXPECT_EQ(estimator.MedianOrderShares(), 200);
    // The best bid leaves; a level never seen comes up from beyond the fifth.
    q.bids.erase(q.bids.begin());
    q.bids.emplace_back(kBid - 50, 2'000);
    estimator.Update(q.fields());
    EXPECT_FALSE(estimator.SeenWhole(QueueSide::Bid, 5));
    const Sizes deep = QueueOf(estimator, QueueSide::Bid, 5);
    EXPECT_EQ(deep.size(), 10u);
    EXPECT_EQ(deep.front(), 200);
}

TEST_F(TradeAware, AQueueSeenBeforeAnythingWasLearntIsSplitOnceSizesAreKnown) {
    // 9.98 is first seen as one order of 10,000 and then stays as it is, while the best bid
    // teaches the sizes (single lots).
    Quote q = BuildBestBid({100});
    ASSERT_EQ(QueueOf(estimator, QueueSide::Bid, 2), (Sizes{10'000}));
    for (int k = 0; k < 30; ++k) {
        q.bids[0].second += 100;
        Hold(q, 5);
    }
    ASSERT_TRUE(estimator.SizesKnown());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 2).size(), 100u);
}

struct RestartCase {
    const char* what;
    void (*change)(Quote&);
    bool restarts;
};

class TradeAwareRestart : public TradeAware, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(TradeAwareRestart, StartsAfreshOnlyWhenTheBookWasRebuiltUnseen) {
    Quote q = BuildBestBid({500, 300, 200});
    q.time = "09:29:00";
    q.bids[0].second = 1'000;
    estimator.Update(q.fields());
    const int64_t restarts = estimator.Restarts();
    GetParam().change(q);
    estimator.Update(q.fields());
    EXPECT_EQ(estimator.Restarts() - restarts, GetParam().restarts ? 1 : 0);
    // Afresh, the level is a queue never seen: one order until sizes are known.
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1),
              GetParam().restarts ? Sizes{1'000} : (Sizes{500, 300, 200}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeAwareRestart,
    ::testing::Values(
        RestartCase{"NothingChanges", [](Quote&) {}, false},
        RestartCase{"VolumeFalls", [](Quote& q) { q.volume -= 100; }, true},
        RestartCase{"PassesTheOpen", [](Quote& q) { q.time = "09:30:03"; }, true},
        RestartCase{"PassesTheAfternoonOpen", [](Quote& q) { q.time = "13:00:01"; }, true},
        RestartCase{"AnotherStock", [](Quote& q) { q.name = "浦发银行"; }, true},
        RestartCase{"AnotherDay", [](Quote& q) { q.date = "2024-03-18"; }, true},
        RestartCase{"AMissedPollLaterInTheMorning", [](Quote& q) { q.time = "09:29:09"; }, false}),
    [](const ::testing::TestParamInfo<RestartCase>& c) { return c.param.what; });

TEST_F(TradeAware, AnUnreadableRecordStartsAfreshAndShowsNothing) {
    Quote q = BuildBestBid({500, 300});
    const int64_t restarts = estimator.Restarts();
    QuoteFields broken = q.fields();
    std::vector<std::string> fields = broken.all();
    fields[12] = "1e3";  // the second bid's volume, not a plain decimal
    estimator.Update(QuoteFields(fields));
    EXPECT_EQ(estimator.Restarts(), restarts + 1);
    EXPECT_EQ(estimator.QueueAt(QueueSide::Bid, 1), nullptr);
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{800}));
}

TEST_F(TradeAware, AMissedPollMergesTwoIntervals) {
    Quote q = BuildBestBid({500, 300, 200});
    // Two intervals in one: a fill of 500 and the 200 order cancelled.
    q.trade(500, kBid);
    q.bids[0].second -= 700;
    q.time = "10:00:03";
    estimator.Update(q.fields());
    EXPECT_EQ(QueueOf(estimator, QueueSide::Bid, 1), (Sizes{300}));
}

TEST_F(TradeAware, NothingIsShownBeforeTheFirstQuoteNorForAnEmptyLevel) {
    EXPECT_EQ(estimator.QueueAt(QueueSide::Bid, 1), nullptr);
    Quote q = Book(500, 500);
    q.asks.resize(3);
    estimator.Update(q.fields());
    EXPECT_NE(estimator.QueueAt(QueueSide::Ask, 3), nullptr);
    EXPECT_EQ(estimator.QueueAt(QueueSide::Ask, 4), nullptr);
    EXPECT_EQ(estimator.QueueAt(QueueSide::Ask, 6), nullptr);
    estimator.Restart();
    EXPECT_EQ(estimator.QueueAt(QueueSide::Bid, 1), nullptr);
}

TEST(OrderRunTest, AFullRunMergesNewOrdersIntoItsNewest) {
    OrderRun run(3);
    for (const int64_t shares : {100, 200, 300, 400}) run.PushBack(shares);
    EXPECT_EQ(run.Sizes(), (Sizes{100, 200, 700}));
    EXPECT_EQ(run.Total(), 1'000);
    // The ring wraps: take the front, add again.
    EXPECT_EQ(run.TakeFront(150), 150);
    run.PushBack(50);
    EXPECT_EQ(run.Sizes(), (Sizes{150, 700, 50}));
    run.RemoveAt(1);
    EXPECT_EQ(run.Sizes(), (Sizes{150, 50}));
    EXPECT_EQ(run.TakeFront(1'000), 200);
    EXPECT_EQ(run.Count(), 0);
    EXPECT_EQ(run.Total(), 0);
}

}  // namespace
}  // namespace duvanto
