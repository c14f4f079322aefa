#pragma once

// Polls a quote service address a bounded number of times and appends each raw answer, with the
// local time it arrived, to a file that the simulator's --replay serves back.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace duvanto::sim {

struct RecorderOptions {
    std::string url;  // the whole request address, e.g. http://hq.sinajs.cn/list=sz002066
    std::string out;  // file appended to
    int polls = 100;
    std::chrono::milliseconds interval{1500};  // from the start of one poll to the next
    std::chrono::milliseconds timeout{5000};   // per exchange
    bool post = true;  // POST with an empty body, as the program asks; false: GET
    // Sent besides the program's own three (accept-language, accept, content-type).
    std::vector<std::pair<std::string, std::string>> headers;
};

inline constexpr int kMaxPolls = 100000;

struct RecordSummary {
    int recorded = 0;  // answers appended
    int failed = 0;    // exchanges that brought no answer
};

// "http://host:port/path?q" -> ("http://host:port", "/path?q"); nullopt unless http or https
// with a host. A missing path is "/".
std::optional<std::pair<std::string, std::string>> SplitUrl(const std::string& url);

// Runs the polls; notes on each failed one go to `log`. Fails (nullopt, reason in `log`) only
// when the address is not usable or the file cannot be written.
std::optional<RecordSummary> RecordPolls(const RecorderOptions& options, std::ostream& log);

}  // namespace duvanto::sim
