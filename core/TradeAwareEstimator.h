#pragma once

// A second estimate of the orders queued at each shown price, beside the one the queue panel
// shows. It reads everything a quote carries and holds to facts of the market rather than to
// any one market's habits:
// - the volume and turnover traded since the last quote tell how many shares hit each side, and
//   those fills leave the front of the best levels first (price-time priority);
// - what else leaves a level is whole orders, since these exchanges have no partial
//   cancellation; within one interval the order of fills and cancellations is unknown;
// - order sizes are heavy-tailed and cluster on round lots, so a growth of several orders is
//   most likely one large order and orders of the usual size, and the usual size is a median;
// - a price beyond the five shown levels still holds its queue, and no fill reaches it while
//   better prices stand, so a queue that slides out of view and comes back is the same queue;
// - the service publishes less often than it is polled: a quote polled twice is no interval;
// - where the book carries no evidence for more, it reads what the queue panel reads: a level of
//   one or two orders shows each order's change on its own (a growth is one order, a volume
//   that stayed is no change), and what it makes up from a volume it never saw is marked so.
//
// Fed the typed snapshot of each completed refresh. Plain standard C++; it raises nothing and
// allocates nothing once constructed but what the snapshot copy needs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BookSide.h"
#include "core/OrderSizes.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {

// The estimated order sizes of one price, in shares, front (oldest) first, held in a ring of
// fixed capacity that is allocated once. Each order is either seen (its size is one the quotes
// showed joining, or bounded by what they showed: a part of a growth, what fills left of an
// order seen) or made up (a queue never seen to join, filled out with the sizes learnt).
class OrderRun final {
public:
    explicit OrderRun(int capacity);

    int count() const noexcept { return count_; }
    int capacity() const noexcept { return static_cast<int>(ring_.size()); }
    int64_t total() const noexcept { return total_; }
    // The k-th order from the front, k = 0..count()-1.
    int64_t at(int k) const noexcept { return ring_[index(k)]; }
    // Whether the k-th order was made up rather than seen.
    bool madeUp(int k) const noexcept { return madeUp_[index(k)] != 0; }
    std::vector<int64_t> sizes() const;

    void clear() noexcept;
    // A new order at the back; when the run is full it merges into the newest order instead
    // (made up if either was).
    void pushBack(int64_t shares, bool madeUp = false) noexcept;
    // Fills of `shares` from the front, oldest order first; returns what was taken.
    int64_t takeFront(int64_t shares) noexcept;
    // Removes the k-th order from the front entirely.
    void removeAt(int k) noexcept;
    // Adds to (or, negative, takes from) the k-th order's size; an order left empty is removed.
    void adjust(int k, int64_t shares) noexcept;

private:
    std::size_t index(int k) const noexcept {
        return (head_ + static_cast<std::size_t>(k)) % ring_.size();
    }

    std::vector<int64_t> ring_;
    std::vector<uint8_t> madeUp_;  // beside ring_, position for position
    std::size_t head_ = 0;
    int count_ = 0;
    int64_t total_ = 0;
};

class TradeAwareEstimator final {
public:
    // Memory bound per price, far above any queue of a shown level; a queue beyond it merges
    // new orders into its newest one.
    static constexpr int kMaxOrdersPerLevel = 2000;
    // Queues kept per side once they slide beyond the fifth level: as many as can leave in one
    // interval.
    static constexpr int kRememberedPerSide = 5;

    TradeAwareEstimator();

    // One completed refresh. A quote equal to the last one fed (the same date, time and
    // figures) is skipped. Starts afresh on the first quote, on a change of stock (name or
    // date), when the day's cumulative volume falls, and when the quote time passes 09:30:00
    // or 13:00:00 (the opening auction and the lunch break re-form the book unseen).
    void update(const QuoteSnapshot& quote);
    // Forgets the queues and, with `forgetLearnt` (another stock), what was learnt: order
    // sizes and how often each level grows.
    void restart(bool forgetLearnt = true);

