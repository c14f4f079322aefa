/*
 * Builds a complete quote snapshot from a time, totals and two short price tables, for tests that
 * need a book without parsing an answer.
 */
#pragma once

// Snapshots written as tables: prices in thousandths of a yuan, volumes in shares.

#include <initializer_list>
#include <string>
#include <utility>

#include "core/QuoteSnapshot.h"

namespace duvanto::testing {

using Book = std::initializer_list<std::pair<int64_t, int64_t>>;  // (price, shares), best first

inline QuoteSnapshot Quote(const std::string& time, int64_t volume, int64_t turnover, Book bids,
                           Book asks, const std::string& date = "2024-03-15",
                           const std::string& symbol = "sz002066") {
    QuoteSnapshot q;
    q.symbol = symbol;
    q.name = "瑞泰科技";
    q.date = date;
    q.time = time;
    // Expects HH:MM:SS with two digits each: "09:30:05" gives 34205.
    q.seconds = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
                std::stoi(time.substr(6, 2));
    q.volume = volume;
    q.turnover = turnover;
    std::size_t k = 0;
    // Unlisted levels keep their defaults; a table may not have more rows than the book has
    // levels.
    for (const auto& [price, shares] : bids) q.bid[k++] = {price, shares, std::to_string(price)};
    k = 0;
    for (const auto& [price, shares] : asks) q.ask[k++] = {price, shares, std::to_string(price)};
    return q;
}

}  // namespace duvanto::testing
