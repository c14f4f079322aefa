#pragma once

// 我的委托: the user's own orders and each one's place in its price's queue, estimated from
// the quotes alone. The exchange queues by price, then time:
//   - an order joins the back of its price's queue when it is placed;
//   - fills take the front first, so the shares ahead of it fall with each fill before any of
//     its own shares fill;
//   - what else leaves the price is whole orders (no partial cancellation), from ahead of it or
//     from behind it. The orders behind it are those seen joining since (their sizes are
//     known); a decrease is set against them and against the orders ahead by how likely each is
//     to be an order of exactly that size, learnt from the sizes of the orders seen joining the
//     book, or to have left together with an order ahead of the rest (as likely as two orders
//     leaving within one interval, learnt from how much of the book leaves between two quotes);
//     an order that joined lately counts as much likelier to leave than an old one as the book
//     has shown such orders to be (LeaveByAge), the orders ahead being the old ones;
//   - a price that leaves the five shown levels keeps its estimate until it returns, and then
//     reads the net change as joins or cancellations;
//   - the closing call auction matches everything at one price at 15:00: an order priced better
//     than the close fills whole, one priced worse not at all, and one at the close fills as far
//     as the match reached into its price's queue from the front (what is left there after the
//     match is the queue's back);
//   - an order ends when it has filled, when the user cancels it, or with its trading day.
// The expected time to the front is the shares ahead over the rate at which its price's queue
// has been filled lately (none while nothing fills there).
//
// An order is either real (its shares show in the quoted volume) or a hypothetical one (what a
// trader would see had it been placed then; its shares are in no quote).
//
// Fed the snapshot of each completed refresh, of the stock its orders are for. Plain standard
// C++; allocation-free per refresh once warm (placing an order may allocate); never raises.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/LeaveByAge.h"
#include "core/OrderSizes.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeSplit.h"

namespace duvanto {

enum class OrderState : int {
    Resting = 0,  // in its queue
    Filled,       // wholly filled
    Cancelled,    // cancelled by the user
    Expired,      // its trading day ended
};

// One order and its estimate: plain data, so that a caller can keep it (say, across a restart
// of the program on the same day) and restore it.
struct MyOrder {
    int id = 0;
    BookSide side = BookSide::Bid;
    int64_t price = 0;    // thousandths of a yuan
    int64_t shares = 0;   // the order's size
    bool counted = true;  // its shares show in the quoted volume (false: a hypothetical order)
    std::string symbol;   // the stock (its symbol, else its name) and day it was placed for
    std::string date;
    int placedSeconds = -1;  // quote time it was placed after; -1 unknown
    // The quote time of the refresh that filled it or ended its day; -1 while it rests (or
    // when that quote had no time of day).
    int endedSeconds = -1;

    OrderState state = OrderState::Resting;
    // Shares estimated ahead of it, while `aheadKnown`: false while its price has not been
    // shown since it was placed beyond the five shown levels.
    double ahead = 0;
    bool aheadKnown = false;
    int64_t filled = 0;
    // The level's volume when its price was last shown; -1 for never.
    int64_t lastVolume = -1;
    // A real order's own shares are still to appear in the level's growth.
    bool ownJoinPending = false;
    // Fills at its price lately, decayed over a few minutes of trading, and the trading time
    // they were counted over (seconds, decayed alike).
    double recentFills = 0;
    double recentSeconds = 0;

    int64_t remaining() const noexcept { return shares - filled; }
    // Whole shares ahead; 0 once it is at the front or done.
    int64_t aheadShares() const noexcept;
    // Shares per second of trading at which its price's queue has lately been filled; 0 while
    // nothing has filled there.
    double fillRate() const noexcept;
    // Seconds of trading until the shares ahead have filled at that rate: nullopt while the
    // price has not traded lately (shown as "—") or the place is unknown; 0 at the front.
    std::optional<double> secondsToFront() const noexcept;
};

class MyOrders final {
public:
    static constexpr int kCapacity = 16;
    // Orders seen joining behind one order of ours, newest kept when there are more.
    static constexpr int kBehindKnown = 64;

    struct Placement {
        BookSide side = BookSide::Bid;
        int64_t price = 0;   // thousandths of a yuan
        int64_t shares = 0;  // whole shares, more than 0
        bool counted = true;
    };

    // An order placed now, after the last snapshot fed (or, before any, against the first one
    // to come): it joins the back of its price's queue; a price at or through the other side's
    // best trades at once as far as the shown levels reach and queues the rest at the front.
    // Nullopt when all slots hold resting orders or the placement is malformed.
    std::optional<int> place(const Placement& placement);
    // Cancelled by the user: it ends and keeps its last estimate. False for an unknown id or an
    // order already done.
    bool cancel(int id) noexcept;
    // Restores an order kept by the caller (same id space), false when no slot is free.
    bool restore(const MyOrder& order);
    // Takes over order `id` of `from`, with its estimate and what it knows of the orders behind
    // it, under a new id of this set: an order run elsewhere through the same quotes (caught up
    // over a recording of the day) goes on from there with the quotes this set is fed. `from`
    // must have been fed up to the quote this set was last fed. Nullopt for an unknown id or
    // when no slot is free.
    std::optional<int> adopt(const MyOrders& from, int id);
    // Forgets every order and everything learnt.
    void clear() noexcept;

    void update(const QuoteSnapshot& now);

    int count() const noexcept { return count_; }
    const MyOrder& at(int k) const noexcept { return slots_[static_cast<std::size_t>(k)].order; }
    const MyOrder* find(int id) const noexcept;

    // What was learnt: the sizes of the orders seen joining, in shares.
    int64_t sizeSamples() const noexcept { return sizes_.samples(); }
    double meanOrderShares() const noexcept { return sizes_.meanShares(); }

private:
    struct Slot {
        MyOrder order;
        // The orders seen joining behind it, oldest first: their sizes and the interval each
        // joined in (LeaveByAge's count).
        struct Joined {
            int64_t shares = 0;
            int64_t interval = 0;
        };
        std::array<Joined, kBehindKnown> behind{};
        int behindCount = 0;
        void removeBehind(int k) noexcept;
        // Placed before any quote was fed: it joins the first one.
        bool awaitingQuote = false;
    };

    Slot* freeSlot() noexcept;
    void start(Slot& slot, const QuoteSnapshot& quote) const;
    void step(Slot& slot, const QuoteSnapshot& before, const QuoteSnapshot& now,
              const TradeSplit& split, double seconds);
    void depart(Slot& slot, int64_t shares, int64_t behindTotal) const;
    static void closingMatch(Slot& slot, const QuoteSnapshot& before, const QuoteSnapshot& now);
    struct Departures {
        double departed = 0;  // shares that left the shown levels other than by fills
        double shown = 0;     // the volume those levels showed before
    };
    Departures learn(const QuoteSnapshot& before, const QuoteSnapshot& now,
                     const TradeSplit& split);

    std::array<Slot, kCapacity> slots_{};
    int count_ = 0;
    int nextId_ = 1;
    QuoteSnapshot last_;
    bool haveLast_ = false;

    // Sizes of the orders seen joining any shown level.
    OrderSizes sizes_;
    // Shares that left the shown levels other than by fills, and the volume those levels showed
    // before, over every interval read: how likely an order is to leave between two quotes.
    double departedShares_ = 0;
    double shownShares_ = 0;
    // How much likelier an order that joined lately is to leave than an old one.
    LeaveByAge leaving_;
};

}  // namespace duvanto
