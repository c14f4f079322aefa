#pragma once

// The intraday chart's data: one bucket per minute of the trading day, filled from the polls.
// Fixed size (240 buckets) whatever the length of the session.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ui/review/ChartGeometry.h"

namespace duvanto::review {

// What the chart takes from one quote record.
struct ChartPoll {
    std::string symbol;  // as asked for, "sz002066"
    std::string name;    // field 0, as sent
    std::string date;    // field 30
    std::string time;    // field 31
    double prevClose = 0;
    double last = 0;
    double volume = 0;    // shares since the open
    double turnover = 0;  // yuan since the open
};

// The fields the chart needs out of a response text, read leniently: nullopt for an empty or
// malformed record, or one whose prices are not numbers. Never raises.
std::optional<ChartPoll> ChartPollFromResponse(std::string_view responseText, std::string symbol);

struct MinuteBucket {
    bool filled = false;
    double open = 0, high = 0, low = 0, close = 0;  // last prices seen in the minute
    double volume = 0;                              // shares traded in the minute
    double average = 0;  // turnover / volume since the open, at the minute's last poll
};

class IntradaySeries final {
public:
    // Adds a poll to its minute. A poll of another stock or trading date starts the day afresh;
    // a time that is not a time of day is ignored (false).
    bool add(const ChartPoll& poll);
    void clear();

    const MinuteBucket& bucket(int minute) const {
        return buckets_[static_cast<std::size_t>(minute)];
    }
    bool empty() const { return lastMinute_ < 0; }
    int lastMinute() const { return lastMinute_; }  // -1 when empty
    double prevClose() const { return lastPoll_.prevClose; }
    double low() const { return low_; }
    double high() const { return high_; }
    double maxMinuteVolume() const { return maxVolume_; }
    const std::string& symbol() const { return symbol_; }
    const std::string& date() const { return date_; }
    const ChartPoll& lastPoll() const { return lastPoll_; }

private:
    std::array<MinuteBucket, kSessionMinutes> buckets_{};
    std::string symbol_;
    std::string date_;
    ChartPoll lastPoll_;  // its previous close and volume are the day's latest
    double low_ = 0;
    double high_ = 0;
    double maxVolume_ = 0;
    double volumeBase_ = 0;  // cumulative volume at the end of the last filled minute before
    int lastMinute_ = -1;
};

}  // namespace duvanto::review
