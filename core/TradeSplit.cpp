#include "core/TradeSplit.h"

#include <algorithm>

#include "core/Lot.h"
#include "core/TradingDay.h"

namespace duvanto {
namespace {

// Bounds that keep the walk's sums of shares times thousandths within 64 bits: far beyond any
// stock's whole day (10^10 shares) and any share's price (100,000 yuan).
constexpr int64_t kMaxIntervalShares = 10'000'000'000LL;
constexpr int64_t kMaxPrice = 100'000'000LL;

using Levels = std::array<SnapshotLevel, QuoteSnapshot::kLevels>;

// One side's ladder as the interval's takers met it: the earlier quote's levels, best first,
// up to the one whose price still stands at the best in the later quote (it took whatever its
// side traded beyond the levels before it); past the fifth level at the fifth price.
struct Ladder {
    const Levels& levels;
    int64_t standing = 0;  // the later quote's best price on this side; 0: none

    bool empty() const noexcept { return levels[0].price <= 0; }

    // Turnover of `shares` taken from the ladder.
    int64_t cost(int64_t shares) const noexcept {
        int64_t sum = 0;
        int64_t last = levels[0].price;
        for (const SnapshotLevel& level : levels) {
            if (shares <= 0 || level.price <= 0)
                break;
            last = level.price;
            const int64_t part = level.price == standing ? shares : std::min(shares, level.volume);
            sum += part * level.price;
            shares -= part;
        }
        return sum + shares * last;
    }

    // Where `shares` filled: per level, and beyond the fifth.
    void allocate(int64_t shares, std::array<int64_t, QuoteSnapshot::kLevels>& at,
                  int64_t& beyond) const noexcept {
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const SnapshotLevel& level = levels[k];
            if (shares <= 0 || level.price <= 0)
                break;
            const int64_t part = level.price == standing ? shares : std::min(shares, level.volume);
            at[k] = part;
            shares -= part;
        }
        beyond = shares;
    }
};

bool WithinBounds(const Levels& levels) {
    return std::all_of(levels.begin(), levels.end(),
                       [](const SnapshotLevel& l) { return l.price <= kMaxPrice; });
}

// Whether the quote shows a book that a call auction forms: the best bid at or above the best
// ask (the auction's indicative match), which continuous trading never leaves standing.
bool Crossed(const QuoteSnapshot& q) {
    return q.bid[0].price > 0 && q.ask[0].price > 0 && q.bid[0].price >= q.ask[0].price;
}

bool InCallAuction(int seconds) {
    const TradingDay::Phase phase = TradingDay::PhaseAt(seconds);
    return seconds >= 0 && (phase == TradingDay::Phase::BeforeOpen ||
                            phase == TradingDay::Phase::OpeningAuction ||
                            phase == TradingDay::Phase::ClosingAuction ||
                            phase == TradingDay::Phase::Closed);
}

}  // namespace

TradeSplit SplitTrades(const QuoteSnapshot& before, const QuoteSnapshot& after) noexcept {
    TradeSplit split;
    const int64_t volume = after.volume - before.volume;
    if (volume <= 0)
        return split;
    const int64_t turnover = after.turnover - before.turnover;
    const int b = before.seconds;
    const int a = after.seconds;

    const bool auction = (a >= 0 && a < TradingDay::kMorningOpen) ||
                         a >= TradingDay::kClose ||
                         (b >= 0 && b < TradingDay::kMorningOpen && before.volume == 0) ||
                         (Crossed(before) && InCallAuction(b));
    if (auction) {
        split.auctionShares = volume;
        split.auctionTurnover = turnover;
        return split;
    }
    Ladder asks{before.ask, after.ask[0].price};
    Ladder bids{before.bid, after.bid[0].price};
    if (Crossed(before) || (asks.empty() && bids.empty()) || volume > kMaxIntervalShares ||
        !WithinBounds(before.ask) || !WithinBounds(before.bid)) {
        split.unsplitShares = volume;
        split.unsplitTurnover = turnover;
        return split;
    }

    int64_t buys = 0;
    if (bids.empty()) {
        buys = volume;  // only asks stood: every taker bought
    } else if (!asks.empty()) {
        const int64_t unit = volume % kLot == 0 ? kLot : 1;
        const int64_t steps = volume / unit;
        const auto turnoverAt = [&](int64_t n) {
            return asks.cost(n * unit) + bids.cost(volume - n * unit);
        };
        // A later best price that stands at an earlier level's price took, by the ladder, every
        // share its side traded beyond the levels before it. When even every share sold there
        // costs more than the turnover (or every share bought there less), that side's takers
        // reached deeper: the level was emptied and refilled in between, and took only what it
        // showed before the walk goes on.
        if (turnoverAt(0) > turnover)
            bids.standing = 0;
        if (turnoverAt(steps) < turnover)
            asks.standing = 0;
        // The largest n whose turnover does not pass the reported one, then the nearer of n
        // and n + 1.
        int64_t n = 0;
        if (turnoverAt(steps) <= turnover) {
            n = steps;
        } else if (turnoverAt(0) < turnover) {
            int64_t lo = 0, hi = steps;  // turnoverAt(lo) < turnover < turnoverAt(hi)
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                (turnoverAt(mid) <= turnover ? lo : hi) = mid;
            }
            n = turnoverAt(hi) - turnover < turnover - turnoverAt(lo) ? hi : lo;
        }
        buys = n * unit;
    }
    split.buyShares = buys;
    split.sellShares = volume - buys;
    split.buyTurnover = buys > 0 ? asks.cost(buys) : 0;
    split.sellTurnover = turnover - split.buyTurnover;
    if (buys > 0)
        asks.allocate(buys, split.askFills, split.askFillsBeyond);
    if (split.sellShares > 0)
        bids.allocate(split.sellShares, split.bidFills, split.bidFillsBeyond);
    return split;
}

}  // namespace duvanto