    // Level 1..5 of `side` in the last quote fed: its queue, or nullptr where the level is
    // empty (price 0) or nothing has been fed since the last start.
    const OrderRun* queueAt(BookSide side, int level) const noexcept;
    // Whether every order of the level's queue was seen to join (else it began as an estimate
    // of a queue never seen).
    bool seenWhole(BookSide side, int level) const noexcept;

    // What was learnt from the quotes: whole-order sizes seen (joins and exact cancellations).
    int64_t sizeSamples() const noexcept { return sizes_.samples(); }
    // Whether enough sizes were seen for their median and the spread of their logarithm, the
    // statistics an unseen queue is made up from (both hold on heavy-tailed sizes, which a mean
    // does not).
    bool sizesKnown() const noexcept { return sizes_.samples() >= kEnoughSizes; }
    int64_t medianOrderShares() const noexcept { return sizes_.medianShares(); }
    // Shares of the last interval's trades judged to have hit each side's resting orders; 0
    // after a repeated quote.
    int64_t lastFills(BookSide side) const noexcept { return lastFills_[static_cast<int>(side)]; }
    // Starts since construction, for tests and tools.
    int64_t restarts() const noexcept { return restarts_; }

private:
    // Sizes before a median and a spread are trusted (the usual count for a sample statistic;
    // the errors barely move for any bound from 10 to 300).
    static constexpr int64_t kEnoughSizes = 30;

    struct Level {
        int64_t price = 0;   // thousandths of a yuan; 0: no level
        int64_t volume = 0;  // shares
        OrderRun orders{kMaxOrdersPerLevel};
        // Shares of the front order that stand for a queue seen before any size was learnt, to
        // be made up once sizes are known; 0 for none.
        int64_t unsplit = 0;
        // Whether the queue began as an estimate of one never seen (else every order in it was
        // seen to join).
        bool seeded = false;
        // Orders that most likely joined unseen inside the growths of this queue (several
        // orders joining within one interval look like one), not yet split out.
        double hidden = 0;
    };
    using SideLevels = std::array<Level, 5>;
    using Remembered = std::array<Level, kRememberedPerSide>;

    void updateSide(int side, const QuoteSnapshot& now, int64_t fills);
    void rememberLeaving(int side, const QuoteSnapshot& now);
    void join(OrderRun& run, int64_t shares, bool learnIt);
    void grow(Level& level, int side, std::size_t index, int64_t shares);
    void cancel(Level& level, int64_t shares);
    void appendMadeUp(OrderRun& run, int64_t volume) const;
    void seedUnknown(OrderRun& run, int64_t volume, bool eatenByFills);
    int64_t likeliestCount(int64_t volume) const;
    void estimateTypicalCount(const QuoteSnapshot& now);
    void splitFront(Level& level, bool eatenByFills);
    void learn(int64_t shares) noexcept { sizes_.learn(shares); }

    std::array<SideLevels, 2> levels_;            // the last quote's levels, with their queues
    std::array<SideLevels, 2> scratch_;           // the next quote's, built beside them
    std::array<Remembered, 2> remembered_;        // queues beyond the fifth level, price 0 for none
    std::array<std::array<bool, 5>, 2> moved_{};  // which of levels_ went on into the next quote
    OrderRun rebuilt_{kMaxOrdersPerLevel};        // scratch of seedUnknown
    OrderRun split_{kMaxOrdersPerLevel};          // scratch of splitFront
    bool started_ = false;
    QuoteSnapshot last_;  // the last quote fed
    std::array<int64_t, 2> lastFills_{};
    int64_t restarts_ = 0;

    // Per side and level: intervals a price stayed at that level, and those in which it grew.
    // Arrivals being a Poisson stream, they give how many orders a growth holds on average.
    std::array<std::array<int64_t, 5>, 2> watched_{};
    std::array<std::array<int64_t, 5>, 2> grew_{};

    // Whole-order sizes seen (joins and exact cancellations).
    OrderSizes sizes_;
    // How many orders the queues of the quote being read typically hold, and how much that
    // varies from price to price; 0 when nothing is known.
    double typicalCount_ = 0;
    double countSpread_ = 0;
    // The learnt tail of the sizes, as of the quote being read.
    OrderSizes::Tail tail_;
};

}  // namespace duvanto
