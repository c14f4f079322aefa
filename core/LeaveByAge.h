#pragma once

// How much likelier an order that joined its queue lately is to leave it than one that has
// stood there long, learnt from the quotes. Many orders are withdrawn soon after they are placed
// while old ones seldom are, or (on another market) every order is as likely to go at any time;
// which holds is read from the book, not assumed.
//
// At each shown price it keeps the orders seen joining lately (a growth between two quotes, its
// size and the interval it came in), and counts, by how many intervals each had stood, how many
// intervals they stood through and how many of them left: a decrease of exactly the size of one
// of them is that one leaving (the youngest of several alike). A decrease is also an old order
// of the same size now and then, which counts for the young and the old alike, so what is learnt
// errs towards "no difference", never away from it. A price that leaves the shown levels is
// forgotten. Fed every interval between two quotes of one stock; plain data, allocation-free.

#include <array>
#include <cstdint>

#include "core/QuoteSnapshot.h"
#include "core/TradeSplit.h"

namespace duvanto {

class LeaveByAge final {
public:
    // The orders seen joining lately that one price keeps, newest kept.
    static constexpr int kKept = 16;

    void learn(const QuoteSnapshot& before, const QuoteSnapshot& now,
               const TradeSplit& split) noexcept;
    void clear() noexcept { *this = LeaveByAge{}; }
    // The next quote does not follow the last one read (another day, a restart, a stretch not
    // read): the orders kept at each price are forgotten, what was learnt is kept.
    void restart() noexcept { prices_ = {}; }

    // Intervals read so far: an order seen joining in the interval just read joined at this.
    int64_t interval() const noexcept { return interval_; }
    // How much likelier an order that joined `intervals` intervals ago is to leave in the next
    // one than an order that has stood over eight: 1 until the book has shown otherwise.
    double ratio(int64_t intervals) const noexcept;

private:
    // Ages in intervals, doubling: 1, 2, 3-4, 5-8, more.
    static constexpr int kAges = 5;
    static int AgeOf(int64_t intervals) noexcept;

    struct Joined {
        int64_t shares = 0;
        int64_t interval = 0;
    };
    struct Price {
        int64_t price = 0;  // thousandths of a yuan; 0 for none
        std::array<Joined, kKept> joined{};
        int count = 0;
        void removeAt(int k) noexcept;
    };
    // The prices of one side, in no order: room for those of the quote before and the next.
    using Side = std::array<Price, 2 * QuoteSnapshot::kLevels>;

    std::array<Side, 2> prices_{};
    std::array<double, kAges> stood_{};  // intervals stood through, by age
    std::array<double, kAges> left_{};   // of which the order left
    int64_t interval_ = 0;
};

}  // namespace duvanto
