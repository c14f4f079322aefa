// The user's own order's place in its price's queue, from the quotes alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "core/MyOrders.h"
#include "core/OrderCatchUp.h"
#include "core/TradingDay.h"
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

TEST(MyOrders, ALevelWhoseVolumeStayedAsItWasSawNoFills) {
    Tape tape;
    MyOrders orders;
    orders.update(tape.next(0, {{10'000, 1'000}}));
    const int id = *orders.place(BidAt(10'000, 300));
    orders.update(tape.next(0, {{10'000, 1'300}}));
    // The turnover puts 600 shares on the best bid, but its volume did not move: reading them
    // as fills would need an order of exactly 600 joining behind in the same interval.
    orders.update(tape.next(600, {{10'000, 1'300}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 1'000);
    EXPECT_EQ(orders.find(id)->filled, 0);
    EXPECT_FALSE(orders.find(id)->secondsToFront().has_value()) << "nothing filled there";
    // Fills that the level shows are fills.
    orders.update(tape.next(600, {{10'000, 700}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 400);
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

// Five bid prices from 10.00 down, no trades: the best one's volume, and one volume for the four
// behind it.
struct FiveLevels {
    Tape tape;
    QuoteSnapshot next(int64_t best, int64_t behind) {
        return tape.next(0, {{10'000, best},
                             {9'990, behind},
                             {9'980, behind},
                             {9'970, behind},
                             {9'960, behind}});
    }
};

TEST(MyOrders, AnOrderThatJoinedBehindAndOneAheadLeavingTogetherTakeOnlyTheRestFromAhead) {
    FiveLevels book;
    MyOrders orders;
    // The book's orders are of 200 shares, and they come and go: at each price behind the best
    // one joins in one interval and one leaves in the next.
    orders.update(book.next(1'000, 1'000));
    for (int k = 0; k < 200; ++k) orders.update(book.next(1'000, k % 2 == 0 ? 1'200 : 1'000));
    const int id = *orders.place(BidAt(10'000, 300, false));
    // An order of 700 joins behind it; then 900 shares leave at once: that order and one of
    // 200 from ahead, rather than one order of a size the book never showed.
    orders.update(book.next(1'700, 1'000));
    orders.update(book.next(800, 1'000));
    // Taking it all from ahead leaves 100; the two orders, 800.
    EXPECT_GT(orders.find(id)->aheadShares(), 600);
    EXPECT_LE(orders.find(id)->aheadShares(), 800);
}

// Behind the best price an order of 300 joined each price and stands, while orders of 200 join
// and are withdrawn at the next quote, again and again; 4,000 shares stand at 10.00.
struct ChurningBook : FiveLevels {
    void feed(MyOrders& orders, int churns) {
        orders.update(next(4'000, 1'000));
        orders.update(next(4'000, 1'300));
        for (int k = 0; k < churns; ++k) orders.update(next(4'000, k % 2 == 0 ? 1'500 : 1'300));
    }
};

TEST(MyOrders, OnABookWhoseNewOrdersAreSoonWithdrawnADecreaseIsTheOrderThatJoinedLately) {
    ChurningBook book;
    MyOrders orders;
    book.feed(orders, 200);
    // One of 200 joins behind the order, and at the next quote 200 leave. Orders of 200 are
    // what this book shows most, so one of the twenty ahead could be it; but here an order that
    // has just joined is far likelier to go.
    const int id = *orders.place(BidAt(10'000, 300, false));
    orders.update(book.next(4'200, 1'300));
    orders.update(book.next(4'000, 1'300));
    EXPECT_EQ(orders.find(id)->aheadShares(), 4'000);
}

TEST(MyOrders, AnOrderTakenOverKnowsHowLongTheOrdersBehindItHaveStood) {
    // Two sets read the same book up to the same quote, one of them from 300 quotes earlier.
    ChurningBook early;
    early.tape.seconds -= 3 * 302;
    ChurningBook late;
    MyOrders caughtUp;
    MyOrders running;
    early.feed(running, 300);
    early.feed(running, 200);
    late.feed(caughtUp, 200);
    const int from = *caughtUp.place(BidAt(10'000, 300, false));
    caughtUp.update(late.next(4'200, 1'300));
    running.update(early.next(4'200, 1'300));
    // The order behind joined one quote ago in either count.
    const int id = *running.adopt(caughtUp, from);
    running.update(early.next(4'000, 1'300));
    EXPECT_EQ(running.find(id)->aheadShares(), 4'000);
}

// A large order leaves the order's price, no trade among it: one that stood there before the
// order was placed comes from ahead, one seen joining behind it from behind, whole.
struct LargeCancelCase {
    const char* what;
    bool joinedBehind;
    int64_t ahead;
};

class MyOrdersLargeCancel : public ::testing::TestWithParam<LargeCancelCase> {};

TEST_P(MyOrdersLargeCancel, ALargeCancellationLeavesFromWhereThatOrderStood) {
    Tape tape;
    MyOrders orders;
    // The sizes the book shows joining: mostly two lots.
    orders.update(tape.next(0, {{10'000, 1'000}, {9'990, 2'000}}));
    for (int k = 0; k < 20; ++k)
        orders.update(tape.next(0, {{10'000, 1'000}, {9'990, 2'000 + 200 * (k + 1)}}));
    // 20,000 shares rest at 10.00 before the order (joined in view), or join behind it.
    int64_t level = 1'000;
    if (!GetParam().joinedBehind) {
        level += 20'000;
        orders.update(tape.next(0, {{10'000, level}, {9'990, 6'000}}));
    }
    const int id = *orders.place(BidAt(10'000, 300, false));
    level += 400;  // two orders of the usual size join behind it
    orders.update(tape.next(0, {{10'000, level}, {9'990, 6'000}}));
    if (GetParam().joinedBehind) {
        level += 20'000;
        orders.update(tape.next(0, {{10'000, level}, {9'990, 6'000}}));
    }
    level -= 20'000;
    orders.update(tape.next(0, {{10'000, level}, {9'990, 6'000}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), GetParam().ahead);
}

INSTANTIATE_TEST_SUITE_P(Cases, MyOrdersLargeCancel,
                         ::testing::Values(LargeCancelCase{"StoodAhead", false, 1'000},
                                           LargeCancelCase{"JoinedBehind", true, 1'000}),
                         [](const ::testing::TestParamInfo<LargeCancelCase>& c) {
                             return c.param.what;
                         });

TEST(MyOrders, ALevelBeyondTheFiveShownKeepsItsEstimateUntilItReturns) {
    Tape tape;
    MyOrders orders;
    const Book five = {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500}, {9'960, 900}};
    orders.update(tape.next(0, five));
    const int id = *orders.place(BidAt(9'960, 100));
    orders.update(
        tape.next(0, {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500}, {9'960, 1'000}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 900);
    // A better bid pushes 9.96 beyond the fifth level: unseen, its estimate stays.
    orders.update(
        tape.next(0, {{10'005, 300}, {10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500}}));
    EXPECT_EQ(orders.find(id)->aheadShares(), 900);
    EXPECT_EQ(orders.find(id)->state, OrderState::Resting);
    // It returns 400 shares lighter, none of which was seen joining behind: from ahead.
    orders.update(
        tape.next(0, {{10'000, 500}, {9'990, 500}, {9'980, 500}, {9'970, 500}, {9'960, 600}}));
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

// The closing call auction matches at one price at 15:00: the order at 10.00 has 400 shares
// ahead of it and 300 behind in a level of 1,000 (its own 300 included).
TEST(MyOrders, TheClosingAuctionFillsByPriceThenFromTheFrontAtTheClose) {
    struct Case {
        const char* what;
        int64_t close;
        Book bidsAfter;  // the bids left after the match
        int64_t filled;
        OrderState state;
    };
    const Case cases[] = {
        {"priced better than the close: filled whole",
         9'990,
         {{9'990, 2'000}},
         300,
         OrderState::Filled},
        {"priced worse than the close: nothing", 10'010, {{10'000, 1'000}}, 0, OrderState::Expired},
        {"at the close, the match took 500 of its queue: 100 of its own",
         10'000,
         {{10'000, 500}, {9'990, 2'000}},
         100,
         OrderState::Expired},
        {"at the close, the match took all but the 300 behind it",
         10'000,
         {{10'000, 300}, {9'990, 2'000}},
         300,
         OrderState::Filled},
        {"at the close, the match took 200: not as far as the order",
         10'000,
         {{10'000, 800}, {9'990, 2'000}},
         0,
         OrderState::Expired},
        {"at the close, its price sold out", 10'000, {{9'990, 2'000}}, 300, OrderState::Filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyOrders orders;
        orders.update(
            Quote("14:56:00", 1'000'000, 10'000'000'000, {{10'000, 400}}, {{10'010, 500}}));
        const int id = *orders.place(BidAt(10'000, 300));
        orders.update(
            Quote("14:56:03", 1'000'000, 10'000'000'000, {{10'000, 1'000}}, {{10'010, 500}}));
        ASSERT_EQ(orders.find(id)->aheadShares(), 400);
        QuoteSnapshot closed =
            Quote("15:00:00", 1'050'000, 10'500'000'000, c.bidsAfter, {{10'020, 500}});
        closed.last = c.close;
        orders.update(closed);
        EXPECT_EQ(orders.find(id)->filled, c.filled);
        EXPECT_EQ(orders.find(id)->state, c.state);
    }
}

// A busy tape: the best bid at 10.00 and the levels below it, with sells into the best bid,
// orders joining and leaving, from a seeded sequence.
std::vector<QuoteSnapshot> BusyTape(int quotes, int from = 10 * 3600) {
    std::vector<QuoteSnapshot> tape;
    uint64_t seed = 12345;
    const auto draw = [&seed](int64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(n));
    };
    int64_t best = 20'000, second = 30'000, volume = 1'000'000, turnover = 10'000'000'000;
    int seconds = from;
    for (int i = 0; i < quotes; ++i) {
        const int64_t sold = draw(3) == 0 ? 0 : std::min(best, 100 * draw(30));
        best += 100 * draw(25) - sold - (draw(4) == 0 ? 100 * draw(20) : 0);
        best = std::max<int64_t>(best, 100);
        second += 100 * (draw(11) - 5);
        second = std::max<int64_t>(second, 100);
        volume += sold;
        turnover += sold * 10'000;
        seconds =
            seconds + 3 == TradingDay::kMorningClose ? TradingDay::kAfternoonOpen : seconds + 3;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        tape.push_back(
            Quote(time, volume, turnover, {{10'000, best}, {9'990, second}}, {{10'010, 30'000}}));
    }
    return tape;
}

// The local time an answer of the tape was received: 1.5 s after its quote time.
long long LocalOf(const QuoteSnapshot& q) {
    return q.seconds * 1000LL + 1500;
}

TEST(OrderCatchUp, AnOrderCaughtUpStandsWhereItWouldStandHadItBeenPlacedLive) {
    const std::vector<QuoteSnapshot> tape = BusyTape(400);
    // At the best bid, which fills, and at the second, where orders only join and leave.
    for (const auto& [price, counted] : {std::pair{10'000, true}, std::pair{10'000, false},
                                         std::pair{9'990, true}, std::pair{9'990, false}}) {
        for (const int k : {0, 57, 200, 247}) {
            SCOPED_TRACE(::testing::Message()
                         << "at " << price << " after quote " << k << ", counted " << counted);
            // Live: the set took every quote, the order placed after quote k.
            const MyOrders::Placement placement{BookSide::Bid, price, 1'500, counted};
            MyOrders live;
            std::optional<int> liveId;
            for (std::size_t i = 0; i < 250; ++i) {
                live.update(tape[i]);
                if (i == static_cast<std::size_t>(k))
                    liveId = live.place(placement);
            }
            ASSERT_TRUE(liveId);
            // Caught up at 1 s after quote k's time (before quote k + 1's), over the recording
            // of every quote up to the newest, 249.
            const int at = tape[static_cast<std::size_t>(k)].seconds + 1;
            if (at >= tape[249].seconds)
                continue;
            OrderCatchUp catchUp(placement, at, tape[249]);
            for (const QuoteSnapshot& q : tape) catchUp.feed(q, LocalOf(q));
            ASSERT_EQ(catchUp.finish().outcome, OrderCatchUp::Outcome::Placed);
            const MyOrder& caught = *catchUp.orders().find(*catchUp.id());
            const MyOrder& expected = *live.find(*liveId);
            EXPECT_EQ(caught.aheadShares(), expected.aheadShares());
            EXPECT_EQ(caught.filled, expected.filled);
            EXPECT_EQ(caught.state, expected.state);
            // Taken over by a set that ran live, it goes on as the live order does.
            MyOrders adopted;
            for (std::size_t i = 0; i < 250; ++i) adopted.update(tape[i]);
            const int id = *adopted.adopt(catchUp.orders(), *catchUp.id());
            for (std::size_t i = 250; i < tape.size(); ++i) {
                adopted.update(tape[i]);
                live.update(tape[i]);
            }
            EXPECT_EQ(adopted.find(id)->aheadShares(), live.find(*liveId)->aheadShares());
            EXPECT_EQ(adopted.find(id)->filled, live.find(*liveId)->filled);
            EXPECT_EQ(adopted.find(id)->state, live.find(*liveId)->state);
        }
    }
}

TEST(OrderCatchUp, ARecordingAPollBehindTheWindowEndsOnTheNewestQuote) {
    const std::vector<QuoteSnapshot> tape = BusyTape(120);
    const MyOrders::Placement placement{BookSide::Bid, 10'000, 800, true};
    MyOrders live;
    std::optional<int> liveId;
    for (std::size_t i = 0; i < tape.size(); ++i) {
        live.update(tape[i]);
        if (i == 30)
            liveId = live.place(placement);
    }
    // The last answer has not reached the file yet.
    OrderCatchUp catchUp(placement, tape[30].seconds + 1, tape.back());
    for (std::size_t i = 0; i + 1 < tape.size(); ++i) catchUp.feed(tape[i], LocalOf(tape[i]));
    ASSERT_EQ(catchUp.finish().outcome, OrderCatchUp::Outcome::Placed);
    EXPECT_EQ(catchUp.orders().find(*catchUp.id())->aheadShares(),
              live.find(*liveId)->aheadShares());
    EXPECT_EQ(catchUp.orders().find(*catchUp.id())->filled, live.find(*liveId)->filled);
    ASSERT_GT(live.find(*liveId)->filled + live.find(*liveId)->aheadShares(), 0);
}

TEST(OrderCatchUp, ATimeTheRecordingDoesNotCoverIsRefused) {
    using Outcome = OrderCatchUp::Outcome;
    const std::vector<QuoteSnapshot> morning = BusyTape(200);  // 10:00:03 to 10:10:00
    const QuoteSnapshot& newest = morning.back();
    const int at = morning[50].seconds + 1;
    struct Case {
        const char* what;
        int at;
        std::function<void(OrderCatchUp&)> feed;
        Outcome outcome;
    };
    const auto all = [&](OrderCatchUp& c) {
        for (const QuoteSnapshot& q : morning) c.feed(q, LocalOf(q));
    };
    const Case cases[] = {
        {"covered", at, all, Outcome::Placed},
        {"in the lunch break", 12 * 3600, all, Outcome::NotTradingTime},
        {"in the opening auction", 9 * 3600 + 20 * 60, all, Outcome::NotTradingTime},
        {"after the close", 15 * 3600 + 5, all, Outcome::NotTradingTime},
        {"later than the newest quote", newest.seconds + 30, all, Outcome::Future},
        {"no recording read", at, [](OrderCatchUp&) {}, Outcome::NoQuotes},
        {"no shares", at, all, Outcome::BadPlacement},
        {"another stock's recording", at,
         [&](OrderCatchUp& c) {
             for (QuoteSnapshot q : morning) {
                 q.symbol = "sh600519";
                 c.feed(q, LocalOf(q));
             }
         },
         Outcome::NoQuotes},
        {"another day's recording", at,
         [&](OrderCatchUp& c) {
             for (QuoteSnapshot q : morning) {
                 q.date = "2024-03-14";
                 c.feed(q, LocalOf(q));
             }
         },
         Outcome::NoQuotes},
        {"a recording that starts after the time", at,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 60; i < morning.size(); ++i)
                 c.feed(morning[i], LocalOf(morning[i]));
         },
         Outcome::StartsAfter},
        {"two minutes unrecorded after the time", at,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 0; i < morning.size(); ++i)
                 if (i < 100 || i >= 140)
                     c.feed(morning[i], LocalOf(morning[i]));
         },
         Outcome::Gap},
        {"two minutes unrecorded before the time: no gap for the order", morning[150].seconds + 1,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 0; i < morning.size(); ++i)
                 if (i < 100 || i >= 140)
                     c.feed(morning[i], LocalOf(morning[i]));
         },
         Outcome::Placed},
        {"a quote time that stood still while every poll was recorded: no gap", at,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 0; i < morning.size(); ++i) {
                 // Quotes 100-139 were published late: the polls meanwhile saw quote 99.
                 const QuoteSnapshot& q = i >= 100 && i < 140 ? morning[99] : morning[i];
                 c.feed(q, LocalOf(morning[i]));
             }
         },
         Outcome::Placed},
        {"a recording that stopped three minutes before the newest quote", at,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 0; i < 140; ++i) c.feed(morning[i], LocalOf(morning[i]));
         },
         Outcome::EndsBefore},
        {"a recording that stopped before the time", morning[180].seconds,
         [&](OrderCatchUp& c) {
             for (std::size_t i = 0; i < 140; ++i) c.feed(morning[i], LocalOf(morning[i]));
         },
         Outcome::EndsBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t shares = c.outcome == Outcome::BadPlacement ? 0 : 500;
        OrderCatchUp catchUp({BookSide::Bid, 10'000, shares, true}, c.at, newest);
        c.feed(catchUp);
        const OrderCatchUp::Result result = catchUp.finish();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(catchUp.id().has_value(), c.outcome == Outcome::Placed);
        EXPECT_EQ(CatchUpMessage(result, c.at).empty(), c.outcome == Outcome::Placed);
    }
}

TEST(OrderCatchUp, TheLunchBreakUnrecordedIsNoGap) {
    // Recorded up to 11:29:57 and again from 13:00:00 (polling stopped over lunch): the market
    // did not move in between.
    const std::vector<QuoteSnapshot> tape = BusyTape(80, TradingDay::kMorningClose - 120);
    OrderCatchUp catchUp({BookSide::Bid, 10'000, 500, true}, TradingDay::kMorningClose - 60,
                         tape.back());
    for (const QuoteSnapshot& q : tape) catchUp.feed(q, LocalOf(q));
    const OrderCatchUp::Result result = catchUp.finish();
    EXPECT_EQ(result.outcome, OrderCatchUp::Outcome::Placed) << CatchUpMessage(result, 0);
}

TEST(OrderCatchUp, TheMessagesSayWhatIsMissing) {
    using Outcome = OrderCatchUp::Outcome;
    const int at = 10 * 3600 + 5 * 60;
    EXPECT_EQ(CatchUpMessage({Outcome::Gap, 10 * 3600 + 6 * 60, 10 * 3600 + 9 * 60 + 30}, at),
              "行情记录在 10:06:00 至 10:09:30 之间中断，无法从 10:05:00 起推算");
    EXPECT_EQ(CatchUpMessage({Outcome::StartsAfter, 10 * 3600 + 7 * 60, -1}, at),
              "今天的行情记录从 10:07:00 开始，不含 10:05:00 之前的行情");
    EXPECT_EQ(CatchUpMessage({Outcome::Future, at, 10 * 3600}, at),
              "时间 10:05:00 晚于最新行情时间 10:00:00：要现在记下请留空");
}

}  // namespace
}  // namespace duvanto
