#include "companion/IntradaySeries.h"

#include <algorithm>

#include "core/WatchGaps.h"

namespace duvanto::review {

void IntradaySeries::clear() {
    *this = IntradaySeries();
}

// What traded from quote time `from` to `to`, over minutes nobody watched, given to each minute
// the stretch covers by its share of the stretch's trading seconds (the auction before 09:30
// and the lunch break hold none).
void IntradaySeries::spreadUnwatched(int from, int to, double shares) {
    const int start = std::max(from, TradingDay::kMorningOpen);
    const int end = std::min(to, TradingDay::kClose);
    const int total = TradingDay::TradingSecondsBetween(start, end);
    const int first = TradingDay::SessionMinute(start);
    const int last = TradingDay::SessionMinute(end);
    for (int m = first; m <= last; ++m) {
        const int minuteStart = TradingDay::MinuteStart(m);
        const int seconds = total <= 0 ? (m == last ? 1 : 0)
                                       : TradingDay::TradingSecondsBetween(
                                             std::max(start, minuteStart),
                                             std::min(end, minuteStart + 60));
        MinuteBucket& b = buckets_[static_cast<std::size_t>(m)];
        b.unwatchedVolume += shares * seconds / std::max(total, 1);
        b.unwatchedFrom = from;
        b.unwatchedTo = to;
        b.unwatchedTotal = shares;
        maxVolume_ = std::max(maxVolume_, b.volume + b.unwatchedVolume);
    }
}

bool IntradaySeries::add(const QuoteSnapshot& quote, long long receivedMs) {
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
    bool afterGap = false;
    if (lastMinute_ < 0) {
        // The day starts with the first poll; the volume before it belongs to no minute,
        // except in the first minute, which takes the opening auction's.
        volumeBase_ = minute == 0 ? 0 : volume;
        low_ = high_ = last;
    } else if (UnwatchedBetween(lastQuote_.seconds, lastMs_, quote.seconds, receivedMs)) {
        const double unseen = std::max(0.0, volume - static_cast<double>(lastQuote_.volume));
        spreadUnwatched(lastQuote_.seconds, quote.seconds, unseen);
        // The minute's own bar holds only what was seen traded in it.
        afterGap = minute > lastMinute_;
        volumeBase_ = afterGap ? volume : volumeBase_ + unseen;
    } else if (minute > lastMinute_) {
        volumeBase_ = static_cast<double>(lastQuote_.volume);
    }
    MinuteBucket& b = buckets_[static_cast<std::size_t>(minute)];
    if (!b.filled) {
        b.filled = true;
        b.open = b.high = b.low = last;
        b.afterGap = afterGap;
    }
    b.close = last;
    b.high = std::max(b.high, last);
    b.low = std::min(b.low, last);
    b.volume = std::max(0.0, volume - volumeBase_);
    b.average = quote.volume > 0 ? Yuan(quote.turnover) / volume : last;
    low_ = std::min(low_, last);
    high_ = std::max(high_, last);
    maxVolume_ = std::max(maxVolume_, b.volume + b.unwatchedVolume);
    lastMinute_ = minute;
    lastQuote_ = quote;
    lastMs_ = receivedMs;
    return true;
}

}  // namespace duvanto::review
