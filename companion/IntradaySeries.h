#pragma once

// The intraday chart's data: one bucket per minute of the trading day, filled from the quotes
// the window shows. Fixed size (240 buckets) whatever the length of the session.

#include <array>
#include <string>

#include "core/QuoteSnapshot.h"
#include "companion/ChartGeometry.h"

namespace duvanto::review {

struct MinuteBucket {
    bool filled = false;
    double open = 0, high = 0, low = 0, close = 0;  // last prices seen in the minute, in yuan
    double volume = 0;                              // shares traded in the minute
    double average = 0;  // turnover / volume since the open, at the minute's last poll
};

class IntradaySeries final {
public:
    // Adds a shown quote to its minute. A quote of another stock or trading date starts the day
    // afresh; one whose time is not a time of day, or before the day's first trade, adds nothing
    // (false).
    bool add(const QuoteSnapshot& quote);
    void clear();

    const MinuteBucket& bucket(int minute) const {
        return buckets_[static_cast<std::size_t>(minute)];
    }
    bool empty() const { return lastMinute_ < 0; }
    int lastMinute() const { return lastMinute_; }  // -1 when empty
    double prevClose() const { return Yuan(lastQuote_.prevClose); }
    double low() const { return low_; }
    double high() const { return high_; }
    double maxMinuteVolume() const { return maxVolume_; }
    const std::string& symbol() const { return symbol_; }
    const std::string& date() const { return date_; }
    // The last quote added: its previous close and volume are the day's latest.
    const QuoteSnapshot& lastQuote() const { return lastQuote_; }

    // Thousandths of a yuan in yuan, as the chart draws them.
    static double Yuan(int64_t thousandths) { return static_cast<double>(thousandths) / 1000; }

private:
    std::array<MinuteBucket, kSessionMinutes> buckets_{};
    std::string symbol_;
    std::string date_;
    QuoteSnapshot lastQuote_;
    double low_ = 0;
    double high_ = 0;
    double maxVolume_ = 0;
    double volumeBase_ = 0;  // cumulative volume at the end of the last filled minute before
    int lastMinute_ = -1;
};

}  // namespace duvanto::review
