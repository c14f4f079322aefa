#pragma once

// The sizes of whole orders seen in the quotes, learnt as they come: a histogram of lots and
// the moments of the sizes' logarithm. One model for every estimate that needs to know how
// large orders usually are or how likely an order is of some size (the trade-aware queue
// estimate, the place of an order of ours); each keeps its own, fed what it sees as one order.
// Order sizes are heavy-tailed and cluster on round lots, so what is read from it is a median,
// the share of one lot, the spread of the logarithm and a tail fitted to the largest sizes,
// never a mean alone. Plain data, allocation-free.

#include <array>
#include <cstddef>
#include <cstdint>

namespace duvanto {

class OrderSizes final {
public:
    // Bins of whole lots; the last takes everything larger.
    static constexpr std::size_t kBins = 1024;

    // One whole order of `shares` (a size of 0 or less is none).
    void learn(int64_t shares) noexcept;
    void clear() noexcept;

    int64_t samples() const noexcept { return samples_; }
    // The median size in shares, at least one lot; 0 before any.
    int64_t medianShares() const noexcept;
    double meanShares() const noexcept;
    // Mean and variance of the natural logarithm of the sizes in shares; 0 before any.
    double logMean() const noexcept;
    double logVariance() const noexcept;
    // How likely an order is of exactly this size: the share of the sizes seen in its lot, each
    // lot counted once more, so that none is ruled out before it has been seen.
    double likelihood(int64_t shares) const noexcept;
    // Orders seen in bin `lots`.
    uint32_t at(std::size_t lots) const noexcept { return histogram_[lots]; }

    // The tail of the sizes, P(size >= x) = share * (x / from)^-exponent for x >= from (shares):
    // Hill's estimate over the largest sizes (the square root of their number, the usual
    // choice), against the next largest. Taken over the largest only, as the law holds in the
    // tail: whole lots and the small sizes most orders have would bias an estimate over all of
    // them. Exponent 0 when the largest sizes are all alike or too few are known.
    struct Tail {
        double exponent = 0;
        double from = 0;
        double share = 0;
    };
    Tail tail() const noexcept;

    // The bin of whole lots that `shares` falls in.
    static std::size_t BinOf(int64_t shares) noexcept;

private:
    std::array<uint32_t, kBins> histogram_{};
    int64_t samples_ = 0;
    double sum_ = 0;
    double logSum_ = 0;
    double logSumSquares_ = 0;
};

}  // namespace duvanto
