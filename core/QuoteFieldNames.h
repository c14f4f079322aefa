#pragma once

// The fields of a quote record that the program reads, by what they hold. The numbers are the
// service's field order (zero-based); field 7 is never read, nor anything
// past the status (32).

#include <cstddef>

namespace duvanto::Field {

inline constexpr std::size_t Name = 0;  // the stock's name, text

// Today's prices and the previous day's close, in yuan.
inline constexpr std::size_t Open = 1;
inline constexpr std::size_t PrevClose = 2;
inline constexpr std::size_t TradePrice = 3;  // the last trade
inline constexpr std::size_t High = 4;
inline constexpr std::size_t Low = 5;
inline constexpr std::size_t BestBid = 6;  // read only to colour the current hand

inline constexpr std::size_t Volume = 8;    // traded today, shares
inline constexpr std::size_t Turnover = 9;  // traded today, yuan

// The book, levels 1 (best) to 5: bid volume and price pairs in fields 10..19, then ask pairs
// in 20..29. Volumes in shares, prices in yuan.
constexpr std::size_t BidVolume(int level) {
    return 8 + 2 * static_cast<std::size_t>(level);
}
constexpr std::size_t BidPrice(int level) {
    return BidVolume(level) + 1;
}
constexpr std::size_t AskVolume(int level) {
    return 18 + 2 * static_cast<std::size_t>(level);
}
constexpr std::size_t AskPrice(int level) {
    return AskVolume(level) + 1;
}

inline constexpr std::size_t Date = 30;  // text
inline constexpr std::size_t Time = 31;  // time of day, "h:m:s"
// The trading status, "00" while the stock trades; read by the watchlist alone (the designed
// panels read nothing past the time).
inline constexpr std::size_t Status = 32;

// The record's order, field after field, as the service sends it.
static_assert(BidVolume(1) == Turnover + 1);
static_assert(AskVolume(1) == BidPrice(5) + 1);
static_assert(Date == AskPrice(5) + 1);

}  // namespace duvanto::Field
