/*
 * Reads the chart's few numbers out of a quote response and folds successive polls into per-minute
 * buckets plus the day's low, high and largest minute volume. The service's volume is cumulative,
 * so a minute's share is found by subtracting a base kept from the poll before that minute. The
 * base, the last poll and the last minute depend on one another, so add() reads the old values
 * before it replaces them.
 */
#include "ui/review/IntradaySeries.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/QuoteFieldNames.h"

namespace duvanto::review {
namespace {

std::optional<double> Number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12.5x" stops at the x and is refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<ChartPoll> ChartPollFromResponse(std::string_view text, std::string symbol) {
    // The record of the first statement, between the quotes after its last "=".
    text = text.substr(0, text.find(';'));
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    text = text.substr(equals + 1);
    // An empty record is just its two quotes, too short to go on with.
    if (text.size() < 3)
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = text.find(',', at);
        // Empty fields are kept, so "a,,b" gives three and later indexes stay right.
        fields.push_back(text.substr(at, comma - at));
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    if (fields.size() <= Field::Time)
        return std::nullopt;
    const auto prevClose = Number(fields[Field::PrevClose]);
    const auto last = Number(fields[Field::TradePrice]);
    const auto volume = Number(fields[Field::Volume]);
    const auto turnover = Number(fields[Field::Turnover]);
    if (!prevClose || !last || !volume || !turnover)
        return std::nullopt;
    return ChartPoll{std::move(symbol),
                     std::string(fields[Field::Name]),
                     std::string(fields[Field::Date]),
                     std::string(fields[Field::Time]),
                     *prevClose,
                     *last,
                     *volume,
                     *turnover};
}

void IntradaySeries::clear() {
    *this = IntradaySeries();
}

bool IntradaySeries::add(const ChartPoll& poll) {
    const std::optional<int> minute = SessionMinute(poll.time);
    if (!minute)
        return false;
    // A poll earlier than the last minute also starts afresh, since buckets are only filled
    // forwards.
    if (poll.symbol != symbol_ || poll.date != date_ || *minute < lastMinute_) {
        clear();
        symbol_ = poll.symbol;
        date_ = poll.date;
    }
    // No trade yet (the price still 0 before the open): nothing to draw.
    if (!(poll.last > 0))
        return false;
    if (lastMinute_ < 0) {
        // The day starts with the first poll; the volume before it belongs to no minute,
        // except in the first minute, which takes the opening auction's.
        volumeBase_ = *minute == 0 ? 0 : poll.volume;
        low_ = high_ = poll.last;
    } else if (*minute > lastMinute_) {
        // Read before lastPoll_ is replaced below. From 9000 shares in minute 3 to 9600 in minute
        // 5, minute 5 gets 600 and minute 4 stays unfilled.
        volumeBase_ = lastPoll_.volume;
    }
    MinuteBucket& b = buckets_[static_cast<std::size_t>(*minute)];
    if (!b.filled) {
        b.filled = true;
        b.open = b.high = b.low = poll.last;
    }
    b.close = poll.last;
    b.high = std::max(b.high, poll.last);
    b.low = std::min(b.low, poll.last);
    // Recomputed from the base, not added up, so repeated polls in one minute count nothing twice.
    b.volume = std::max(0.0, poll.volume - volumeBase_);
    b.average = poll.volume > 0 ? poll.turnover / poll.volume : poll.last;
    low_ = std::min(low_, poll.last);
    high_ = std::max(high_, poll.last);
    maxVolume_ = std::max(maxVolume_, b.volume);
    lastMinute_ = *minute;
    lastPoll_ = poll;
    return true;
}

}  // namespace duvanto::review
