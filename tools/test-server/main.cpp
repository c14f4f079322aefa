// duvanto-test-server: serves the answers in a file, one per request, on 127.0.0.1, for trying
// the window by hand against fixed records. Runs until interrupted.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "core/CheckedFile.h"
#include "core/PrintableText.h"
#include "tools/options/Options.h"
#include "tools/test-server/ScriptedServer.h"

namespace {

// The answers are held in memory and each is one answer of the service: a hand-written file of
// records is a few kilobytes, these are far beyond it.
constexpr unsigned long long kMaxFileBytes = 64ULL << 20;
constexpr std::size_t kMaxLineBytes = 1 << 20;

void Usage() {
    std::cout
        << "usage: duvanto-test-server --file FILE [--port N] [--raw] [--loop]\n"
           "\n"
           "Serves each non-empty line of FILE, in order, as the answer to one request on\n"
           "http://127.0.0.1:N/ (any path, GET or POST); after the last line the last answer "
           "repeats.\n"
           "\n"
           "  --file FILE  the answers, one per line, e.g. var hq_str_sz002066=\"...\";\n"
           "  --port N     port to listen on (default 0: any free port, printed at start)\n"
           "  --raw        send the lines' bytes as they are (default: lines are UTF-8 and are\n"
           "               sent encoded GBK, as the real service does)\n"
           "  --loop       start again at the first line after the last one\n"
           "  --help       this text\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string file;
    int port = 0;
    bool raw = false;
    bool loop = false;
    using duvanto::options::Verdict;
    duvanto::options::Parser parser("duvanto-test-server", "");
    parser
        .value("--file",
               [&](const std::string& value) {
                   file = value;
                   return Verdict{};
               })
        .value("--port",
               [&](const std::string& value) -> Verdict {
                   char* end = nullptr;
                   const long n = std::strtol(value.c_str(), &end, 10);
                   if (value.empty() || *end != '\0' || n < 0 || n > 65535)
                       return "bad port " + value;
                   port = static_cast<int>(n);
                   return {};
               })
        .flag("--raw", [&] { raw = true; })
        .flag("--loop", [&] { loop = true; });
    switch (parser.parse(argc, argv, std::cerr)) {
        case duvanto::options::Parser::Outcome::Help:
            Usage();
            return 0;
        case duvanto::options::Parser::Outcome::Fault:
            Usage();
            return 2;
        case duvanto::options::Parser::Outcome::Run:
            break;
    }
    if (file.empty()) {
        parser.fault(std::cerr, "--file is needed");
        Usage();
        return 2;
    }

    // A name can lead to a pipe, a device or a file of gigabytes: the checked open refuses each
    // before anything is read.
    const std::string shown = duvanto::PrintableText(file);
    std::vector<duvanto::testing::ScriptedResponse> answers;
    const std::string why = duvanto::ForEachLine(
        file, kMaxLineBytes,
        [&](std::string& line, long long number) {
            if (line.empty())
                return std::string();
            line += '\n';
            try {
                answers.push_back(duvanto::testing::ScriptedResponse::record(
                    raw ? line : duvanto::testing::Utf8ToGbk(line)));
            } catch (const std::invalid_argument&) {
                return shown + ": line " + std::to_string(number) +
                       " is not UTF-8 (use --raw for GBK files)";
            }
            return std::string();
        },
        kMaxFileBytes);
    if (!why.empty()) {
        std::cerr << why << "\n";
        return 1;
    }
    if (answers.empty()) {
        std::cerr << shown << " holds no answers\n";
        return 1;
    }

    // Signals are taken synchronously below; block them before the server's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    duvanto::testing::ScriptedServer server(port);
    for (const auto& a : answers) server.enqueue(a);
    server.setDefault(answers.back());
    std::cout << "serving " << answers.size() << " answers on " << server.base() << std::endl;

    const timespec tick{0, 200'000'000};
    for (;;) {
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
        if (loop && server.pendingCount() < answers.size()) {
            for (const auto& a : answers) server.enqueue(a);
        }
    }
    std::cout << "served " << server.requestCount() << " requests" << std::endl;
    return 0;
}
