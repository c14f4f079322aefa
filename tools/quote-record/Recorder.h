#pragma once

// Polls a quote service address a bounded number of times with the window's own request and
// appends each raw answer, with the local time it arrived, to a recording through the window's
// own writer: a file the simulator's --replay and the window's replay serve back.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/QuoteRequest.h"

namespace duvanto::sim {

struct RecorderOptions {
    // The whole request address, e.g. http://hq.sinajs.cn/list=sz002066; empty: serviceBase
    // followed by symbol, as the window composes it.
    std::string url;
    std::string serviceBase{kQuoteServiceBase};
    std::string symbol;
    std::string out;  // the recording appended to (created if new)
    int polls = 100;
    std::chrono::milliseconds interval{1500};  // from the start of one poll to the next
    std::chrono::milliseconds timeout{5000};   // per exchange
    bool post = true;  // POST with an empty body, as the program asks; false: GET
    // Each in place of the program's header of the same name (any case), or besides them.
    std::vector<std::pair<std::string, std::string>> headers;
};

inline constexpr int kMaxPolls = 100000;

// What one run of polls brought: the answers written to the recording and the polls without one.
struct PollTally {
    int recorded = 0;  // answers appended
    int failed = 0;    // exchanges that brought no answer
};

// The request each poll sends: the window's (ComposeQuoteRequest: its method, headers and
// Referer), at the options' address, with GET for `post` false and the options' headers.
QuoteRequest RecorderRequest(const RecorderOptions& options);

// "http://host:port/path?q" -> ("http://host:port", "/path?q"); nullopt unless http or https
// with a host. A missing path is "/".
std::optional<std::pair<std::string, std::string>> SplitUrl(const std::string& url);

// Runs the polls; notes on each failed one go to `log`. Fails (nullopt, reason in `log`) only
// when the address is not usable or the file cannot be written.
std::optional<PollTally> RecordPolls(const RecorderOptions& options, std::ostream& log);

}  // namespace duvanto::sim
