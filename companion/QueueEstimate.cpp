#include "companion/QueueEstimate.h"

#include <algorithm>

#include "core/Value.h"

namespace duvanto::review {
namespace {

// Queue entries are numbers and texts as the estimator stored them; a queue position it never
// wrote, or a null, reads as nothing rather than failing.
double SharesOf(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Int16:
        case Value::Kind::Int32:
        case Value::Kind::Single:
            return ValueToDouble(value);
        default:
            return 0;
    }
}

std::string TextOf(const Value& value) {
    return value.kind() == Value::Kind::Text ? ValueToText(value) : std::string();
}

// Each level's price, volume and the panel's count; the panel's orders too when `withOrders`
// (the trade-aware view shows its own).
void FillSide(const SideQueues& side, const LevelArray& price, const LevelArray& volume,
              bool withOrders, std::array<QueueLevel, 5>& levels) {
    for (int level = 1; level <= 5; ++level) {
        QueueLevel& out = levels[static_cast<std::size_t>(level - 1)];
        out = QueueLevel{};
        out.price = price[static_cast<std::size_t>(level)];
        out.volume = volume[static_cast<std::size_t>(level)];
        const int slot = TrackingSlot(side, price[static_cast<std::size_t>(level)]);
        if (slot == 0)
            continue;
        const FIFOStack* sizes = side.Queues[static_cast<std::size_t>(slot)].get();
        const FIFOStack* times = side.Queues[static_cast<std::size_t>(slot + 5)].get();
        if (!sizes || !times)
            continue;
        out.panelEstimated = true;
        const int count = sizes->Count();
        out.panelCount = count;
        if (!withOrders)
            continue;
        out.estimated = true;
        out.orderCount = count;
        out.orders.reserve(static_cast<std::size_t>(count));
        for (int k = 1; k <= count && k <= kMaxShownOrders; ++k) {
            const auto index = static_cast<int16_t>(k);
            out.orders.push_back({SharesOf(sizes->Item(index)), k <= times->Count()
                                                                    ? TextOf(times->Item(index))
                                                                    : std::string()});
        }
    }
}

void FillTradeAware(const TradeAwareEstimator& estimator, BookSide side,
                    std::array<QueueLevel, 5>& levels) {
    for (int level = 1; level <= 5; ++level) {
        QueueLevel& out = levels[static_cast<std::size_t>(level - 1)];
        const OrderRun* run = estimator.queueAt(side, level);
        if (!run)
            continue;
        out.estimated = true;
        out.orderCount = run->count();
        const int shown = std::min(run->count(), kMaxShownOrders);
        out.orders.reserve(static_cast<std::size_t>(shown));
        for (int k = 0; k < shown; ++k)
            out.orders.push_back({static_cast<double>(run->at(k)), std::string(), run->madeUp(k)});
    }
}

}  // namespace

QueueEstimate TradeAwareQueueEstimate(const QuoteSession& session) {
    // The prices, volumes and the panel's counts as the panel sees them; the orders from the
    // trade-aware estimate.
    QueueEstimate estimate;
    FillSide(session.bid, session.book.BidPrice, session.book.BidVolume, false, estimate.bid);
    FillSide(session.ask, session.book.AskPrice, session.book.AskVolume, false, estimate.ask);
    FillTradeAware(session.tradeAware(), BookSide::Bid, estimate.bid);
    FillTradeAware(session.tradeAware(), BookSide::Ask, estimate.ask);
    return estimate;
}

QueueEstimate PanelQueueEstimate(const QuoteSession& session) {
    QueueEstimate estimate;
    FillSide(session.bid, session.book.BidPrice, session.book.BidVolume, true, estimate.bid);
    FillSide(session.ask, session.book.AskPrice, session.book.AskVolume, true, estimate.ask);
    return estimate;
}

}  // namespace duvanto::review
