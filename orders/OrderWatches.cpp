#include "orders/OrderWatches.h"

namespace duvanto {

OrderWatches::OrderWatches(const MyOrders& orders) : orders_(orders) {
    watches_.reserve(alerts::AlertEngine::kMaxOrders);
}

std::span<const alerts::OrderWatch> OrderWatches::watch(const QuoteSnapshot& quote) {
    watches_.clear();
    for (int k = 0; k < orders_.count() && watches_.size() < alerts::AlertEngine::kMaxOrders;
         ++k) {
        const MyOrder& order = orders_.at(k);
        if (order.symbol != quote.symbol || order.date != quote.date)
            continue;
        const bool filled = order.state == OrderState::Filled;
        if (!filled && (order.state != OrderState::Resting || !order.aheadKnown))
            continue;
        alerts::OrderWatch watch;
        watch.id = order.id;
        watch.filled = filled;
        watch.sharesAhead = order.aheadKnown ? order.aheadShares() : 0;
        watch.bid = order.side == BookSide::Bid;
        watch.price = order.price;
        watch.shares = order.shares;
        watches_.push_back(watch);
    }
    return watches_;
}

}  // namespace duvanto
