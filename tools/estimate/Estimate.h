#pragma once

// duvanto-estimate: both order queue estimates over a recorded session. Each answer goes
// through the program's own refresh logic, as the window would run it, and comes out as one
// JSON line with each shown level's price, volume, the queue that the queue panel shows for
// that price and the trade-aware queue.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TradeSplit.h"

namespace duvanto::estimate {

// The answers of a file, as the program would hand them to the refresh: a recording of
// duvanto-quote-record (bodies decoded by their content type, as the fetcher does), or a UTF-8
// text of one answer per line (empty lines and lines starting with # skipped). nullopt, with
// the reason in `error`, for a file that is missing, malformed, not UTF-8 or holds no answer.
std::optional<std::vector<std::string>> LoadAnswers(const std::string& path, std::string& error);

// The user's order of --my-order SIDE:PRICE:LOTS:POLL: placed on the bid or ask side at PRICE
// (thousandths of a yuan, read as the record's prices are), LOTS whole lots, just after the
// POLL-th answer (1-based).
struct MyOrderOption {
    BookSide side = BookSide::Bid;
    int64_t price = 0;
    int64_t lots = 0;
    long long poll = 0;
};

// nullopt, with what is wrong in `error`, for a malformed value.
std::optional<MyOrderOption> ParseMyOrder(std::string_view text, std::string& error);

// Runs the answers through one session, in order, writing one JSON line per answer: the levels
// with both queue estimates, "active_buy" and "active_sell" (the session's taker buys and sells
// so far, in shares) and, from the answer after the order's on, "my_order" with its shares
// "ahead" (null while unknown) and "filled".
void WriteEstimates(const std::vector<std::string>& answers, std::ostream& out,
                    const std::optional<MyOrderOption>& order = std::nullopt);

}  // namespace duvanto::estimate
