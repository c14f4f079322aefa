#include "tools/quote-record/Recorder.h"

#include <httplib.h>

#include <cctype>
#include <ostream>
#include <string_view>
#include <thread>

#include "core/RecordFile.h"

namespace duvanto::sim {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

QuoteRequest RecorderRequest(const RecorderOptions& options) {
    QuoteRequest request = options.url.empty()
                               ? ComposeQuoteRequest(options.serviceBase, options.symbol)
                               : ComposeQuoteRequest(options.url, "");
    if (!options.post)
        request.method = "GET";
    for (const auto& [name, value] : options.headers) {
        bool replaced = false;
        for (auto& header : request.headers) {
            if (SameName(header.first, name)) {
                header.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            request.headers.emplace_back(name, value);
    }
    return request;
}

std::optional<std::pair<std::string, std::string>> SplitUrl(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::nullopt;
    const std::string name = url.substr(0, scheme);
    if (name != "http" && name != "https")
        return std::nullopt;
    const std::size_t pathStart = url.find('/', scheme + 3);
    std::string hostPart = url.substr(0, pathStart);
    if (hostPart.size() <= scheme + 3)
        return std::nullopt;
    std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    return std::pair{std::move(hostPart), std::move(path)};
}

std::optional<PollTally> RecordPolls(const RecorderOptions& options, std::ostream& log) {
    const QuoteRequest request = RecorderRequest(options);
    const auto parts = SplitUrl(request.url);
    if (!parts) {
        log << "not an http or https address: " << request.url << "\n";
        return std::nullopt;
    }
    if (options.polls < 1 || options.polls > kMaxPolls) {
        log << "polls must be 1.." << kMaxPolls << "\n";
        return std::nullopt;
    }
    // The window's writer: a file that is not a recording is refused, as the window refuses it.
    RecordWriter writer;
    if (!writer.open(options.out)) {
        log << "cannot record: " << writer.error() << "\n";
        return std::nullopt;
    }
    httplib::Client client(parts->first);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(options.timeout - seconds);
    client.set_connection_timeout(seconds.count(), micros.count());
    client.set_read_timeout(seconds.count(), micros.count());
    client.set_write_timeout(seconds.count(), micros.count());
    // The content type goes with the (empty) body, as the client library sends a body's type.
    httplib::Headers headers;
    std::string contentType;
    for (const auto& [name, value] : request.headers) {
        if (SameName(name, "content-type"))
            contentType = value;
        else
            headers.emplace(name, value);
    }

    PollTally tally;
    const auto start = std::chrono::steady_clock::now();
    for (int poll = 0; poll < options.polls; ++poll) {
        if (poll > 0)
            std::this_thread::sleep_until(start + poll * options.interval);
        const httplib::Result res = request.method == "POST"
                                        ? client.Post(parts->second, headers, "", contentType)
                                        : client.Get(parts->second, headers);
        if (!res) {
            ++tally.failed;
            log << "poll " << poll + 1 << ": " << httplib::to_string(res.error()) << "\n";
            continue;
        }
        const RecordedAnswer answer{LocalTimeNow(), res->status,
                                    res->get_header_value("Content-Type"), res->body};
        // Each answer reaches the disk before the next poll: a recorder stopped by a signal
        // keeps what it has.
        if (!writer.append(answer) || !writer.flush()) {
            log << "cannot write: " << writer.error() << "\n";
            return std::nullopt;
        }
        ++tally.recorded;
    }
    if (!writer.close()) {
        log << "cannot write: " << writer.error() << "\n";
        return std::nullopt;
    }
    return tally;
}

}  // namespace duvanto::sim
