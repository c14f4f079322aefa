#pragma once

// The user's own orders as the alerts watch them: after each shown quote, every order for the
// quote's stock and day that is filled or rests with its place known, each watched on its own,
// a filled one with the quote time of its fill, and each with its own switch for its fill's
// alert.

#include <functional>
#include <span>
#include <vector>

#include "core/Alerts.h"
#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {

class OrderWatches {
public:
    // `orders` outlives it. `fillNotifies` tells an order's own switch (on for all without it).
    explicit OrderWatches(const MyOrders& orders,
                          std::function<bool(int id)> fillNotifies = {});

    // The watches for `quote`, at most AlertEngine::kMaxOrders; valid until the next call (the
    // storage is reused from refresh to refresh).
    std::span<const alerts::OrderWatch> watch(const QuoteSnapshot& quote);

private:
    const MyOrders& orders_;
    std::function<bool(int id)> fillNotifies_;
    std::vector<alerts::OrderWatch> watches_;
};

}  // namespace duvanto
