#include "core/LeaveByAge.h"

#include <array>
#include <cstddef>

#include "core/LevelChanges.h"

namespace duvanto {
namespace {

using Levels = std::array<SnapshotLevel, QuoteSnapshot::kLevels>;

// An age seen rarely reads as any other: each age starts as this many intervals stood through
// at the rate of all ages together, a few hundred against the thousands a session brings.
constexpr double kPriorStood = 200;

int IndexOf(const Levels& levels, int64_t price) {
    for (int k = 0; k < QuoteSnapshot::kLevels; ++k) {
        if (levels[static_cast<std::size_t>(k)].price == price)
            return k;
    }
    return -1;
}

}  // namespace

int LeaveByAge::AgeOf(int64_t intervals) noexcept {
    if (intervals <= 1)
        return 0;
    if (intervals <= 2)
        return 1;
    if (intervals <= 4)
        return 2;
    return intervals <= 8 ? 3 : 4;
}

void LeaveByAge::Price::removeAt(int k) noexcept {
    for (int m = k; m + 1 < count; ++m)
        joined[static_cast<std::size_t>(m)] = joined[static_cast<std::size_t>(m + 1)];
    --count;
}

void LeaveByAge::learn(const QuoteSnapshot& before, const QuoteSnapshot& now,
                       const TradeSplit& split) noexcept {
    ++interval_;
    // A price no longer shown is forgotten; one shown again starts afresh.
    for (const BookSide side : {BookSide::Bid, BookSide::Ask}) {
        const Levels& is = side == BookSide::Bid ? now.bid : now.ask;
        for (Price& p : prices_[side == BookSide::Bid ? 0 : 1]) {
            if (p.price != 0 && IndexOf(is, p.price) < 0)
                p = Price{};
        }
    }
    std::array<int, kAges> stood{};  // this interval's, added to stood_ once at its end
    ForEachLevelChange(before, now, split, [&](const LevelChange& change) {
        Side& kept = prices_[change.side == BookSide::Bid ? 0 : 1];
        Price* found = nullptr;
        Price* free = nullptr;
        for (Price& q : kept) {
            if (q.price == change.price)
                found = &q;
            else if (q.price == 0 && !free)
                free = &q;
        }
        if (!found) {
            if (!free)
                return;  // cannot happen: as many places as two quotes' prices
            found = free;
            found->price = change.price;
        }
        Price& p = *found;
        for (int m = 0; m < p.count; ++m)
            ++stood[static_cast<std::size_t>(
                AgeOf(interval_ - p.joined[static_cast<std::size_t>(m)].interval))];
        if (change.grew < 0) {
            int youngest = -1;
            int alike = 0;
            for (int m = 0; m < p.count; ++m) {
                if (p.joined[static_cast<std::size_t>(m)].shares == -change.grew) {
                    youngest = m;
                    ++alike;
                }
            }
            if (youngest >= 0) {
                // Which of orders alike left is not told: each counts a share of it.
                for (int m = 0; m < p.count; ++m) {
                    const Joined& o = p.joined[static_cast<std::size_t>(m)];
                    if (o.shares == -change.grew)
                        left_[static_cast<std::size_t>(AgeOf(interval_ - o.interval))] +=
                            1.0 / alike;
                }
                p.removeAt(youngest);
            }
        } else if (change.grew > 0) {
            if (p.count == kKept)
                p.removeAt(0);
            p.joined[static_cast<std::size_t>(p.count++)] = {change.grew, interval_};
        }
        // Fills take the front first: what the volume no longer holds is the oldest kept.
        int64_t total = 0;
        for (int m = 0; m < p.count; ++m) total += p.joined[static_cast<std::size_t>(m)].shares;
        while (total > change.volume && p.count > 0) {
            total -= p.joined[0].shares;
            p.removeAt(0);
        }
    });
    for (int a = 0; a < kAges; ++a)
        stood_[static_cast<std::size_t>(a)] += stood[static_cast<std::size_t>(a)];
}

double LeaveByAge::ratio(int64_t intervals) const noexcept {
    double stood = 0;
    double left = 0;
    for (int a = 0; a < kAges; ++a) {
        stood += stood_[static_cast<std::size_t>(a)];
        left += left_[static_cast<std::size_t>(a)];
    }
    if (!(stood > 0) || !(left > 0))
        return 1.0;
    const double pooled = left / stood;
    const auto rate = [&](int a) {
        return (left_[static_cast<std::size_t>(a)] + kPriorStood * pooled) /
               (stood_[static_cast<std::size_t>(a)] + kPriorStood);
    };
    return rate(AgeOf(intervals)) / rate(kAges - 1);
}

}  // namespace duvanto
