#pragma once

// A shown quote with only what the intraday chart reads, for the chart's tests: prices in yuan,
// the volume in shares, the turnover in yuan, read exactly as a refresh reads them.

#include <cmath>
#include <cstdint>
#include <string>

#include "core/Convert.h"
#include "core/QuoteSnapshot.h"

namespace duvanto::testing {

inline QuoteSnapshot ChartQuote(const std::string& time, double prevClose, double last,
                                double volume, double turnover,
                                const std::string& symbol = "sz002066",
                                const std::string& date = "2026-12-22") {
    const auto thousandths = [](double yuan) { return static_cast<int64_t>(std::llround(yuan * 1000)); };
    QuoteSnapshot q;
    q.symbol = symbol;
    q.name = "瑞泰科技";
    q.date = date;
    q.time = time;
    const auto seconds = ReadTimeOfDay(time);
    q.seconds = seconds ? *seconds : -1;
    q.prevClose = thousandths(prevClose);
    q.last = thousandths(last);
    q.volume = std::llround(volume);
    q.turnover = thousandths(turnover);
    return q;
}

}  // namespace duvanto::testing
