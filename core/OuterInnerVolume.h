#pragma once

// The day's 外盘 and 内盘: shares bought by takers (at the asks) and sold by takers (at the
// bids) in continuous trading, accumulated from the split of each interval between two
// completed refreshes of one stock (TradeSplit). What the call auctions matched is neither and
// is kept apart, as is what no interval seen could place: the volume the day's first quote
// already showed after 09:30 (traded before the first poll) and volume the quotes left
// unsplit. Starts afresh with another stock, another day, or a day's volume that falls.
//
// Fed the snapshot of each completed refresh. A snapshot that repeats the last quote (the
// service is polled more often than it publishes) is no interval and changes nothing.
// Allocation-free once warm (the kept quote reuses its storage); never raises.

#include <cstdint>

#include "core/QuoteSnapshot.h"
#include "core/TradeSplit.h"

namespace duvanto {

class OuterInnerVolume final {
public:
    // Reads one completed refresh; false when it was no new interval (the first quote of a
    // stock or day, or a repeat of the last one), true when its interval was split.
    bool update(const QuoteSnapshot& now);
    void restart() noexcept;

    // Shares since the day's first quote seen (or since its start at 09:30, when that quote
    // came before it).
    int64_t activeBuy() const noexcept { return buy_; }
    int64_t activeSell() const noexcept { return sell_; }
    int64_t auction() const noexcept { return auction_; }
    int64_t unattributed() const noexcept { return unattributed_; }
    // Turnover of each side, thousandths of a yuan.
    int64_t activeBuyTurnover() const noexcept { return buyTurnover_; }
    int64_t activeSellTurnover() const noexcept { return sellTurnover_; }
    // 外盘 / 内盘; 0 while nothing was sold by a taker.
    double ratio() const noexcept {
        return sell_ > 0 ? static_cast<double>(buy_) / static_cast<double>(sell_) : 0.0;
    }

    // Whether a quote has been read since the last start, and that quote.
    bool started() const noexcept { return started_; }
    const QuoteSnapshot& last() const noexcept { return last_; }
    // The split of the last interval read (empty after a start).
    const TradeSplit& lastSplit() const noexcept { return split_; }
    // Starts since construction, for tests and tools.
    int64_t restarts() const noexcept { return restarts_; }

private:
    QuoteSnapshot last_;
    TradeSplit split_;
    bool started_ = false;
    int64_t buy_ = 0, sell_ = 0, auction_ = 0, unattributed_ = 0;
    int64_t buyTurnover_ = 0, sellTurnover_ = 0;
    int64_t restarts_ = 0;
};

// Whether `now` belongs to another stock or trading day than `before`, or shows a day's volume
// that fell (the service restarted its day): every feature that accumulates over a day starts
// afresh then.
bool StartsAfresh(const QuoteSnapshot& before, const QuoteSnapshot& now) noexcept;

}  // namespace duvanto
