#pragma once

// The intraday chart's data: one bucket per minute of the trading day, filled from the quotes
// the window shows. Fixed size (240 buckets) whatever the length of the session.
//
// A stretch nobody watched (no answer for over a minute of trading: polling stopped, the
// program closed, a recording that stops and resumes; see core/WatchGaps) is a gap in the
// price line, and what traded over it, known only as the growth of the day's volume from the
// last quote before it to the first after, is given to no one minute: it is spread over the
// minutes the stretch covers by their share of its trading seconds, and kept apart from what
// each minute was seen to trade, so the chart draws it as such.

#include <array>
#include <string>

#include "core/QuoteSnapshot.h"
#include "companion/ChartGeometry.h"

namespace duvanto::review {

struct MinuteBucket {
    bool filled = false;
    double open = 0, high = 0, low = 0, close = 0;  // last prices seen in the minute, in yuan
    double volume = 0;                              // shares seen traded in the minute
    double average = 0;  // turnover / volume since the open, at the minute's last poll
    // The price line does not join this minute to the filled one before it: a stretch nobody
    // watched lies between.
    bool afterGap = false;
    // This minute's share of what traded over a stretch nobody watched (0 for a minute of no
    // stretch), and that stretch: its quote times (seconds of the day) and all it traded.
    double unwatchedVolume = 0;
    int unwatchedFrom = -1, unwatchedTo = -1;
    double unwatchedTotal = 0;
};

class IntradaySeries final {
public:
    // Adds a shown quote to its minute. A quote of another stock or trading date starts the day
    // afresh; one whose time is not a time of day, or before the day's first trade, adds nothing
    // (false). `receivedMs`: when its answer arrived, milliseconds on any one clock (the same
    // for every quote of the series), or -1 where unknown, when the quote times alone tell a
    // stretch nobody watched.
    bool add(const QuoteSnapshot& quote, long long receivedMs = -1);
    void clear();

    const MinuteBucket& bucket(int minute) const {
        return buckets_[static_cast<std::size_t>(minute)];
    }
    bool empty() const { return lastMinute_ < 0; }
    int lastMinute() const { return lastMinute_; }  // -1 when empty
    double prevClose() const { return Yuan(lastQuote_.prevClose); }
    double low() const { return low_; }
    double high() const { return high_; }
    // The largest minute's bar, its unwatched share included.
    double maxMinuteVolume() const { return maxVolume_; }
    const std::string& symbol() const { return symbol_; }
    const std::string& date() const { return date_; }
    // The last quote added: its previous close and volume are the day's latest.
    const QuoteSnapshot& lastQuote() const { return lastQuote_; }
    long long lastReceivedMs() const { return lastMs_; }

    // Thousandths of a yuan in yuan, as the chart draws them.
    static double Yuan(int64_t thousandths) { return static_cast<double>(thousandths) / 1000; }

private:
    void spreadUnwatched(int from, int to, double shares);

    std::array<MinuteBucket, kSessionMinutes> buckets_{};
    std::string symbol_;
    std::string date_;
    QuoteSnapshot lastQuote_;
    long long lastMs_ = -1;
    double low_ = 0;
    double high_ = 0;
    double maxVolume_ = 0;
    double volumeBase_ = 0;  // cumulative volume at the end of the last filled minute before
    int lastMinute_ = -1;
};

}  // namespace duvanto::review
