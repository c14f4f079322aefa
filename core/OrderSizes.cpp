#include "core/OrderSizes.h"

#include <algorithm>
#include <cmath>

#include "core/Lot.h"

namespace duvanto {

std::size_t OrderSizes::BinOf(int64_t shares) noexcept {
    const int64_t lots = (std::max<int64_t>(shares, 0) + kLot / 2) / kLot;
    return static_cast<std::size_t>(std::min<int64_t>(lots, static_cast<int64_t>(kBins) - 1));
}

void OrderSizes::learn(int64_t shares) noexcept {
    if (shares <= 0)
        return;
    ++histogram_[BinOf(shares)];
    ++samples_;
    const double size = static_cast<double>(shares);
    sum_ += size;
    const double lg = std::log(size);
    logSum_ += lg;
    logSumSquares_ += lg * lg;
}

void OrderSizes::clear() noexcept {
    *this = OrderSizes{};
}

int64_t OrderSizes::medianShares() const noexcept {
    if (samples_ == 0)
        return 0;
    const int64_t half = (samples_ + 1) / 2;
    int64_t seen = 0;
    for (std::size_t lots = 0; lots < kBins; ++lots) {
        seen += histogram_[lots];
        if (seen >= half)
            return lots == 0 ? kLot : static_cast<int64_t>(lots) * kLot;
    }
    return static_cast<int64_t>(kBins - 1) * kLot;
}

double OrderSizes::meanShares() const noexcept {
    return samples_ > 0 ? sum_ / static_cast<double>(samples_) : 0.0;
}

double OrderSizes::logMean() const noexcept {
    return samples_ > 0 ? logSum_ / static_cast<double>(samples_) : 0.0;
}

double OrderSizes::logVariance() const noexcept {
    if (samples_ == 0)
        return 0;
    const double mu = logMean();
    return std::max(logSumSquares_ / static_cast<double>(samples_) - mu * mu, 0.0);
}

double OrderSizes::likelihood(int64_t shares) const noexcept {
    return (histogram_[BinOf(shares)] + 1.0) /
           (static_cast<double>(samples_) + static_cast<double>(kBins));
}

OrderSizes::Tail OrderSizes::tail() const noexcept {
    Tail t;
    const int64_t top =
        std::max<int64_t>(std::llround(std::ceil(std::sqrt(static_cast<double>(samples_)))), 2);
    int64_t taken = 0;
    double logs = 0;
    for (std::size_t lots = kBins - 1; lots >= 1; --lots) {
        const int64_t here = histogram_[lots];
        if (here == 0)
            continue;
        if (taken >= top) {
            const double from = static_cast<double>(lots);
            const double mean = logs / static_cast<double>(taken) - std::log(from);
            if (mean > 0) {
                t.exponent = 1.0 / mean;
                t.from = from * static_cast<double>(kLot);
                t.share = static_cast<double>(taken) / static_cast<double>(samples_);
            }
            return t;
        }
        const int64_t use = std::min(here, top - taken);
        taken += use;
        logs += static_cast<double>(use) * std::log(static_cast<double>(lots));
    }
    return t;
}

}  // namespace duvanto
