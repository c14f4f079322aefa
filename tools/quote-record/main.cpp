// duvanto-quote-record: captures a quote service's answers for the simulator to replay.

#include <cstdlib>
#include <iostream>
#include <string>

#include "core/PrintableText.h"
#include "tools/quote-record/Recorder.h"

namespace {

void Usage(std::ostream& out) {
    out << "usage: duvanto-quote-record (--symbol SYMBOL [--service BASE] | --url URL) --out FILE\n"
           "                            [options]\n"
           "\n"
           "Polls the quote service with the program's own request (POST, empty body, its\n"
           "headers and Referer) and appends each answer, bytes as received with the local time,\n"
           "to FILE, as the program's recording does; duvanto-quote-sim --replay FILE and the\n"
           "program's replay serve them back in order.\n"
           "\n"
           "  --symbol SYMBOL   the stock to ask for, e.g. sz002066, at the service's address\n"
           "  --service BASE    the address the symbol is appended to (default "
        << duvanto::kQuoteServiceBase
        << ")\n"
           "  --url URL         the whole address to poll instead (http or https)\n"
           "  --out FILE        the recording to append to (created if new; a file that is\n"
           "                    not a recording is refused)\n"
           "  --polls N         number of polls, 1.."
        << duvanto::sim::kMaxPolls
        << " (default 100)\n"
           "  --interval MS     milliseconds from one poll to the next (default 1500)\n"
           "  --timeout MS      per exchange (default 5000); a poll without an answer is skipped\n"
           "  --get             GET instead of POST\n"
           "  --header 'N: V'   a request header in place of the program's of that name, or\n"
           "                    besides them; repeatable\n"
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
        } else if (arg == "--symbol") {
            options.symbol = value;
        } else if (arg == "--service") {
            options.serviceBase = value;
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
    if ((options.url.empty() == options.symbol.empty()) || options.out.empty())
        return bad("--out and one of --symbol and --url are needed");

    const auto summary = duvanto::sim::RecordPolls(options, std::cerr);
    if (!summary)
        return 1;
    std::cout << "recorded " << summary->recorded << " answers to " << duvanto::PrintableText(summary->path);
    if (summary->failed > 0)
        std::cout << " (" << summary->failed << " polls failed)";
    std::cout << std::endl;
    return summary->recorded > 0 ? 0 : 1;
}
