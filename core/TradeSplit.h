#pragma once

// Who took liquidity in one interval between two quotes of one stock and day: the shares and
// turnover traded since the earlier quote, split between taker buys (filled at the earlier
// quote's asks) and taker sells (filled at its bids), with the fills at each of the earlier
// levels. What a call auction matched is neither side and is kept apart.
//
// The exchange fills every continuous trade at the resting order's price, walking the book
// from the best level, so x shares bought and v - x sold cost a turnover that rises with x
// (every ask stands above every bid); the x whose turnover comes nearest the reported one is
// the split. A sweep walks through several levels. A level whose price still stands at the
// best in the later quote took every share its side traded beyond the levels before it (it
// may have been refilled in between), so the walk stops there; unless the turnover says that
// side's takers went deeper still (the level emptied, traded through and was refilled), when
// it takes only what it showed. A spread of several ticks, a
// changed best price and a missed poll (one interval spanning two) need nothing more: only the
// earlier book and the interval's totals take part.

#include <array>
#include <cstdint>

#include "core/BookSide.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {

struct TradeSplit {
    // Continuous trades: the taker bought (at the asks, 外盘) or sold (at the bids, 内盘).
    int64_t buyShares = 0;
    int64_t sellShares = 0;
    int64_t buyTurnover = 0;   // thousandths of a yuan
    int64_t sellTurnover = 0;  // thousandths of a yuan
    // Matched by the opening or closing call auction: one price for buyer and seller alike.
    int64_t auctionShares = 0;
    int64_t auctionTurnover = 0;
    // Traded, but no side can be told: the earlier quote showed no book, or the figures are
    // beyond any real quote (a volume or price that would overflow the walk).
    int64_t unsplitShares = 0;
    int64_t unsplitTurnover = 0;

    // Shares filled at each level of the earlier quote, level 1 at index 0: taker sells at the
    // bids, taker buys at the asks; beyond the fifth level in `...Beyond`.
    std::array<int64_t, QuoteSnapshot::kLevels> bidFills{};
    std::array<int64_t, QuoteSnapshot::kLevels> askFills{};
    int64_t bidFillsBeyond = 0;
    int64_t askFillsBeyond = 0;

    int64_t fillsAt(BookSide side, int index) const noexcept {
        const auto k = static_cast<std::size_t>(index);
        return side == BookSide::Bid ? bidFills[k] : askFills[k];
    }
};

// The split of what traded from `before` to `after`, two quotes of one stock and day in that
// order (the caller tells a change of stock or day). Nothing traded, or a volume that fell,
// gives an empty split. By the trading day's hours: an interval that ends before 09:30 holds
// the opening auction's match, as does one that starts before 09:30 from a quote that showed
// no volume yet (the match and the first continuous trades are not told apart); one that ends
// at 15:00 or later holds the closing auction's (with any continuous trades of 14:5x that no
// quote showed before it). A time that is no time of day is read as continuous trading.
// Pure, allocation-free, never raises.
TradeSplit SplitTrades(const QuoteSnapshot& before, const QuoteSnapshot& after) noexcept;

}  // namespace duvanto
