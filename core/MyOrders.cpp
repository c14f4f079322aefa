#include "core/MyOrders.h"

#include <algorithm>
#include <cmath>

#include "core/LevelChanges.h"
#include "core/OuterInnerVolume.h"
#include "core/TradingDay.h"

namespace duvanto {
namespace {

using Levels = std::array<SnapshotLevel, QuoteSnapshot::kLevels>;

// "Lately" for the rate at which a price's queue fills: fills weigh less with the trading time
// since, by e^(-t / this). A few minutes: long enough to span the gaps between a stock's trades,
// short enough to follow the day's pace.
constexpr double kRateSeconds = 300;

// The stock a quote is of: its symbol, else (a refresh that named none) its name.
std::string_view StockKey(const QuoteSnapshot& q) {
    return q.symbol.empty() ? std::string_view(q.name) : std::string_view(q.symbol);
}

const Levels& SideOf(const QuoteSnapshot& q, BookSide side) {
    return side == BookSide::Bid ? q.bid : q.ask;
}

int IndexOf(const Levels& levels, int64_t price) {
    for (int k = 0; k < QuoteSnapshot::kLevels; ++k) {
        if (levels[static_cast<std::size_t>(k)].price == price)
            return k;
    }
    return -1;
}

// Whether a price absent from the quote held nothing: a side shown with fewer than five levels
// is shown whole, one with five up to its fifth price.
bool ShownEmpty(const Levels& levels, BookSide side, int64_t price) {
    const SnapshotLevel& fifth = levels[QuoteSnapshot::kLevels - 1];
    if (fifth.price <= 0)
        return true;
    return side == BookSide::Bid ? price > fifth.price : price < fifth.price;
}

// The shares filled at level `k` of `was` between two quotes, `j` being its place in `is`. The
// split of the interval's trades walks the earlier book by the turnover, so it reaches a level
// by the amount that traded, not by what the level itself shows; a level whose volume stayed
// exactly as it was would need a join of exactly the fills' size within the same interval,
// while the trades went to a price between the shown ones or to the other side. Such a level
// saw no fills (the trade-aware estimate reads it so as well).
int64_t FillsReaching(const TradeSplit& split, BookSide side, int k, const Levels& was,
                      const Levels& is, int j) {
    const int64_t fills = split.fillsAt(side, k);
    if (fills > 0 &&
        is[static_cast<std::size_t>(j)].volume == was[static_cast<std::size_t>(k)].volume)
        return 0;
    return fills;
}

// Seconds of trading from one quote time of the same day to a later one; 0 when either is
// unknown.
double TradingSeconds(int before, int after) {
    return static_cast<double>(TradingDay::TradingSecondsBetween(before, after));
}

}  // namespace

// ---- MyOrder --------------------------------------------------------------------------------

int64_t MyOrder::aheadShares() const noexcept {
    if (state != OrderState::Resting || !aheadKnown)
        return 0;
    return std::max<int64_t>(std::llround(ahead), 0);
}

double MyOrder::fillRate() const noexcept {
    return recentSeconds > 0 && recentFills >= 1 ? recentFills / recentSeconds : 0.0;
}

std::optional<double> MyOrder::secondsToFront() const noexcept {
    if (state != OrderState::Resting || !aheadKnown)
        return std::nullopt;
    if (aheadShares() == 0)
        return 0.0;
    const double rate = fillRate();
    if (!(rate > 0))
        return std::nullopt;
    return ahead / rate;
}

// ---- MyOrders -------------------------------------------------------------------------------

void MyOrders::Slot::removeBehind(int k) noexcept {
    for (int m = k; m + 1 < behindCount; ++m)
        behind[static_cast<std::size_t>(m)] = behind[static_cast<std::size_t>(m + 1)];
    --behindCount;
}

MyOrders::Slot* MyOrders::freeSlot() noexcept {
    if (count_ < kCapacity)
        return &slots_[static_cast<std::size_t>(count_++)];
    // Reuse the slot of an order that is done.
    for (Slot& slot : slots_) {
        if (slot.order.state != OrderState::Resting)
            return &slot;
    }
    return nullptr;
}

std::optional<int> MyOrders::place(const Placement& p) {
    if (p.price <= 0 || p.shares <= 0)
        return std::nullopt;
    Slot* slot = freeSlot();
    if (!slot)
        return std::nullopt;
    *slot = Slot{};
    MyOrder& o = slot->order;
    o.id = nextId_++;
    o.side = p.side;
    o.price = p.price;
    o.shares = p.shares;
    o.counted = p.counted;
    if (haveLast_) {
        start(*slot, last_);
    } else {
        slot->awaitingQuote = true;
    }
    return o.id;
}

// The order joins its price's queue as `quote` shows it.
void MyOrders::start(Slot& slot, const QuoteSnapshot& quote) const {
    MyOrder& o = slot.order;
    o.symbol = StockKey(quote);
    o.date = quote.date;
    o.placedSeconds = quote.seconds;
    o.ownJoinPending = o.counted;
    const BookSide other = o.side == BookSide::Bid ? BookSide::Ask : BookSide::Bid;
    const Levels& opposite = SideOf(quote, other);
    const auto crosses = [&](int64_t price) {
        return price > 0 && (o.side == BookSide::Bid ? o.price >= price : o.price <= price);
    };
    if (crosses(opposite[0].price)) {
        // Marketable: it takes the other side's shown levels its price reaches, and the rest
        // opens a queue of its own at the front.
        for (const SnapshotLevel& level : opposite) {
            if (!crosses(level.price))
                break;
            o.filled += std::min(level.volume, o.remaining());
        }
        o.ahead = 0;
        o.aheadKnown = true;
        o.lastVolume = 0;
        if (o.remaining() == 0) {
            o.state = OrderState::Filled;
            o.ownJoinPending = false;
        }
        return;
    }
    const Levels& own = SideOf(quote, o.side);
    const int k = IndexOf(own, o.price);
    if (k >= 0) {
        o.ahead = static_cast<double>(own[static_cast<std::size_t>(k)].volume);
        o.aheadKnown = true;
        o.lastVolume = own[static_cast<std::size_t>(k)].volume;
    } else if (ShownEmpty(own, o.side, o.price)) {
        o.ahead = 0;
        o.aheadKnown = true;
        o.lastVolume = 0;
    } else {
        o.aheadKnown = false;  // beyond the fifth level: learnt when it shows
        o.lastVolume = -1;
    }
}

bool MyOrders::cancel(int id) noexcept {
    for (Slot& slot : slots_) {
        if (slot.order.id == id && slot.order.state == OrderState::Resting) {
            slot.order.state = OrderState::Cancelled;
            return true;
        }
    }
    return false;
}

bool MyOrders::restore(const MyOrder& order) {
    Slot* slot = freeSlot();
    if (!slot)
        return false;
    *slot = Slot{};
    slot->order = order;
    nextId_ = std::max(nextId_, order.id + 1);
    return true;
}

std::optional<int> MyOrders::adopt(const MyOrders& from, int id) {
    const Slot* source = nullptr;
    for (int k = 0; k < from.count_; ++k) {
        if (from.at(k).id == id)
            source = &from.slots_[static_cast<std::size_t>(k)];
    }
    if (!source)
        return std::nullopt;
    Slot* slot = freeSlot();
    if (!slot)
        return std::nullopt;
    *slot = *source;
    slot->order.id = nextId_++;
    // The orders behind it joined at intervals of `from`'s count; both sets stand at the same
    // quote, so the count moves by the difference.
    const int64_t shift = leaving_.interval() - from.leaving_.interval();
    for (int k = 0; k < slot->behindCount; ++k)
        slot->behind[static_cast<std::size_t>(k)].interval += shift;
    return slot->order.id;
}

void MyOrders::clear() noexcept {
    for (Slot& slot : slots_) slot = Slot{};
    count_ = 0;
    haveLast_ = false;
    sizes_.clear();
    departedShares_ = 0;
    shownShares_ = 0;
    leaving_.clear();
}

const MyOrder* MyOrders::find(int id) const noexcept {
    for (int k = 0; k < count_; ++k) {
        if (at(k).id == id)
            return &at(k);
    }
    return nullptr;
}

// A level that grew beyond its fills between two quotes: an order (or more, seen as one) joined.
// One that shrank beyond them lost orders: what left and the volume it showed are returned, to
// be counted once the interval has been read, so that a decrease is weighed by the intervals
// before it and not by itself.
MyOrders::Departures MyOrders::learn(const QuoteSnapshot& before, const QuoteSnapshot& now,
                                     const TradeSplit& split) {
    Departures seen;
    ForEachLevelChange(before, now, split, [&](const LevelChange& change) {
        seen.shown += static_cast<double>(change.volumeBefore);
        if (change.grew < 0)
            seen.departed += static_cast<double>(-change.grew);
        else if (change.grew > 0)
            sizes_.learn(change.grew);
    });
    return seen;
}

// Whole orders of `shares` in all left the level, from ahead of the order or from behind it.
// Each explanation is weighed by how likely it is:
// - one order ahead of exactly that size: the volume ahead counts as orders of the usual size;
// - one order behind: each order seen joining at that size counts whole, an order seen joining
//   larger may have been several (one of them this size), and the volume behind not seen
//   joining counts as orders of the usual size;
// - one order seen joining behind and, in the same interval, one order ahead of the rest of the
//   decrease, by the chance that a second order left within one interval (the share of the shown
//   volume that has left between two quotes, as learnt).
// The usual size is the median: sizes are heavy-tailed, and a mean that a few large orders
// inflate would count too few orders in a volume. The sizes were learnt from what grew in one
// interval, several orders at a time among them, so a size read from them already stands for
// one order or several; an order seen joining behind, though, is one known size, and a decrease
// that took it with an order ahead matches no single size it knows. Two orders seen joining
// behind are not paired up: among many orders some pair adds up to almost any decrease, and on a
// deep queue those coincidences outweigh the evidence. An order seen joining at that size goes
// from the list once it is the likelier of all.
void MyOrders::depart(Slot& slot, int64_t shares, int64_t behindTotal) const {
    MyOrder& o = slot.order;
    const double d = static_cast<double>(shares);
    const double usual = sizes_.samples() > 0 ? static_cast<double>(sizes_.medianShares()) : d;
    const double likelihood = sizes_.likelihood(shares);
    const double ordersAhead = std::max(o.ahead, 0.0) / usual;
    const double leaves = shownShares_ > 0 ? std::min(departedShares_ / shownShares_, 0.5) : 0.0;
    const double second = leaves / (1 - leaves);
    int64_t known = 0;
    double exact = 0;
    double larger = 0;
    // One order seen joining behind with one order ahead: their weight, and the shares that
    // came from ahead, weighted alike.
    double withAhead = 0;
    double aheadOfMixed = 0;
    int newestExact = -1;
    for (int k = 0; k < slot.behindCount; ++k) {
        const Slot::Joined& joined = slot.behind[static_cast<std::size_t>(k)];
        const int64_t g = joined.shares;
        known += g;
        const double young = leaving_.ratio(leaving_.interval() - joined.interval);
        if (g == shares) {
            exact += young;
            newestExact = k;
        } else if (g > shares) {
            larger += young * std::max(0.0, static_cast<double>(g) / usual - 1.0);
        } else {
            const double w = young * second * ordersAhead * sizes_.likelihood(shares - g);
            withAhead += w;
            aheadOfMixed += w * static_cast<double>(shares - g);
        }
    }
    const double unseen = static_cast<double>(std::max<int64_t>(behindTotal - known, 0)) / usual;
    const double wAhead = ordersAhead * likelihood;
    const double wBehind = exact + (unseen + larger) * likelihood;
    const double total = wAhead + wBehind + withAhead;
    // When an order seen joining behind at exactly its size is the likelier of all, that order
    // left, and nothing of it came from ahead; otherwise each explanation gives up its likely
    // share.
    const bool leftBehind = newestExact >= 0 && exact / total > 0.5;
    double fromAhead =
        leftBehind || !(total > 0) ? 0.0 : (d * wAhead + aheadOfMixed) / total;
    // What the volume behind cannot hold came from ahead; no more than stood ahead did.
    fromAhead = std::clamp(fromAhead, std::max(0.0, d - static_cast<double>(behindTotal)),
                           std::max(0.0, o.ahead));
    o.ahead -= fromAhead;
    if (leftBehind)
        slot.removeBehind(newestExact);
}

void MyOrders::step(Slot& slot, const QuoteSnapshot& before, const QuoteSnapshot& now,
                    const TradeSplit& split, double seconds) {
    MyOrder& o = slot.order;
    const Levels& was = SideOf(before, o.side);
    const Levels& is = SideOf(now, o.side);
    const int kBefore = IndexOf(was, o.price);
    const int kNow = IndexOf(is, o.price);
    const int64_t fills = kBefore >= 0 && kNow >= 0 && !o.ownJoinPending
                              ? FillsReaching(split, o.side, kBefore, was, is, kNow)
                              : (kBefore >= 0 ? split.fillsAt(o.side, kBefore) : 0);

    const double decay = std::exp(-seconds / kRateSeconds);
    o.recentFills = o.recentFills * decay + static_cast<double>(fills);
    o.recentSeconds = o.recentSeconds * decay + seconds;

    // Fills: first what stands ahead, then the order itself, then the oldest behind it.
    int64_t rest = fills;
    if (o.aheadKnown) {
        const double fromAhead = std::min(static_cast<double>(rest), std::max(o.ahead, 0.0));
        o.ahead -= fromAhead;
        rest = std::max<int64_t>(0, std::llround(static_cast<double>(rest) - fromAhead));
    }
    const int64_t own = o.ahead <= 0.5 ? std::min(rest, o.remaining()) : 0;
    o.filled += own;
    rest -= own;
    while (rest > 0 && slot.behindCount > 0) {
        int64_t& front = slot.behind[0].shares;
        const int64_t part = std::min(rest, front);
        front -= part;
        rest -= part;
        if (front == 0)
            slot.removeBehind(0);
    }
    if (o.remaining() <= 0) {
        o.state = OrderState::Filled;
        o.ahead = 0;
        return;
    }

    if (kNow < 0) {
        if (ShownEmpty(is, o.side, o.price)) {
            // Its price holds nothing: every order there has gone, a real one of ours filled.
            o.ahead = 0;
            o.aheadKnown = true;
            o.lastVolume = 0;
            slot.behindCount = 0;
            if (o.counted && !o.ownJoinPending) {
                o.filled = o.shares;
                o.state = OrderState::Filled;
            }
        }
        return;  // else beyond the fifth level: the estimate waits for the price to return
    }

    const int64_t volume = is[static_cast<std::size_t>(kNow)].volume;
    const int64_t mine = o.counted ? o.remaining() : 0;
    if (!o.aheadKnown) {
        // First seen since it was placed beyond the shown levels: all the rest stands ahead.
        o.ahead = static_cast<double>(std::max<int64_t>(volume - mine, 0));
        o.aheadKnown = true;
        o.ownJoinPending = false;
        o.lastVolume = volume;
        slot.behindCount = 0;
        return;
    }
    const int64_t base = kBefore >= 0 ? was[static_cast<std::size_t>(kBefore)].volume
                                      : (o.lastVolume >= 0 ? o.lastVolume : volume);
    int64_t net = volume - base + fills;
    const int64_t mineBefore = o.counted && !o.ownJoinPending ? mine + own : 0;
    if (o.ownJoinPending) {
        net -= o.remaining() + own;  // the order's own shares joined in this interval
        o.ownJoinPending = false;
    }
    const int64_t behindBefore =
        std::max<int64_t>(base - fills - std::llround(o.ahead) - mineBefore, 0);
    if (net > 0) {
        if (slot.behindCount == kBehindKnown)
            slot.removeBehind(0);
        slot.behind[static_cast<std::size_t>(slot.behindCount++)] = {net, leaving_.interval()};
    } else if (net < 0) {
        depart(slot, -net, behindBefore);
    }
    // The queue holds exactly the level's volume: ahead, the order, behind.
    o.ahead = std::clamp(o.ahead, 0.0, static_cast<double>(std::max<int64_t>(volume - mine, 0)));
    int64_t behind = std::max<int64_t>(volume - mine - std::llround(o.ahead), 0);
    int64_t known = 0;
    for (int k = 0; k < slot.behindCount; ++k)
        known += slot.behind[static_cast<std::size_t>(k)].shares;
    while (known > behind && slot.behindCount > 0) {
        known -= slot.behind[static_cast<std::size_t>(slot.behindCount - 1)].shares;
        --slot.behindCount;
    }
    o.lastVolume = volume;
}

// The closing call auction's one match, seen as the interval from the last quote before 15:00
// to the first after: every order priced better than the match price (the close) filled, none
// priced worse; at the close itself the queue filled from the front, so the match took the
// level's volume before it less what still stands there after it, and the order's share of that
// is what reached past the shares ahead of it. The auction's joins and cancellations before the
// match were read from the quotes of 14:57-15:00 like any others.
void MyOrders::closingMatch(Slot& slot, const QuoteSnapshot& before, const QuoteSnapshot& now) {
    MyOrder& o = slot.order;
    const int64_t close = now.last;
    if (close <= 0)
        return;
    const bool better = o.side == BookSide::Bid ? o.price > close : o.price < close;
    int64_t own = 0;
    if (better) {
        own = o.remaining();
    } else if (o.price == close && o.aheadKnown) {
        const Levels& was = SideOf(before, o.side);
        const Levels& is = SideOf(now, o.side);
        const int kBefore = IndexOf(was, o.price);
        const int64_t queue =
            kBefore >= 0 ? was[static_cast<std::size_t>(kBefore)].volume : o.lastVolume;
        const int kNow = IndexOf(is, o.price);
        std::optional<int64_t> left;
        if (kNow >= 0)
            left = is[static_cast<std::size_t>(kNow)].volume;
        else if (ShownEmpty(is, o.side, o.price))
            left = 0;
        if (queue >= 0 && left) {
            const double matched = static_cast<double>(std::max<int64_t>(queue - *left, 0));
            own = std::clamp<int64_t>(std::llround(matched - std::max(o.ahead, 0.0)), 0,
                                      o.remaining());
        }
    }
    o.filled += own;
    o.ahead = 0;
    slot.behindCount = 0;
    if (o.remaining() <= 0)
        o.state = OrderState::Filled;
}

void MyOrders::update(const QuoteSnapshot& now) {
    if (haveLast_ && now.sameQuote(last_) && now.symbol == last_.symbol)
        return;
    const std::string_view stock = StockKey(now);
    const bool interval = haveLast_ && !StartsAfresh(last_, now);
    TradeSplit split;
    Departures departures;
    if (interval) {
        split = SplitTrades(last_, now);
        departures = learn(last_, now, split);
        leaving_.learn(last_, now, split);
    } else if (haveLast_) {
        leaving_.restart();
    }
    const double seconds = interval ? TradingSeconds(last_.seconds, now.seconds) : 0.0;
    const bool closing = interval && split.auctionShares > 0 && last_.seconds >= 0 &&
                         last_.seconds < TradingDay::kClose && now.seconds >= TradingDay::kClose;
    for (int k = 0; k < count_; ++k) {
        Slot& slot = slots_[static_cast<std::size_t>(k)];
        MyOrder& o = slot.order;
        if (slot.awaitingQuote) {
            // Placed before any quote: it joins this one.
            slot.awaitingQuote = false;
            start(slot, now);
            continue;
        }
        if (o.state != OrderState::Resting || o.symbol != stock)
            continue;
        if (o.date != now.date) {
            o.state = OrderState::Expired;  // a day's orders end with it
            continue;
        }
        if (closing) {
            closingMatch(slot, last_, now);
        } else if (interval) {
            step(slot, last_, now, split, seconds);
        } else {
            // No interval to read (another stock in between, a restart of the program): the
            // level's net change since it was last seen, as for a price that returns.
            static const QuoteSnapshot kNone{};
            step(slot, kNone, now, TradeSplit{}, 0.0);
        }
        if (o.state == OrderState::Resting && now.seconds >= TradingDay::kClose)
            o.state = OrderState::Expired;
        if (o.state != OrderState::Resting)
            o.endedSeconds = now.seconds;  // the quote that filled or ended it
    }
    departedShares_ += departures.departed;
    shownShares_ += departures.shown;
    last_ = now;
    haveLast_ = true;
}

}  // namespace duvanto
