#include "core/WatchGaps.h"

#include "core/TradingDay.h"

namespace duvanto {

bool UnwatchedBetween(int beforeSeconds, long long beforeMs, int afterSeconds,
                      long long afterMs) noexcept {
    if (beforeSeconds < 0 || afterSeconds < 0)
        return false;
    if (TradingDay::TradingSecondsBetween(beforeSeconds, afterSeconds) <= kMaxUnwatchedSeconds)
        return false;
    if (beforeMs < 0 || afterMs < 0)
        return true;
    return afterMs - beforeMs > kMaxUnwatchedSeconds * 1000LL;
}

}  // namespace duvanto
