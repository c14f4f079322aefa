#pragma once

// The user's own orders as the alerts watch them: after each shown quote, every order for the
// quote's stock and day that is filled or rests with its place known, each watched on its own.

#include <span>
#include <vector>

#include "core/Alerts.h"
#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {

class OrderWatches {
public:
    // `orders` outlives it.
    explicit OrderWatches(const MyOrders& orders);

    // The watches for `quote`, at most AlertEngine::kMaxOrders; valid until the next call (the
    // storage is reused from refresh to refresh).
    std::span<const alerts::OrderWatch> watch(const QuoteSnapshot& quote);

private:
    const MyOrders& orders_;
    std::vector<alerts::OrderWatch> watches_;
};

}  // namespace duvanto
