#include "core/TradeAwareEstimator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Lot.h"
#include "core/TradeSplit.h"
#include "core/TradingDay.h"

namespace duvanto {
namespace {

const std::array<SnapshotLevel, QuoteSnapshot::kLevels>& SideOf(const QuoteSnapshot& q, int side) {
    return side == 0 ? q.bid : q.ask;
}

}  // namespace

// ---- OrderRun ------------------------------------------------------------------------------

OrderRun::OrderRun(int capacity)
    : ring_(static_cast<std::size_t>(std::max(capacity, 1)), 0), madeUp_(ring_.size(), 0) {}

std::vector<int64_t> OrderRun::sizes() const {
    std::vector<int64_t> out;
    out.reserve(static_cast<std::size_t>(count_));
    for (int k = 0; k < count_; ++k) out.push_back(at(k));
    return out;
}

void OrderRun::clear() noexcept {
    head_ = 0;
    count_ = 0;
    total_ = 0;
}

void OrderRun::pushBack(int64_t shares, bool madeUp) noexcept {
    if (shares <= 0)
        return;
    total_ += shares;
    if (count_ == capacity()) {
        ring_[index(count_ - 1)] += shares;
        madeUp_[index(count_ - 1)] |= madeUp ? 1 : 0;
        return;
    }
    ring_[index(count_)] = shares;
    madeUp_[index(count_)] = madeUp ? 1 : 0;
    ++count_;
}

int64_t OrderRun::takeFront(int64_t shares) noexcept {
    int64_t taken = 0;
    while (shares > 0 && count_ > 0) {
        int64_t& front = ring_[head_];
        const int64_t part = std::min(shares, front);
        front -= part;
        shares -= part;
        taken += part;
        total_ -= part;
        if (front == 0) {
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
    }
    if (count_ == 0)
        head_ = 0;
    return taken;
}

void OrderRun::removeAt(int k) noexcept {
    if (k < 0 || k >= count_)
        return;
    total_ -= at(k);
    if (k == 0) {
        head_ = (head_ + 1) % ring_.size();
    } else {
        for (int m = k; m + 1 < count_; ++m) {
            ring_[index(m)] = ring_[index(m + 1)];
            madeUp_[index(m)] = madeUp_[index(m + 1)];
        }
    }
    --count_;
    if (count_ == 0)
        head_ = 0;
}

void OrderRun::adjust(int k, int64_t shares) noexcept {
    if (k < 0 || k >= count_)
        return;
    int64_t& size = ring_[index(k)];
    const int64_t next = std::max<int64_t>(size + shares, 0);
    total_ += next - size;
    size = next;
    if (size == 0)
        removeAt(k);
}

// ---- TradeAwareEstimator -------------------------------------------------------------------

TradeAwareEstimator::TradeAwareEstimator() = default;

void TradeAwareEstimator::restart(bool forgetLearnt) {
    for (SideLevels& side : levels_) {
        for (Level& level : side) {
            level.price = 0;
            level.volume = 0;
            level.unsplit = 0;
            level.seeded = false;
            level.hidden = 0;
            level.orders.clear();
        }
    }
    for (Remembered& side : remembered_) {
        for (Level& level : side) {
            level.price = 0;
            level.orders.clear();
        }
    }
    started_ = false;
    lastFills_ = {};
    if (forgetLearnt) {
        sizes_.clear();
        watched_ = {};
        grew_ = {};
    }
}

const OrderRun* TradeAwareEstimator::queueAt(BookSide side, int level) const noexcept {
    if (!started_ || level < 1 || level > 5)
        return nullptr;
    const Level& l = levels_[static_cast<std::size_t>(side)][static_cast<std::size_t>(level - 1)];
    return l.price > 0 ? &l.orders : nullptr;
}

bool TradeAwareEstimator::seenWhole(BookSide side, int level) const noexcept {
    if (!started_ || level < 1 || level > 5)
        return false;
    return !levels_[static_cast<std::size_t>(side)][static_cast<std::size_t>(level - 1)].seeded;
}

void TradeAwareEstimator::join(OrderRun& run, int64_t shares, bool learnIt) {
    if (shares <= 0)
        return;
    if (learnIt)
        learn(shares);
    run.pushBack(shares);
}

// A level grew within one interval: one order or more. With arrivals at rate l per interval
// (learnt from how often this level grows: 1 - e^-l of the intervals), a growth holds
// l / (1 - e^-l) orders on average; what that adds above one builds up (at most one growth's
// worth), and whenever it makes whole orders they are split off the growth at the usual
// (median) size: with heavy-tailed sizes, a growth of several orders is most likely one large
// order and orders of the usual size, not equal parts.
void TradeAwareEstimator::grow(Level& level, int side, std::size_t index, int64_t shares) {
    const std::size_t s = static_cast<std::size_t>(side);
    const int64_t grew = ++grew_[s][index];
    const double share = static_cast<double>(grew) / static_cast<double>(watched_[s][index] + 1);
    const double rate = -std::log1p(-share);
    OrderRun& run = level.orders;
    // A level of one or two orders shows each order's change on its own: its growths are single
    // orders, as the queue panel's rule reads them, and nothing is split off.
    if (!(rate > 0) || run.count() <= 2) {
        join(run, shares, true);
        return;
    }
    const double perGrowth = rate / -std::expm1(-rate);
    level.hidden = std::min(level.hidden + perGrowth - 1.0, perGrowth);
    const int64_t usual = std::max(medianOrderShares(), kLot);
    int64_t large = shares;
    int pieces = 0;
    while (level.hidden >= 0.5 && large >= 2 * usual && run.count() + pieces + 1 < run.capacity()) {
        large -= usual;
        ++pieces;
        level.hidden -= 1.0;
    }
    join(run, large, true);
    // The usual size stands in for orders not seen one by one.
    for (int k = 0; k < pieces; ++k) run.pushBack(usual, true);
}

// Whole orders leave: the one whose size matches exactly (the newest such, so the front keeps
// what fills told us), else two that add up to it. Failing that, some estimated order stands
// for several real ones that joined in one interval: in a queue seen whole, the order nearest
// above the decrease in size (small orders are the ones cancelled, and a large order seen to
// join is one order); in a queue made up from its volume, the largest.
void TradeAwareEstimator::cancel(Level& level, int64_t shares) {
    OrderRun& run = level.orders;
    if (shares <= 0)
        return;
    if (shares >= run.total()) {
        run.clear();
        return;
    }
    const int n = run.count();
    for (int k = n - 1; k >= 0; --k) {
        if (run.at(k) == shares) {
            run.removeAt(k);
            learn(shares);
            return;
        }
    }
    // Pairs only over a bounded window of the newest orders: the search stays cheap on a deep
    // queue, and a pair further back is no likelier than a misjudged earlier step.
    constexpr int kPairWindow = 64;
    const int from = std::max(0, n - kPairWindow);
    for (int a = n - 1; a > from; --a) {
        const int64_t rest = shares - run.at(a);
        if (rest <= 0)
            continue;
        for (int b = a - 1; b >= from; --b) {
            if (run.at(b) == rest) {
                run.removeAt(a);
                run.removeAt(b);
                return;
            }
        }
    }
    if (!level.seeded) {
        int nearest = -1;
        for (int k = n - 1; k >= 0; --k) {
            if (run.at(k) > shares && (nearest < 0 || run.at(k) < run.at(nearest)))
                nearest = k;
        }
        if (nearest >= 0) {
            run.adjust(nearest, -shares);
            return;
        }
    }
    int64_t left = shares;
    while (left > 0 && run.count() > 0) {
        int largest = run.count() - 1;
        for (int k = run.count() - 2; k >= 0; --k) {
            if (run.at(k) > run.at(largest))
                largest = k;
        }
        const int64_t size = run.at(largest);
        if (size > left) {
            run.adjust(largest, -left);
            return;
        }
        run.removeAt(largest);
        left -= size;
    }
}

// How many orders most likely make up `volume`: the median of the count given the volume. A
// sum of n sizes is either n sizes of their usual spread, taken as log-normal with the mean and
// spread of the log sizes learnt (Fenton-Wilkinson: a log-normal with the sum's mean and
// variance), or, sizes being heavy-tailed, one large order that outweighs the n - 1 others of
// the usual size, its size following the learnt tail (a power law fitted to the largest sizes,
// see estimateTail; a heavy-tailed sum is large mostly through its largest term); the likelier
// of the two. Beforehand a count is as likely as the queues of the book around it say (about
// the typical count, straying from it as much as their counts do; see estimateTypicalCount):
// without that, a volume alone always reads as hundreds of orders of the usual size, although
// one large order among a usual number is far likelier in a market whose queues hold tens.
int64_t TradeAwareEstimator::likeliestCount(int64_t volume) const {
    const double mu = sizes_.logMean();
    const double s2 = std::max(sizes_.logVariance(), 1e-9);
    const double v = static_cast<double>(volume);
    const double lv = std::log(v);
    const double guess = v / std::exp(mu + s2 / 2);
    const double usual = static_cast<double>(std::max(medianOrderShares(), kLot));
    constexpr double kRootTwoPi = 2.5066282746310002;
    // Bounds the work: counts four times volume / mean size and beyond carry no weight.
    const int64_t last = std::clamp<int64_t>(std::llround(4 * guess) + 4, 1, kMaxOrdersPerLevel);
    // Log-weights first: a prior and a likelihood that disagree would both underflow.
    std::array<double, kMaxOrdersPerLevel + 1> weight{};
    double most = -HUGE_VAL;
    for (int64_t k = 1; k <= last; ++k) {
        const double kk = static_cast<double>(k);
        const double sk2 = std::log1p(std::expm1(s2) / kk);
        const double muk = std::log(kk) + mu + s2 / 2 - sk2 / 2;
        const double z = lv - muk;
        // Log-densities in shares of a sum of `v` shares.
        const double spread = -z * z / (2 * sk2) - std::log(v * kRootTwoPi * std::sqrt(sk2));
        const double others = (kk - 1) * usual;
        const double large = v - others;
        const double jump = tail_.exponent > 0 && large >= std::max(others, tail_.from)
                                ? std::log(kk * tail_.share * tail_.exponent / tail_.from) -
                                      (tail_.exponent + 1) * std::log(large / tail_.from)
                                : -HUGE_VAL;
        const double away = countSpread_ > 0 ? (kk - typicalCount_) / countSpread_ : 0.0;
        const double w = std::max(spread, jump) - away * away / 2;
        weight[static_cast<std::size_t>(k)] = w;
        most = std::max(most, w);
    }
    if (!std::isfinite(most))
        return std::clamp<int64_t>(std::llround(guess), 1, kMaxOrdersPerLevel);
    double total = 0;
    for (int64_t k = 1; k <= last; ++k) {
        double& w = weight[static_cast<std::size_t>(k)];
        w = std::exp(w - most);
        total += w;
    }
    double seen = 0;
    for (int64_t k = 1; k <= last; ++k) {
        seen += weight[static_cast<std::size_t>(k)];
        if (seen >= total / 2)
            return k;
    }
    return last;
}

// Orders never seen to join, appended for `volume` shares: the likeliest number of orders for
// it, the first at the median size (the likeliest size of any one order), then orders of the
// sizes the learnt law gives (not copies of one size: cancellations are whole orders of those
// sizes, and take them out one by one), and what is left in one order at the back (heavy
// tails: the rest of a sum is most likely one large order). Until sizes are known, one order.
void TradeAwareEstimator::appendMadeUp(OrderRun& run, int64_t volume) const {
    if (volume <= 0)
        return;
    const int64_t median = medianOrderShares();
    int64_t count = sizesKnown() ? likeliestCount(volume) : 1;
    count = std::clamp<int64_t>(count, 1, std::max(run.capacity() - run.count(), 1));
    if (count == 1 || median >= volume) {
        run.pushBack(volume, true);
        return;
    }
    // The sizes at quantiles of the learnt sizes spread over (0, 1) in a scattered order (the
    // golden-ratio sequence), so that small and larger orders alternate as they would.
    std::array<int64_t, OrderSizes::kBins> below{};
    int64_t seen = 0;
    for (std::size_t b = 0; b < below.size(); ++b) below[b] = seen += sizes_.at(b);
    constexpr double kGolden = 0.6180339887498949;
    double p = 0.5;
    int64_t rest = volume - median;
    run.pushBack(median, true);
    for (int64_t k = 2; k < count && rest > kLot; ++k) {
        p += kGolden;
        p -= std::floor(p);
        const auto at =
            std::lower_bound(below.begin(), below.end(),
                             static_cast<int64_t>(std::ceil(p * static_cast<double>(seen))));
        const int64_t lots = std::max<int64_t>(at - below.begin(), 1);
        // A lot at least for each order still to come; an order the volume has no room for at
        // its quantile takes a lot.
        const int64_t room = rest - (count - k) * kLot;
        if (room < kLot)
            break;
        const int64_t size = lots * kLot <= room ? lots * kLot : kLot;
        run.pushBack(size, true);
        rest -= size;
    }
    run.pushBack(rest, true);
}

// A queue never seen, made up for `volume` shares. At the best price fills take the front, and
// they take a small order at once but stay on a large one for many intervals, so the front of a
// queue that fills have been eating is most often a large order: there the large order the made-up
// queue holds stands at the front rather than at the back.
void TradeAwareEstimator::seedUnknown(OrderRun& run, int64_t volume, bool eatenByFills) {
    run.clear();
    if (!eatenByFills) {
        appendMadeUp(run, volume);
        return;
    }
    rebuilt_.clear();
    appendMadeUp(rebuilt_, volume);
    const int n = rebuilt_.count();
    if (n > 0)
        run.pushBack(rebuilt_.at(n - 1), true);
    for (int k = 0; k + 1 < n; ++k) run.pushBack(rebuilt_.at(k), true);
}

// The front order stood for a whole queue seen before any order size was known: it becomes
// the queue it most likely was, ahead of the orders that joined behind it.
void TradeAwareEstimator::splitFront(Level& level, bool eatenByFills) {
    OrderRun& run = level.orders;
    const int64_t blob = run.count() > 0 ? std::min(level.unsplit, run.at(0)) : 0;
    level.unsplit = 0;
    if (blob <= 0 || !sizesKnown())
        return;
    seedUnknown(split_, blob, eatenByFills);
    run.adjust(0, -blob);
    for (int k = 0; k < run.count(); ++k) split_.pushBack(run.at(k), run.madeUp(k));
    std::swap(run, split_);
}

namespace {

// The queue and what is known of it move from one level to another; `from` is left with the
// buffer `to` had.
template <typename Level>
void MoveQueue(Level& to, Level& from) {
    std::swap(to.orders, from.orders);
    to.unsplit = from.unsplit;
    to.seeded = from.seeded;
    to.hidden = from.hidden;
}

template <typename Levels>
int FindPrice(const Levels& levels, int64_t price) {
    for (std::size_t k = 0; k < levels.size(); ++k) {
        if (levels[k].price == price)
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

void TradeAwareEstimator::updateSide(int side, const QuoteSnapshot& now, int64_t fills) {
    const std::size_t s = static_cast<std::size_t>(side);
    SideLevels& prev = levels_[s];
    SideLevels& next = scratch_[s];
    Remembered& kept = remembered_[s];
    const auto& shown = SideOf(now, side);
    const bool bid = side == 0;
    // Whether price a stands nearer the other side of the book than price b.
    auto better = [bid](int64_t a, int64_t b) { return bid ? a > b : a < b; };
    auto shownNow = [&](int64_t price) {
        return std::any_of(shown.begin(), shown.end(),
                           [price](const SnapshotLevel& l) { return l.price == price; });
    };

    // Fills at each previous price: a level gone from the book took its whole volume, the first
    // one still standing took the rest (the levels behind it were not reached). Fills that went
    // through all five reached the queues beyond them, best first.
    std::array<int64_t, 5> fillAt{};
    int64_t rest = fills;
    int64_t beyond = 0;
    for (std::size_t k = 0; k < 5 && rest > 0; ++k) {
        const Level& level = prev[k];
        if (level.price <= 0)
            break;
        if (shownNow(level.price)) {
            fillAt[k] = std::min(rest, level.volume);
            rest = 0;
            break;
        }
        rest -= std::min(rest, level.volume);
        if (k == 4)
            beyond = rest;
    }

    // How far a quote showed this side: with fewer than five levels all of it; with five, up to
    // its fifth price. A price inside that range and not shown had no orders.
    int shownBefore = 0;
    while (shownBefore < 5 && prev[static_cast<std::size_t>(shownBefore)].price > 0) ++shownBefore;
    const int64_t edgeBefore =
        shownBefore > 0 ? prev[static_cast<std::size_t>(shownBefore - 1)].price : 0;
    auto shownEmptyBefore = [&](int64_t price) {
        return shownBefore < 5 || better(price, edgeBefore);
    };

    moved_[s].fill(false);
    for (std::size_t i = 0; i < 5; ++i) {
        Level& level = next[i];
        level.price = shown[i].price;
        level.volume = shown[i].volume;
        if (level.price <= 0) {
            level.unsplit = 0;
            level.seeded = false;
            level.orders.clear();
            continue;
        }
        const int k = started_ ? FindPrice(prev, level.price) : -1;
        const int r = started_ && k < 0 ? FindPrice(kept, level.price) : -1;
        if (k >= 0) {
            Level& before = prev[static_cast<std::size_t>(k)];
            moved_[s][static_cast<std::size_t>(k)] = true;
            MoveQueue(level, before);
            // A level of one or two orders whose volume stayed as it was saw no change: fills
            // there would need a join of exactly their size within the same interval, two
            // changes where the quotes show none (the trades went elsewhere: to a price between
            // the shown ones, or to the other side).
            const int64_t fill = level.orders.count() <= 2 && level.volume == before.volume
                                     ? 0
                                     : fillAt[static_cast<std::size_t>(k)];
            // The order of fills and cancellations within the interval is unknown: when what
            // left beyond the fills is exactly an order the fills would have reached, it was
            // cancelled before they came.
            const int64_t cancelled = before.volume - level.volume - fill;
            bool explained = false;
            if (fill > 0 && cancelled > 0) {
                int64_t ahead = 0;
                for (int j = 0; j < level.orders.count() && ahead < fill; ++j) {
                    if (level.orders.at(j) == cancelled) {
                        if (j == 0)
                            level.unsplit = 0;
                        level.orders.removeAt(j);
                        learn(cancelled);
                        explained = true;
                        break;
                    }
                    ahead += level.orders.at(j);
                }
            }
            const int64_t taken = level.orders.takeFront(fill);
            level.unsplit = std::max<int64_t>(level.unsplit - taken, 0);
            ++watched_[s][i];
            const int64_t other = explained ? 0 : level.volume - before.volume + taken;
            if (other > 0) {
                grow(level, side, i, other);
            } else if (other < 0) {
                cancel(level, -other);
            }
        } else if (r >= 0) {
            // A queue that slid beyond the fifth level comes back: the same queue, and what
            // changed meanwhile joined or left as whole orders.
            Level& back = kept[static_cast<std::size_t>(r)];
            MoveQueue(level, back);
            const int64_t taken = level.orders.takeFront(beyond);
            beyond -= taken;
            level.unsplit = std::max<int64_t>(level.unsplit - taken, 0);
            const int64_t other = level.volume - back.volume + taken;
            back.price = 0;
            back.orders.clear();
            if (other > 0) {
                if (typicalCount_ <= 0)
                    estimateTypicalCount(now);
                appendMadeUp(level.orders, other);
            } else if (other < 0) {
                cancel(level, -other);
            }
        } else if (started_ && shownEmptyBefore(level.price)) {
            // Nothing stood here a quote ago: all of it joined since.
            level.unsplit = 0;
            level.seeded = false;
            level.hidden = 0;
            level.orders.clear();
            join(level.orders, level.volume, true);
        } else {
            if (typicalCount_ <= 0)
                estimateTypicalCount(now);
            seedUnknown(level.orders, level.volume, i == 0);
            level.unsplit = sizesKnown() ? 0 : level.volume;
            level.seeded = true;
            level.hidden = 0;
        }
        // The queue holds exactly the level's volume, whatever misjudgement came before.
        const int64_t gap = level.volume - level.orders.total();
        if (gap > 0) {
            level.orders.pushBack(gap, true);
        } else if (gap < 0) {
            cancel(level, -gap);
        }
    }
    rememberLeaving(side, now);

    std::swap(prev, next);
    if (sizesKnown()) {
        if (typicalCount_ <= 0)
            estimateTypicalCount(now);
        for (std::size_t k = 0; k < prev.size(); ++k) {
            if (prev[k].unsplit > 0)
                splitFront(prev[k], k == 0);
        }
    }
}

// The previous quote's levels that slid beyond the fifth shown price keep their queues: no fill
// reaches them while better prices stand. A remembered price that is now inside the shown range
// and not shown holds nothing any more.
void TradeAwareEstimator::rememberLeaving(int side, const QuoteSnapshot& now) {
    const std::size_t s = static_cast<std::size_t>(side);
    SideLevels& prev = levels_[s];
    Remembered& kept = remembered_[s];
    const auto& shown = SideOf(now, side);
    const bool bid = side == 0;
    auto better = [bid](int64_t a, int64_t b) { return bid ? a > b : a < b; };
    const bool full = shown[QuoteSnapshot::kLevels - 1].price > 0;
    const int64_t edge = shown[QuoteSnapshot::kLevels - 1].price;
    for (Level& level : kept) {
        if (level.price > 0 && (!full || better(level.price, edge))) {
            level.price = 0;
            level.orders.clear();
        }
    }
    if (!started_ || !full)
        return;
    for (std::size_t k = 0; k < prev.size(); ++k) {
        Level& leaving = prev[k];
        if (moved_[s][k] || leaving.price <= 0 || !better(edge, leaving.price))
            continue;
        // A free place, else the one farthest from the book if this one is nearer.
        int slot = -1;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (kept[j].price <= 0) {
                slot = static_cast<int>(j);
                break;
            }
            if (better(leaving.price, kept[j].price) &&
                (slot < 0 || better(kept[static_cast<std::size_t>(slot)].price, kept[j].price))) {
                slot = static_cast<int>(j);
            }
        }
        if (slot < 0)
            continue;
        Level& place = kept[static_cast<std::size_t>(slot)];
        MoveQueue(place, leaving);
        place.price = leaving.price;
        place.volume = leaving.volume;
        leaving.price = 0;
        leaving.orders.clear();
    }
}

// How many orders a queue of this book holds, before its own volume is read. The orders at
// neighbouring prices come from the same flow and rest about as long, so their counts are
// alike, while their volumes differ by the few large orders among them: the median over the
// shown levels of their counts (a queue seen whole gives its own, another the count its volume
// holds at the usual spread of sizes), and how far the counts stray from it (the median
// absolute deviation, at least the square root of the count: orders that come and go
// independently leave a Poisson count).
void TradeAwareEstimator::estimateTypicalCount(const QuoteSnapshot& now) {
    typicalCount_ = 0;
    countSpread_ = 0;
    if (!sizesKnown())
        return;
    tail_ = sizes_.tail();
    const double meanSize = std::exp(sizes_.logMean() + sizes_.logVariance() / 2);
    std::array<double, 2 * QuoteSnapshot::kLevels> counts{};
    std::size_t m = 0;
    for (int side = 0; side < 2; ++side) {
        const SideLevels& held = levels_[static_cast<std::size_t>(side)];
        for (const SnapshotLevel& shown : SideOf(now, side)) {
            if (shown.price <= 0 || shown.volume <= 0)
                continue;
            const int k = started_ ? FindPrice(held, shown.price) : -1;
            const Level* level = k >= 0 ? &held[static_cast<std::size_t>(k)] : nullptr;
            counts[m++] = level && !level->seeded ? static_cast<double>(level->orders.count())
                                                  : static_cast<double>(shown.volume) / meanSize;
        }
    }
    if (m == 0)
        return;
    auto median = [](double* first, std::size_t size) {
        std::sort(first, first + size);
        return size % 2 ? first[size / 2] : (first[size / 2 - 1] + first[size / 2]) / 2;
    };
    typicalCount_ = std::max(median(counts.data(), m), 1.0);
    for (std::size_t k = 0; k < m; ++k) counts[k] = std::fabs(counts[k] - typicalCount_);
    // 1.4826 turns a median absolute deviation into a standard deviation.
    countSpread_ = std::max(1.4826 * median(counts.data(), m), std::sqrt(typicalCount_));
}

void TradeAwareEstimator::update(const QuoteSnapshot& now) {
    const bool otherStock = started_ && now.name != last_.name;
    if (started_ && !otherStock && now.sameQuote(last_)) {
        // The service published nothing new since the last poll: no interval of the market.
        lastFills_ = {};
        return;
    }
    const bool afresh = !started_ || otherStock || now.date != last_.date ||
                        now.volume < last_.volume ||
                        TradingDay::PassesReopening(last_.seconds, now.seconds);
    int64_t buys = 0, sells = 0;
    if (afresh) {
        restart(otherStock);
        ++restarts_;
    } else {
        // The fills leave the front of the best levels of their side; what a call auction
        // matched rebuilt the book unseen and is no fill of a queue we hold.
        const TradeSplit split = SplitTrades(last_, now);
        buys = split.buyShares;
        sells = split.sellShares;
    }
    estimateTypicalCount(now);
    updateSide(0, now, sells);
    updateSide(1, now, buys);
    lastFills_ = {sells, buys};
    started_ = true;
    last_ = now;
}

}  // namespace duvanto
