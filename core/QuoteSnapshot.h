#pragma once

// What a completed refresh showed, typed: the one reading of a quote record that every feature
// beside the designed panels consumes (the trade-aware estimate, the chart, the status, the
// recorder, alerts, the outer and inner volume, the user's own order). Built once per completed
// refresh from the record the panels have just shown; a refresh that fails builds none.
//
// Prices and turnover are exact thousandths of a yuan, volumes whole shares: the record's
// decimals read without binary rounding, so sums over a day and comparisons of prices are exact.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace duvanto {

class QuoteFields;

struct SnapshotLevel {
    int64_t price = 0;   // thousandths of a yuan; 0 where the level is empty
    int64_t volume = 0;  // shares; 0 where the level is empty
    std::string priceText;  // the record's own text of the price, as sent
};

struct QuoteSnapshot {
    static constexpr int kLevels = 5;

    std::string symbol;  // as asked for, "sz002066"; empty when the refresh named none
    std::string name;    // field 0 as the title shows it (DisplayName)
    std::string date;    // field 30, as sent
    std::string time;    // field 31, as sent
    int seconds = -1;    // the quote time in seconds since midnight; -1 when it is no time of day
    // The service's trading status after the time (field 32), cleaned as the name is: "00" while
    // the stock trades, another code while it is halted; empty when the record ends at the time.
    std::string status;

    int64_t open = 0;       // thousandths of a yuan
    int64_t prevClose = 0;  // thousandths of a yuan
    int64_t last = 0;       // thousandths of a yuan; 0 before the day's first trade
    int64_t high = 0;
    int64_t low = 0;
    int64_t volume = 0;    // shares traded today
    int64_t turnover = 0;  // thousandths of a yuan traded today

    // Levels 1 (best) to 5 at index 0..4.
    std::array<SnapshotLevel, kLevels> bid{};
    std::array<SnapshotLevel, kLevels> ask{};

    // Whether two snapshots show the same published quote: the same date, time and figures (the
    // service publishes less often than it is polled, and a second poll of one quote is no
    // interval of the market).
    bool sameQuote(const QuoteSnapshot& other) const noexcept;
};

// Fills `out` from a record that a refresh has shown, reusing its storage (a warm refresh
// allocates nothing here). A level whose price or volume is zero or negative is empty (both
// zero, its price text kept). False, with `out` unspecified, when a figure the snapshot holds
// does not read in exact units (ReadThousandths): the panels took it, but it is beyond any real
// quote, and no feature should build on it; the symbol, texts and seconds, which need no exact
// reading, are filled all the same. Never raises.
bool FillSnapshot(const QuoteFields& fields, std::string_view symbol, QuoteSnapshot& out);

// Whether the quote is of a stock that is not trading: the service's status says a halt (any
// code but "00"), or the continuous session has opened (09:30) and the stock has not traded
// once today (no open, no last price, no volume), as a suspended stock is quoted.
bool IsSuspended(const QuoteSnapshot& quote) noexcept;

// The quote time as the status tells it: "09:30:03" for the record's "9:30:03" (every form the
// panels read gives the same text), the record's cleaned text when it is no time of day.
std::string QuoteClock(const QuoteSnapshot& quote);

}  // namespace duvanto
