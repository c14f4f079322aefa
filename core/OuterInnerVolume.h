#pragma once

// The day's 外盘 and 内盘: shares bought by takers (at the asks) and sold by takers (at the
// bids) in continuous trading, accumulated from the split of each interval between two
// completed refreshes of one stock (TradeSplit). What the call auctions matched is neither and
// is kept apart. So is what no interval seen could place: what traded while nobody watched
// (before the day's first quote, when that came after 09:30, and over a stretch without answers,
// see WatchGaps) is unseen, and what the quotes left unsplit is unsplit. Starts afresh with
// another stock, another day, or a day's volume that falls.
//
// Seen from the open (the first quote before 09:30), the sides cover the whole day. Started
// later, they cover the day from the first quote's time (`since`), and the opening auction's
// match is unknown: it is inside what traded before, not 0. Fed a recording of the day first
// (its quotes in order, then the live ones), it covers what the recording covers.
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
    // stock or day, or a repeat of the last one), true when its interval was read. `unwatched`:
    // no answer was seen for over a minute of trading since the last quote (UnwatchedBetween),
    // so what traded in between is unseen, not split against a book of long ago.
    bool update(const QuoteSnapshot& now, bool unwatched = false);
    void restart() noexcept;

    // Shares since the day's first quote seen (or since its start at 09:30, when that quote
    // came before it).
    int64_t activeBuy() const noexcept { return buy_; }
    int64_t activeSell() const noexcept { return sell_; }
    // The call auctions' matches seen; while `auctionSeen` is false the opening one is not
    // among them (it traded before the first quote, or in a stretch nobody watched).
    int64_t auction() const noexcept { return auction_; }
    bool auctionSeen() const noexcept { return auctionSeen_; }
    // Traded while nobody watched: before a first quote after 09:30, over unwatched stretches.
    int64_t unseen() const noexcept { return unseen_; }
    // Traded in an interval watched, whose side no reading of the quotes tells.
    int64_t unsplit() const noexcept { return unsplit_; }
    // Neither side: unseen and unsplit.
    int64_t unattributed() const noexcept { return unseen_ + unsplit_; }
    // Whether the day was watched from before continuous trading began; if not, `since` is the
    // quote time (seconds of the day) from which the sides count, -1 when that quote had no
    // time of day.
    bool fromOpen() const noexcept { return fromOpen_; }
    int since() const noexcept { return since_; }
    // Whether a stretch of the day since the first quote went unwatched.
    bool hadGap() const noexcept { return hadGap_; }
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
    int64_t buy_ = 0, sell_ = 0, auction_ = 0, unseen_ = 0, unsplit_ = 0;
    bool auctionSeen_ = false;
    bool fromOpen_ = false;
    bool hadGap_ = false;
    int since_ = -1;
    int64_t buyTurnover_ = 0, sellTurnover_ = 0;
    int64_t restarts_ = 0;
};

// Whether `now` belongs to another stock or trading day than `before`, or shows a day's volume
// that fell (the service restarted its day): every feature that accumulates over a day starts
// afresh then.
bool StartsAfresh(const QuoteSnapshot& before, const QuoteSnapshot& now) noexcept;

}  // namespace duvanto
