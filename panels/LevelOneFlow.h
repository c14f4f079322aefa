#pragma once

// The orders that joined or left level 1 of each side between two refreshes, as the trade-aware
// estimate's queues show them: the input of the alert on large orders at the best prices.
//
// The estimate keeps each price's orders front first but gives them no identity, so the flow is
// read as the difference of two queues of one price: the front is first filled by the interval's
// fills (the estimate's own attribution; an order taken whole by them left level 1), and then
// the sizes found now and not before joined, those found before and not now left. A best price
// that changed is no queue of the same orders: its side tells nothing for that interval.
// Plain C++; allocation-free once warm.

#include <array>
#include <cstdint>
#include <vector>

#include "core/Alerts.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeAwareEstimator.h"

namespace duvanto {

class LevelOneFlow final {
public:
    LevelOneFlow();

    // After the estimator has read a completed refresh. False when the estimate shows no
    // level 1 to compare (the first quote, a restart): the flow is then unknown.
    bool update(const TradeAwareEstimator& estimator, const QuoteSnapshot& now);
    void restart() noexcept;

    // The changes of the last update, largest orders first; at most kMaxChanges.
    const std::vector<alerts::LevelOneChange>& changes() const noexcept { return changes_; }
    bool known() const noexcept { return known_; }

    static constexpr std::size_t kMaxChanges = 16;

private:
    struct SideState {
        int64_t price = 0;
        std::vector<int64_t> sizes;  // the last queue, front first
        bool valid = false;
    };
    void compare(SideState& kept, const OrderRun* now, int64_t price, int64_t fills,
                 BookSide side);

    std::array<SideState, 2> sides_;
    std::vector<int64_t> before_, after_;  // scratch
    std::vector<alerts::LevelOneChange> changes_;
    bool known_ = false;
};

}  // namespace duvanto
