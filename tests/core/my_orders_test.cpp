// The user's own order's place in its price's queue, from the quotes alone.

#include <gtest/gtest.h>

#include <vector>

#include "core/MyOrders.h"
#include "tests/core/QuoteBuilder.h"

namespace duvanto {
namespace {

using testing::Book;
using testing::Quote;

// One quote of a tape whose only trades are taker sells into the best bid at 10.00, and the
// five bid levels given.
struct Tape {
    int64_t volume = 1'000'000;
    int64_t turnover = 10'000'000'000;
    int seconds = 10 * 3600;

    QuoteSnapshot next(int64_t soldAtBest, Book bids, Book asks = {{10'010, 5'000}}) {
        volume += soldAtBest;
        turnover += soldAtBest * 10'000;
        seconds += 3;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return Quote(time, volume, turnover, bids, asks);
    }
};

MyOrders::Placement BidAt(int64_t price, int64_t shares, bool counted = true) {
    return {BookSide::Bid, price, shares, counted};
}

TEST(MyOrders, FillsTakeTheSharesAheadFirstThenTheOrder) {
    Tape tape;
    MyOrders orders;
    orders.update(tape.next(0, {{10'000, 1'000}}));
    const int id = *orders.place(BidAt(10'000, 300));
    // Its own 300 shares join the level.
    orders.update(tape.next(0, {{10'000, 1'300}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 1'000);
    EXPECT_FALSE(orders.find(id)->secondsToFront().has_value()) << "nothing has traded there";
    orders.update(tape.next(600, {{10'000, 700}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 400);
    EXPECT_EQ(orders.find(id)->filled, 0);
    ASSERT_TRUE(orders.find(id)->secondsToFront().has_value());
    // 600 shares in the 6 s since it was placed: the 400 ahead take about 4 s at that pace.
    EXPECT_NEAR(*orders.find(id)->secondsToFront(), 4.0, 0.1);
    // A fill that reaches the order: 400 ahead, then 200 of its own.
    orders.update(tape.next(600, {{10'000, 100}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 0);
    EXPECT_EQ(orders.find(id)->filled, 200);
    EXPECT_EQ(orders.find(id)->state, OrderState::Resting);
    // The level sold out: the rest of it filled.
    orders.update(tape.next(100, {{9'990, 600}}));
    EXPECT_EQ(orders.find(id)->filled, 300);
    EXPECT_EQ(orders.find(id)->state, OrderState::Filled);
}

TEST(MyOrders, ADecreaseOfExactlyTheSizeOfAnOrderThatJoinedBehindLeavesFromBehind) {
    Tape tape;
    MyOrders orders;
    // Sizes the book has shown joining: 200 shares.
    orders.update(tape.next(0, {{10'000, 1'000}, {9'990, 2'000}}));
    for (int k = 0; k < 20; ++k)
        orders.update(tape.next(0, {{10'000, 1'000}, {9'990, 2'000 + 200 * (k + 1)}}));
    const int id = *orders.place(BidAt(10'000, 300));
    orders.update(tape.next(0, {{10'000, 1'300}, {9'990, 6'000}}));
    // An order of 700 shares joins behind it and is cancelled: the 1,000 ahead stay.
    orders.update(tape.next(0, {{10'000, 2'000}, {9'990, 6'000}}));
    orders.update(tape.next(0, {{10'000, 1'300}, {9'990, 6'000}}));
    EXPECT_GE(orders.find(id)->aheadShares(), 990);
    // The naive reading would have taken those 700 from ahead. A decrease that no order seen
    // behind can be: from ahead.
    orders.update(tape.next(0, {{10'000, 1'100}, {9'990, 6'000}}));
    EXPECT_NEAR(static_cast<double>(orders.find(id)->aheadShares()), 800, 10);
}

TEST(MyOrders, ALevelBeyondTheFiveShownKeepsItsEstimateUntilItReturns) {
    Tape tape;
    MyOrders orders;
    const Book five = {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500}, {9'960, 900}};
    orders.update(tape.next(0, five));
    const int id = *orders.place(BidAt(9'960, 100));
    orders.update(tape.next(0, {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500},
                                {9'960, 1'000}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 900);
    // A better bid pushes 9.96 beyond the fifth level: unseen, its estimate stays.
    orders.update(tape.next(0, {{10'005, 300}, {10'000, 500}, {9'990, 500}, {9'980, 500},
                                {9'970, 500}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 900);
    EXPECT_EQ(orders.find(id)->state, OrderState::Resting);
    // It returns 400 shares lighter, none of which was seen joining behind: from ahead.
    orders.update(tape.next(0, {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500},
                                {9'960, 600}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 500);
}

TEST(MyOrders, PlacementReadsTheBookAndOrdersEndWithTheDayOrTheUser) {
    Tape tape;
    MyOrders orders;
    orders.update(tape.next(0, {{10'000, 1'000}}, {{10'010, 400}, {10'020, 400}}));
    // A price the shown book holds nothing at: the front of a queue of its own.
    const int inside = *orders.place(BidAt(10'005, 200));
    // Through the asks: fills what the shown asks up to its price hold, queues the rest.
    const int through = *orders.place(BidAt(10'010, 600));
    const int hypothetical = *orders.place(BidAt(10'000, 500, false));
    EXPECT_EQ(orders.find(inside)->aheadShares(), 0);
    EXPECT_EQ(orders.find(through)->filled, 400);
    EXPECT_EQ(orders.find(hypothetical)->aheadShares(), 1'000);
    // A hypothetical order's shares are in no quote: the level grows by other orders only.
    orders.update(tape.next(300, {{10'005, 200}, {10'000, 900}}, {{10'010, 200}}));
    EXPECT_EQ(orders.find(hypothetical)->aheadShares(), 700);
    EXPECT_TRUE(orders.cancel(hypothetical));
    EXPECT_FALSE(orders.cancel(hypothetical));
    EXPECT_EQ(orders.find(hypothetical)->state, OrderState::Cancelled);
    // The next trading day ends the day's orders.
    QuoteSnapshot tomorrow = tape.next(0, {{10'000, 1'000}});
    tomorrow.date = "2024-03-18";
    orders.update(tomorrow);
    EXPECT_EQ(orders.find(inside)->state, OrderState::Expired);
    EXPECT_EQ(orders.find(hypothetical)->state, OrderState::Cancelled);
    EXPECT_FALSE(orders.place(BidAt(0, 100)).has_value());
    EXPECT_FALSE(orders.place(BidAt(10'000, 0)).has_value());
}

TEST(MyOrders, ARestoredOrderReadsTheNetChangeSinceItWasLastSeen) {
    Tape tape;
    MyOrders first;
    first.update(tape.next(0, {{10'000, 1'000}}));
    const int id = *first.place(BidAt(10'000, 300));
    first.update(tape.next(0, {{10'000, 1'300}}));
    const MyOrder saved = *first.find(id);
    // The program restarts; the level meanwhile lost 500 shares nobody was seen joining.
    MyOrders second;
    ASSERT_TRUE(second.restore(saved));
    second.update(tape.next(0, {{10'000, 800}}));
    EXPECT_EQ(second.find(id)->aheadShares(), 500);
    const int next = *second.place(BidAt(10'000, 100));
    EXPECT_GT(next, id);
}

}  // namespace
}  // namespace duvanto
