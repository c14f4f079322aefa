#pragma once

// What each shown price did between two quotes: the one walk of an interval's levels that the
// estimates learning from joins and departures share.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/BookSide.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeSplit.h"

namespace duvanto {

// A price shown on one side by both quotes of an interval.
struct LevelChange {
    BookSide side = BookSide::Bid;
    int64_t price = 0;         // thousandths of a yuan
    int64_t volumeBefore = 0;  // shares, in the earlier quote
    int64_t volume = 0;        // shares, in the later
    // What it grew by beyond the fills the interval's trades put on it: what joined, or (below
    // 0) what left other than by fills.
    int64_t grew = 0;
};

// Calls `take(const LevelChange&)` for each price of the earlier quote, best first on each side
// (bids, then asks), that the later one still shows.
template <typename Take>
void ForEachLevelChange(const QuoteSnapshot& before, const QuoteSnapshot& now,
                        const TradeSplit& split, Take&& take) {
    for (const BookSide side : {BookSide::Bid, BookSide::Ask}) {
        const auto& was = side == BookSide::Bid ? before.bid : before.ask;
        const auto& is = side == BookSide::Bid ? now.bid : now.ask;
        for (int k = 0; k < QuoteSnapshot::kLevels; ++k) {
            const SnapshotLevel& level = was[static_cast<std::size_t>(k)];
            if (level.price <= 0)
                break;
            for (const SnapshotLevel& later : is) {
                if (later.price != level.price)
                    continue;
                take(LevelChange{side, level.price, level.volume, later.volume,
                                 later.volume - level.volume + split.fillsAt(side, k)});
                break;
            }
        }
    }
}

}  // namespace duvanto
