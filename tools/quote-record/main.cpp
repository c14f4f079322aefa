// duvanto-quote-record: captures a quote service's answers for the simulator to replay.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/quote-record/Recorder.h"

namespace {

void Usage(std::ostream& out) {
    out << "usage: duvanto-quote-record --url URL --out FILE [options]\n"
           "\n"
           "Polls URL (the whole address, e.g. http://hq.sinajs.cn/list=sz002066) the way the\n"
           "program does (POST, empty body, accept-language zh-cn, accept text/html, content-type\n"
           "application/x-www-form-urlencoded) and appends each answer, bytes as received with "
           "the\n"
           "local time, to FILE; duvanto-quote-sim --replay FILE serves them back in order.\n"
           "\n"
           "  --url URL         address to poll (http or https)\n"
           "  --out FILE        file to append to (created with its header line if new)\n"
           "  --polls N         number of polls, 1.."
        << duvanto::sim::kMaxPolls
        << " (default 100)\n"
           "  --interval MS     milliseconds from one poll to the next (default 1500)\n"
           "  --timeout MS      per exchange (default 5000); a poll without an answer is skipped\n"
           "  --get             GET instead of POST\n"
           "  --header 'N: V'   an extra request header, repeatable (some services want a\n"
           "                    Referer)\n"
           "  --help            this text\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    duvanto::sim::RecorderOptions options;
    auto bad = [](const std::string& what) {
        std::cerr << "duvanto-quote-record: " << what << " (see --help)\n";
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (arg == "--get") {
            options.post = false;
            continue;
        }
        if (i + 1 >= argc)
            return bad("unknown option or missing value: " + arg);
        const std::string value = argv[++i];
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && *end == '\0';
        if (arg == "--url") {
            options.url = value;
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--polls") {
            if (!isNumber || number < 1 || number > duvanto::sim::kMaxPolls) {
                return bad("bad poll count " + value);
            }
            options.polls = static_cast<int>(number);
        } else if (arg == "--interval") {
            if (!isNumber || number < 0 || number > 3'600'000)
                return bad("bad interval " + value);
            options.interval = std::chrono::milliseconds(number);
        } else if (arg == "--timeout") {
            if (!isNumber || number < 1 || number > 600'000)
                return bad("bad timeout " + value);
            options.timeout = std::chrono::milliseconds(number);
        } else if (arg == "--header") {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0)
                return bad("bad header " + value);
            std::string headerValue = value.substr(colon + 1);
            while (!headerValue.empty() && headerValue.front() == ' ') headerValue.erase(0, 1);
            options.headers.emplace_back(value.substr(0, colon), headerValue);
        } else {
            return bad("unknown option " + arg);
        }
    }
    if (options.url.empty() || options.out.empty())
        return bad("--url and --out are needed");

    const auto summary = duvanto::sim::RecordPolls(options, std::cerr);
    if (!summary)
        return 1;
    std::cout << "recorded " << summary->recorded << " answers to " << options.out;
    if (summary->failed > 0)
        std::cout << " (" << summary->failed << " polls failed)";
    std::cout << std::endl;
    return summary->recorded > 0 ? 0 : 1;
}
