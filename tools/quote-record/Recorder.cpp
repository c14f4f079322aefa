#include "tools/quote-record/Recorder.h"

#include <httplib.h>

#include <ostream>
#include <thread>

#include "core/RecordFile.h"

namespace duvanto::sim {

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

std::optional<RecordSummary> RecordPolls(const RecorderOptions& options, std::ostream& log) {
    const auto parts = SplitUrl(options.url);
    if (!parts) {
        log << "not an http or https address: " << options.url << "\n";
        return std::nullopt;
    }
    if (options.polls < 1 || options.polls > kMaxPolls) {
        log << "polls must be 1.." << kMaxPolls << "\n";
        return std::nullopt;
    }
    httplib::Client client(parts->first);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(options.timeout - seconds);
    client.set_connection_timeout(seconds.count(), micros.count());
    client.set_read_timeout(seconds.count(), micros.count());
    client.set_write_timeout(seconds.count(), micros.count());
    httplib::Headers headers{{"accept-language", "zh-cn"}, {"accept", "text/html"}};
    for (const auto& [name, value] : options.headers) headers.emplace(name, value);

    RecordSummary summary;
    const auto start = std::chrono::steady_clock::now();
    for (int poll = 0; poll < options.polls; ++poll) {
        if (poll > 0)
            std::this_thread::sleep_until(start + poll * options.interval);
        const httplib::Result res = options.post ? client.Post(parts->second, headers, "",
                                                               "application/x-www-form-urlencoded")
                                                 : client.Get(parts->second, headers);
        if (!res) {
            ++summary.failed;
            log << "poll " << poll + 1 << ": " << httplib::to_string(res.error()) << "\n";
            continue;
        }
        const RecordedAnswer answer{LocalTimeNow(), res->status,
                                    res->get_header_value("Content-Type"), res->body};
        if (!AppendAnswer(options.out, answer)) {
            log << "cannot write " << options.out << "\n";
            return std::nullopt;
        }
        ++summary.recorded;
    }
    return summary;
}

}  // namespace duvanto::sim
