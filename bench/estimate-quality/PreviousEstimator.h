#pragma once

// The trade-aware estimate as it stood before it learnt to hold on markets it was not built on:
// a frozen copy, kept only so that the quality bench can show the old estimate beside the new.
// Nothing of the program uses it.

// A second estimate of the orders queued at each shown price, beside the one the queue panel
// shows. It reads everything a quote carries: the volume and turnover traded since the last
// quote tell how many shares hit each side, and those fills leave the front of the best levels
// first (price-time priority); what else leaves a level is whole orders, since these exchanges
// have no partial cancellation; a price that appears where the previous quote showed the book
// empty holds only new orders, while one that comes up from beyond the five shown levels holds
// a queue we never saw, estimated from the order sizes learnt so far.
//
// Fed the parsed record of each completed refresh. Plain standard C++; it raises nothing: a
// record it cannot read makes it start afresh.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/QuoteParser.h"

namespace duvanto::previous {

enum class QueueSide : int { Bid = 0, Ask = 1 };

// The estimated order sizes of one price, in shares, front (oldest) first, held in a ring of
// fixed capacity that is allocated once.
class OrderRun final {
public:
    explicit OrderRun(int capacity);

    int Count() const noexcept { return count_; }
    int Capacity() const noexcept { return static_cast<int>(ring_.size()); }
    int64_t Total() const noexcept { return total_; }
    // The k-th order from the front, k = 0..Count()-1.
    int64_t At(int k) const noexcept { return ring_[index(k)]; }
    std::vector<int64_t> Sizes() const;

    void Clear() noexcept;
    // A new order at the back; when the run is full it merges into the newest order instead.
    void PushBack(int64_t shares) noexcept;
    // Fills of `shares` from the front, oldest order first; returns what was taken.
    int64_t TakeFront(int64_t shares) noexcept;
    // Removes the k-th order from the front entirely.
    void RemoveAt(int k) noexcept;
    // Adds to (or, negative, takes from) the k-th order's size; an order left empty is removed.
    void Adjust(int k, int64_t shares) noexcept;

private:
    std::size_t index(int k) const noexcept {
        return (head_ + static_cast<std::size_t>(k)) % ring_.size();
    }

    std::vector<int64_t> ring_;
    std::size_t head_ = 0;
    int count_ = 0;
    int64_t total_ = 0;
};

class TradeAwareEstimator final {
public:
    // Memory bound per price, far above any queue of a shown level; a queue beyond it merges
    // new orders into its newest one.
    static constexpr int kMaxOrdersPerLevel = 2000;

    TradeAwareEstimator();

    // One completed refresh. Starts afresh on the first record, on a change of stock (name or
    // date), when the day's cumulative volume falls, and when the quote time passes 09:30:00
    // or 13:00:00 (the opening auction and the lunch break re-form the book unseen).
    void Update(const QuoteFields& fields);
    // Forgets the queues and, with `forgetLearnt` (another stock), what was learnt: order
    // sizes, how often each level grows and how many orders the queues seen whole held.
    void Restart(bool forgetLearnt = true);

    // Level 1..5 of `side` in the last record fed: its queue, or nullptr where the level is
    // empty (price 0) or nothing has been fed since the last start.
    const OrderRun* QueueAt(QueueSide side, int level) const noexcept;
    // Whether every order of the level's queue was seen to join (else it began as an estimate
    // of a queue never seen).
    bool SeenWhole(QueueSide side, int level) const noexcept;

    // What was learnt from the quotes: whole-order sizes seen (joins and exact cancellations).
    int64_t SizeSamples() const noexcept { return sizeSamples_; }
    double MeanOrderShares() const noexcept;
    // Whether the mean size is known well enough to tell how many orders an unseen queue
    // holds: its standard error within a board lot, over at least 30 sizes (the usual bound
    // for the normal approximation of a mean; order sizes are heavy-tailed, and a few small
    // early ones would pass the first test alone). The measured errors barely move for any
    // bound from 10 to 300.
    bool SizesKnown() const noexcept;
    int64_t MedianOrderShares() const noexcept;
    // Shares of the last interval's trades judged to have hit each side's resting orders.
    int64_t LastFills(QueueSide side) const noexcept { return lastFills_[static_cast<int>(side)]; }
    // Starts since construction, for tests and tools.
    int64_t Restarts() const noexcept { return restarts_; }

private:
    struct Level {
        int64_t price = 0;   // thousandths of a yuan; 0: no level
        int64_t volume = 0;  // shares
        OrderRun orders{kMaxOrdersPerLevel};
        // Shares of the front order that stand for a queue seen before anything was learnt,
        // to be split once order sizes are known; 0 for none.
        int64_t unsplit = 0;
        // Whether the queue began as an estimate of one never seen (else every order in it was
        // seen to join).
        bool seeded = false;
        // Orders that most likely joined unseen inside the growths of this queue (several
        // orders joining within one interval look like one), not yet split out.
        double hidden = 0;
    };
    using SideLevels = std::array<Level, 5>;

    struct Parsed {
        std::array<std::array<int64_t, 5>, 2> price{};   // thousandths
        std::array<std::array<int64_t, 5>, 2> volume{};  // shares
        int64_t volumeTraded = 0;                        // shares, cumulative
        int64_t turnover = 0;                            // thousandths of a yuan, cumulative
        int seconds = -1;                                // of the day, -1 unknown
    };

    static bool ParseRecord(const QuoteFields& fields, Parsed& out);
    void SplitTrades(const Parsed& now, int64_t& buys, int64_t& sells) const;
    void UpdateSide(int side, const Parsed& now, int64_t fills);
    void Join(OrderRun& run, int64_t shares, bool learn);
    void Grow(Level& level, int side, std::size_t index, int64_t shares);
    void Cancel(OrderRun& run, int64_t shares);
    void SeedUnknown(OrderRun& run, int64_t volume) const;
    int64_t LikeliestCount(int64_t volume) const;
    void SplitFront(Level& level);
    void Learn(int64_t shares) noexcept;

    std::array<SideLevels, 2> levels_;   // the last record's levels, with their queues
    std::array<SideLevels, 2> scratch_;  // the next record's, built beside them
    OrderRun rebuilt_{kMaxOrdersPerLevel};
    bool started_ = false;
    std::string name_, date_;
    int64_t volumeTraded_ = 0;
    int64_t turnover_ = 0;
    int seconds_ = -1;
    std::array<int64_t, 2> lastFills_{};
    int64_t restarts_ = 0;

    // Per side and level: intervals a price stayed at that level, and those in which it grew.
    // Arrivals being a Poisson stream, they give how many orders a growth holds on average.
    std::array<std::array<int64_t, 5>, 2> watched_{};
    std::array<std::array<int64_t, 5>, 2> grew_{};

    // Whole-order sizes seen, in lots (the last bin takes everything larger).
    std::array<uint32_t, 1024> lotHistogram_{};
    int64_t sizeSamples_ = 0;
    double sizeSum_ = 0;  // double: a sum of sizes must not overflow on any input
    double sizeSumSquares_ = 0;
    // Counts of the queues seen whole, one per level and quote: how many orders a level holds.
    std::array<uint32_t, kMaxOrdersPerLevel + 1> countHistogram_{};
    double logSum_ = 0;  // of the natural log of the sizes
    double logSumSquares_ = 0;
};

}  // namespace duvanto::previous
