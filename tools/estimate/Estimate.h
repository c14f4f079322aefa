#pragma once

// duvanto-estimate: both order queue estimates over a recorded session. Each answer goes
// through the program's own refresh logic, as the window would run it, and comes out as one
// JSON line with each shown level's price, volume, the queue that the queue panel shows for
// that price and the trade-aware queue.

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RecordFile.h"
#include "core/TradeSplit.h"

namespace duvanto::estimate {

// The answers of a file, one at a time, as the program would hand them to the refresh: a
// recording of duvanto-quote-record (read by the window's own reader, bodies decoded by their
// content type as the fetcher does), or a UTF-8 text of one answer per line (empty lines and
// lines starting with # skipped). The file goes through the window's checked open (a folder, a
// pipe or a device is refused before it is opened), and is read twice, holding one answer at a
// time: a first pass checks it whole, so that a file it cannot use gives a message and no
// output. An answer (a line) is bounded as the live exchange bounds a body.
class AnswerFile final {
public:
    static constexpr std::size_t kMaxLineBytes = RecordReader::kDefaultMaxAnswerBytes;

    struct Answer {
        std::string text;
        // Larger than the exchange takes: the window fails such a refresh.
        bool oversize = false;
    };

    AnswerFile() = default;
    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;
    ~AnswerFile();

    // False, with the reason in `error`, for a file that is missing, not a regular file,
    // malformed or cut short, not UTF-8, with a line over the bound, or that holds no answer.
    bool open(const std::string& path, std::string& error);
    // The next answer; false at the end.
    bool next(Answer& out);
    // What was passed over in a recording (damaged stretches in the middle); empty when nothing.
    const std::string& note() const { return note_; }

private:
    // One line of the text form, up to the bound; 0 at the end, -1 past the bound.
    int readLine(std::string& line);

    bool recording_ = false;
    RecordReader reader_;
    RecordedAnswer recorded_;
    std::FILE* text_ = nullptr;
    std::string line_;
    std::string note_;
};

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
void WriteEstimates(AnswerFile& answers, std::ostream& out,
                    const std::optional<MyOrderOption>& order = std::nullopt);

}  // namespace duvanto::estimate
