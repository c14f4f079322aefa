#include "orders/OrderWatches.h"

#include <cstdio>
#include <utility>

namespace duvanto {

OrderWatches::OrderWatches(const MyOrders& orders, std::function<bool(int id)> fillNotifies)
    : orders_(orders), fillNotifies_(std::move(fillNotifies)) {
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
        watch.notifyFill = !fillNotifies_ || fillNotifies_(order.id);
        if (filled && order.endedSeconds >= 0) {
            char at[16];
            std::snprintf(at, sizeof at, "%02d:%02d:%02d", order.endedSeconds / 3600,
                          order.endedSeconds / 60 % 60, order.endedSeconds % 60);
            watch.filledAt = at;
        }
        watches_.push_back(std::move(watch));
    }
    return watches_;
}

}  // namespace duvanto
