// duvanto-quote-record: captures a quote service's answers for the simulator to replay.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/options/Options.h"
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
    using duvanto::options::Verdict;
    // A whole number in [low, high] handed to `store`, or "bad <what> <value>".
    const auto whole = [](long low, long high, const char* what, auto store) {
        return [=](const std::string& value) -> Verdict {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < low || n > high)
                return std::string("bad ") + what + " " + value;
            store(n);
            return {};
        };
    };
    const auto text = [](std::string& field) {
        return [&field](const std::string& value) {
            field = value;
            return Verdict{};
        };
    };
    duvanto::options::Parser parser("duvanto-quote-record");
    parser.value("--url", text(options.url))
        .value("--symbol", text(options.symbol))
        .value("--service", text(options.serviceBase))
        .value("--out", text(options.out))
        .value("--polls", whole(1, duvanto::sim::kMaxPolls, "poll count",
                                [&](long n) { options.polls = static_cast<int>(n); }))
        .value("--interval", whole(0, 3'600'000, "interval",
                                   [&](long n) { options.interval = std::chrono::milliseconds(n); }))
        .value("--timeout", whole(1, 600'000, "timeout",
                                  [&](long n) { options.timeout = std::chrono::milliseconds(n); }))
        .value("--header",
               [&](const std::string& value) -> Verdict {
                   const std::size_t colon = value.find(':');
                   if (colon == std::string::npos || colon == 0)
                       return "bad header " + value;
                   std::string headerValue = value.substr(colon + 1);
                   while (!headerValue.empty() && headerValue.front() == ' ')
                       headerValue.erase(0, 1);
                   options.headers.emplace_back(value.substr(0, colon), headerValue);
                   return {};
               })
        .flag("--get", [&] { options.post = false; });
    switch (parser.parse(argc, argv, std::cerr)) {
        case duvanto::options::Parser::Outcome::Help:
            Usage(std::cout);
            return 0;
        case duvanto::options::Parser::Outcome::Fault:
            return 2;
        case duvanto::options::Parser::Outcome::Run:
            break;
    }
    if ((options.url.empty() == options.symbol.empty()) || options.out.empty()) {
        parser.fault(std::cerr, "--out and one of --symbol and --url are needed");
        return 2;
    }

    const auto summary = duvanto::sim::RecordPolls(options, std::cerr);
    if (!summary)
        return 1;
    std::cout << "recorded " << summary->recorded << " answers to " << options.out;
    if (summary->failed > 0)
        std::cout << " (" << summary->failed << " polls failed)";
    std::cout << std::endl;
    return summary->recorded > 0 ? 0 : 1;
}
