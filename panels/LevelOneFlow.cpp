#include "panels/LevelOneFlow.h"

#include <algorithm>

namespace duvanto {

LevelOneFlow::LevelOneFlow() {
    for (SideState& side : sides_) side.sizes.reserve(TradeAwareEstimator::kMaxOrdersPerLevel);
    before_.reserve(TradeAwareEstimator::kMaxOrdersPerLevel);
    after_.reserve(TradeAwareEstimator::kMaxOrdersPerLevel);
    changes_.reserve(2 * TradeAwareEstimator::kMaxOrdersPerLevel);
}

void LevelOneFlow::restart() noexcept {
    for (SideState& side : sides_) {
        side.valid = false;
        side.sizes.clear();
    }
    changes_.clear();
    known_ = false;
}

bool LevelOneFlow::update(const TradeAwareEstimator& estimator, const QuoteSnapshot& now) {
    changes_.clear();
    const OrderRun* bid = estimator.queueAt(BookSide::Bid, 1);
    const OrderRun* ask = estimator.queueAt(BookSide::Ask, 1);
    const bool wasKnown = sides_[0].valid || sides_[1].valid;
    compare(sides_[0], bid, now.bid[0].price, estimator.lastFills(BookSide::Bid),
            BookSide::Bid);
    compare(sides_[1], ask, now.ask[0].price, estimator.lastFills(BookSide::Ask),
            BookSide::Ask);
    // The largest first, and a bound on what one interval hands on.
    std::sort(changes_.begin(), changes_.end(),
              [](const auto& a, const auto& b) { return a.shares > b.shares; });
    if (changes_.size() > kMaxChanges)
        changes_.resize(kMaxChanges);
    known_ = wasKnown && (bid || ask);
    return known_;
}

void LevelOneFlow::compare(SideState& kept, const OrderRun* now, int64_t price, int64_t fills,
                           BookSide side) {
    const bool comparable = kept.valid && now && price > 0 && price == kept.price;
    if (comparable) {
        // The front as the fills left it: orders taken whole left, a part leaves the rest.
        std::size_t front = 0;
        int64_t left = fills;
        before_.clear();
        for (; front < kept.sizes.size() && left > 0; ++front) {
            const int64_t size = kept.sizes[front];
            if (size <= left) {
                left -= size;
                changes_.push_back({side, false, size, price});
            } else {
                before_.push_back(size - left);
                left = 0;
                ++front;
                break;
            }
        }
        before_.insert(before_.end(), kept.sizes.begin() + static_cast<std::ptrdiff_t>(front),
                       kept.sizes.end());
        after_.clear();
        for (int k = 0; k < now->count(); ++k) after_.push_back(now->at(k));
        std::sort(before_.begin(), before_.end());
        std::sort(after_.begin(), after_.end());
        // The two sorted lists walked together: what only one of them holds moved.
        std::size_t i = 0, j = 0;
        while (i < before_.size() || j < after_.size()) {
            if (j == after_.size() || (i < before_.size() && before_[i] < after_[j])) {
                changes_.push_back({side, false, before_[i++], price});
            } else if (i == before_.size() || after_[j] < before_[i]) {
                changes_.push_back({side, true, after_[j++], price});
            } else {
                ++i;
                ++j;
            }
        }
    }
    kept.valid = now != nullptr && price > 0;
    kept.price = price;
    kept.sizes.clear();
    if (now)
        for (int k = 0; k < now->count(); ++k) kept.sizes.push_back(now->at(k));
}

}  // namespace duvanto
