#include "companion/IntradaySeries.h"

#include <algorithm>

namespace duvanto::review {

void IntradaySeries::clear() {
    *this = IntradaySeries();
}

bool IntradaySeries::add(const QuoteSnapshot& quote) {
    if (quote.seconds < 0)
        return false;
    const int minute = TradingDay::SessionMinute(quote.seconds);
    if (quote.symbol != symbol_ || quote.date != date_ || minute < lastMinute_) {
        clear();
        symbol_ = quote.symbol;
        date_ = quote.date;
    }
    // No trade yet (the price still 0 before the open): nothing to draw.
    if (quote.last <= 0)
        return false;
    const double last = Yuan(quote.last);
    const auto volume = static_cast<double>(quote.volume);
    if (lastMinute_ < 0) {
        // The day starts with the first poll; the volume before it belongs to no minute,
        // except in the first minute, which takes the opening auction's.
        volumeBase_ = minute == 0 ? 0 : volume;
        low_ = high_ = last;
    } else if (minute > lastMinute_) {
        volumeBase_ = static_cast<double>(lastQuote_.volume);
    }
    MinuteBucket& b = buckets_[static_cast<std::size_t>(minute)];
    if (!b.filled) {
        b.filled = true;
        b.open = b.high = b.low = last;
    }
    b.close = last;
    b.high = std::max(b.high, last);
    b.low = std::min(b.low, last);
    b.volume = std::max(0.0, volume - volumeBase_);
    b.average = quote.volume > 0 ? Yuan(quote.turnover) / volume : last;
    low_ = std::min(low_, last);
    high_ = std::max(high_, last);
    maxVolume_ = std::max(maxVolume_, b.volume);
    lastMinute_ = minute;
    lastQuote_ = quote;
    return true;
}

}  // namespace duvanto::review
