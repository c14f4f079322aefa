// How much likelier an order that joined lately is to leave than an old one, read from a book.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "core/LeaveByAge.h"
#include "tests/core/QuoteBuilder.h"

namespace duvanto {
namespace {

// A book of five bid prices without trades, quoted every 3 s; `behind(k, n)` is the volume of
// level k (1-4, below the best) at quote n.
struct Tape {
    int seconds = 10 * 3600;

    QuoteSnapshot next(int64_t best, const std::function<int64_t(int)>& behind) {
        seconds += 3;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return testing::Quote(time, 1'000'000, 10'000'000'000,
                              {{10'000, best},
                               {9'990, behind(1)},
                               {9'980, behind(2)},
                               {9'970, behind(3)},
                               {9'960, behind(4)}},
                              {{10'010, 5'000}});
    }
};

// Runs `quotes` quotes of a book in which, at each price below the best, the volume at quote n
// is `volume(k, n)`, and returns what was learnt.
LeaveByAge Learn(int quotes, const std::function<int64_t(int, int)>& volume) {
    Tape tape;
    LeaveByAge leaving;
    QuoteSnapshot before = tape.next(1'000, [&](int k) { return volume(k, 0); });
    for (int n = 1; n <= quotes; ++n) {
        const QuoteSnapshot now = tape.next(1'000, [&](int k) { return volume(k, n); });
        leaving.learn(before, now, TradeSplit{});
        before = now;
    }
    return leaving;
}

TEST(LeaveByAge, NothingSeenReadsAsNoDifference) {
    const LeaveByAge none;
    EXPECT_EQ(none.ratio(1), 1.0);
    EXPECT_EQ(none.ratio(100), 1.0);
    // Orders join and stay: none has been seen leaving.
    const LeaveByAge staying = Learn(100, [](int k, int n) { return 1'000 + 100 * k * n; });
    EXPECT_EQ(staying.ratio(1), 1.0);
}

TEST(LeaveByAge, OrdersWithdrawnSoonAfterJoiningReadAsLikelierToLeave) {
    // At each price an order of 300 joined first and stands; then, again and again, an order of
    // 200 joins and is withdrawn at the next quote.
    const LeaveByAge leaving = Learn(400, [](int, int n) -> int64_t {
        if (n == 0)
            return 1'000;
        return 1'300 + (n % 2 == 1 ? 200 : 0);
    });
    EXPECT_GT(leaving.ratio(1), 20.0);
    EXPECT_NEAR(leaving.ratio(50), 1.0, 1e-9);
    // Orders of the ages between were hardly seen: they read as the book's orders as a whole,
    // between the young and the old.
    EXPECT_LT(leaving.ratio(3), leaving.ratio(1));
    EXPECT_GT(leaving.ratio(3), 1.0);
}

TEST(LeaveByAge, AfterARestartWhatWasKeptAtEachPriceIsNotTakenForWhatLeaves) {
    // Orders of 300 join each price below the best and stand; then a quote that does not follow
    // (another day, say), and each price loses 300.
    const auto volume = [](int, int n) -> int64_t { return n == 0 ? 1'000 : 1'300; };
    LeaveByAge kept = Learn(50, volume);
    LeaveByAge restarted = kept;
    restarted.restart();
    Tape tape;
    const QuoteSnapshot before = tape.next(1'000, [](int) { return 1'300; });
    const QuoteSnapshot after = tape.next(1'000, [](int) { return 1'000; });
    kept.learn(before, after, TradeSplit{});
    restarted.learn(before, after, TradeSplit{});
    // Read on, the orders of 300 left when old; after the restart nothing kept matches.
    EXPECT_LT(kept.ratio(1), 1.0);
    EXPECT_EQ(restarted.ratio(1), 1.0);
}

TEST(LeaveByAge, OrdersThatLeaveOnlyWhenOldReadAsLessLikelyWhenYoung) {
    // At each price an order of its own size joins at every other quote, and each leaves
    // thirteen quotes after it joined (at a quote where none joins).
    const auto size = [](int k, int m) {
        return static_cast<int64_t>(100 * (1 + (4 * m + k) % 50));
    };
    const LeaveByAge leaving = Learn(400, [&](int k, int n) {
        int64_t volume = 10'000;
        for (int m = std::max(1, n - 12); m <= n; ++m) {
            if (m % 2 == 1)
                volume += size(k, m);
        }
        return volume;
    });
    EXPECT_LT(leaving.ratio(1), 0.5);
    EXPECT_LT(leaving.ratio(6), 0.5);
}

}  // namespace
}  // namespace duvanto
