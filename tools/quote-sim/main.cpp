// duvanto-quote-sim: a stand-in for the quote service with a simulated market behind it.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CheckedFile.h"
#include "core/PrintableText.h"
#include "core/RecordFile.h"
#include "tools/options/Options.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

namespace {

using duvanto::sim::SimOptions;

// The order-flow options and their parameter keys, as in a regime text ("busy:size=8").
constexpr std::pair<const char*, const char*> kFlowOptions[] = {
    {"--limit-rate", "limit"},     {"--marketable-rate", "marketable"},
    {"--rest-seconds", "rest"},    {"--size-lots", "size"},
    {"--size-sigma", "sigma"},     {"--size-tail", "tail"},
    {"--publish-seconds", "publish"},
};

void Usage(std::ostream& out) {
    out << "usage: duvanto-quote-sim [options]\n"
           "\n"
           "Serves GET and POST /list=<symbol>[,<symbol>...] in the quote service's form (one\n"
           "statement per symbol, GBK) from simulated limit order books, and /truth/<symbol>: the\n"
           "true orders, front first, behind the ten levels of the last snapshot served. GET\n"
           "/suggest/type=&key=<typed>&name=<variable> answers the vendor's suggestion form for\n"
           "its stocks (by code, 拼音 initials or name), so that completion works offline.\n"
           "\n"
           "  --port N          port on 127.0.0.1 (default 8080; 0 picks a free one)\n"
           "  --host ADDRESS    address to listen on (default 127.0.0.1)\n"
           "  --seed N          seed of the random order flow (default 1); same seed, same market\n"
           "  --speed X         simulated seconds per real second (default 1)\n"
           "  --step S          instead of following real time, move the clock on S simulated\n"
           "                    seconds at every /list= request (reproducible sessions)\n"
           "  --symbols LIST    comma-separated stocks (default sz002066,sz000002,sh600000,\n"
           "                    sh601398,sz300750); each SYMBOL or SYMBOL:NAME:PREVCLOSE, e.g.\n"
           "                    sz300001:特锐德:12.34; unknown symbols answer var "
           "hq_str_<s>=\"\";\n"
           "                    each stock is its own market, with its own seed and name\n"
           "  --symbols-file FILE  the same, one SYMBOL[:NAME:PREVCLOSE] per line (# comments):\n"
           "                    a watchlist of hundreds of stocks; replaces --symbols\n"
           "  --suspend LIST    comma-separated symbols among them quoted as suspended (their\n"
           "                    previous close, no trade, status 03)\n"
           "  --date YYYY-MM-DD first trading day (default today)\n"
           "  --start HH:MM:SS  session time at which the clock starts (default 09:30:00)\n"
           "  --regime NAME     order flow: normal (default), thin (a third of the flow, orders\n"
           "                    resting longer) or busy (2.5 times the flow), a realistic\n"
           "                    market: power-law order sizes on round lots, most cancellations\n"
           "                    within seconds of joining, a quote published every 3 s;\n"
           "                    classic-normal, classic-thin, classic-busy: the first\n"
           "                    simulator's market (log-normal sizes, memoryless cancellation,\n"
           "                    a quote as of every request). The options below change one\n"
           "                    parameter of it, whichever order they come in\n"
           "  --limit-rate X    limit orders per second (normal 3, classic 2.5)\n"
           "  --marketable-rate X  marketable orders per second (0.45)\n"
           "  --rest-seconds X  mean time an order rests before it is cancelled (normal 600, of\n"
           "                    the orders not cancelled within seconds; classic 166.7)\n"
           "  --size-lots X     classic: median order size in lots, log-normal (4)\n"
           "  --size-sigma X    classic: spread of the log of the order size (1)\n"
           "  --size-tail X     realistic: P(size >= x lots) = x^-X (1.3)\n"
           "  --publish-seconds X  realistic: seconds between publications of the quote (3)\n"
           "  --track-order SIDE:PRICE:LOTS:POLL  an order of yours in the first stock (SIDE bid\n"
           "                    or ask, PRICE in yuan, LOTS whole lots), placed after the POLL-th\n"
           "                    answer for that stock and never cancelled; /truth/ then gives\n"
           "                    its shares ahead and filled\n"
           "  --replay FILE     serve the answers recorded by duvanto-quote-record, in order, one\n"
           "                    per request, bytes unchanged; the last one repeats\n"
           "  --script FILE     serve the non-empty lines of FILE (UTF-8, sent GBK) in order, one\n"
           "                    per request; the last one repeats; lines starting with # are "
           "skipped\n"
           "  --help            this text\n"
           "\n"
           "The clock runs 09:30-11:30 and 13:00-15:00 (the lunch break takes no time); after "
           "15:00\n"
           "the next weekday opens at the last price.\n";
}

// A line of a script is an answer: bounded as the window bounds an answer's body.
constexpr std::size_t kMaxLineBytes = duvanto::RecordReader::kDefaultMaxAnswerBytes;
// The replay serves from memory: a day's recording is a few megabytes, this is far beyond it.
constexpr unsigned long long kMaxHeldBytes = 256ULL << 20;

bool ReadScript(const std::string& path, std::vector<duvanto::RecordedAnswer>& answers,
                std::string& error) {
    const std::string shown = duvanto::PrintableText(path);
    unsigned long long held = 0;
    error = duvanto::ForEachLine(path, kMaxLineBytes, [&](std::string& line,
                                                          long long number) {
        if (line.empty() || line.front() == '#')
            return std::string();
        held += line.size();
        if (held > kMaxHeldBytes)
            return shown + ": more than " + std::to_string(kMaxHeldBytes >> 20) + " MiB of answers";
        try {
            answers.push_back({"", 200, "application/javascript; charset=GBK",
                               duvanto::testing::Utf8ToGbk(line + "\n")});
        } catch (const std::invalid_argument&) {
            return shown + ": line " + std::to_string(number) + " is not UTF-8";
        }
        return std::string();
    });
    if (!error.empty())
        return false;
    if (answers.empty())
        error = shown + ": no answers";
    return !answers.empty();
}

// The answers of a recording, through the window's own reader and its bounds. What the window
// would pass over is passed over here too, and said: damaged stretches in the middle, an answer
// over the exchange's bound (the window fails it), a cut end.
bool ReadReplay(const std::string& path, std::vector<duvanto::RecordedAnswer>& answers,
                std::string& error) {
    duvanto::RecordReader reader;
    if (!reader.open(path)) {
        error = duvanto::PrintableText(reader.error());
        return false;
    }
    const std::string shown = duvanto::PrintableText(path);
    unsigned long long held = 0;
    long long oversize = 0;
    duvanto::RecordedAnswer a;
    while (reader.next(a)) {
        if (a.oversize) {
            ++oversize;
            continue;
        }
        held += a.body.size() + a.contentType.size();
        if (held > kMaxHeldBytes) {
            error = shown + ": more than " + std::to_string(kMaxHeldBytes >> 20) +
                    " MiB of answers to serve";
            return false;
        }
        answers.push_back(std::move(a));
    }
    if (reader.damaged() > 0)
        std::cerr << "duvanto-quote-sim: " << shown << ": passed over " << reader.damaged() << " damaged stretch"
                  << (reader.damaged() == 1 ? "" : "es") << " (" << reader.damagedBytes()
                  << " bytes; first: " << reader.damageNote() << ")\n";
    if (oversize > 0)
        std::cerr << "duvanto-quote-sim: " << shown << ": passed over " << oversize << " answer"
                  << (oversize == 1 ? "" : "s") << " larger than "
                  << duvanto::RecordReader::kDefaultMaxAnswerBytes << " bytes\n";
    if (!reader.endNote().empty()) {
        error = shown + ": " + reader.endNote();
        return false;
    }
    return true;
}

// A number of seconds, 0 or more; nullopt for another text.
std::optional<double> Seconds(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0))
        return std::nullopt;
    return seconds;
}

std::chrono::sys_days Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} /
                                 static_cast<unsigned>(local.tm_mon + 1) /
                                 static_cast<unsigned>(local.tm_mday)};
}

}  // namespace

int main(int argc, char* argv[]) {
    SimOptions options;
    options.date = Today();
    // Parameters given one by one apply on top of the regime, wherever --regime comes.
    std::vector<std::pair<std::string, std::string>> flow;  // parameter key, value text
    std::vector<std::string> scripts;
    using duvanto::options::Verdict;
    duvanto::options::Parser parser("duvanto-quote-sim");
    parser
        .value("--port",
               [&](const std::string& value) -> Verdict {
                   char* end = nullptr;
                   const long port = std::strtol(value.c_str(), &end, 10);
                   if (*end != '\0' || port < 0 || port > 65535)
                       return "bad port " + value;
                   options.port = static_cast<int>(port);
                   return {};
               })
        .value("--host",
               [&](const std::string& value) {
                   options.host = value;
                   return Verdict{};
               })
        .value("--seed",
               [&](const std::string& value) -> Verdict {
                   char* end = nullptr;
                   options.seed = std::strtoull(value.c_str(), &end, 10);
                   if (*end != '\0' || value.empty())
                       return "bad seed " + value;
                   return {};
               })
        .value("--speed",
               [&](const std::string& value) -> Verdict {
                   const auto speed = Seconds(value);
                   if (!speed || *speed > 1e6)
                       return "bad speed " + value;
                   options.speed = *speed;
                   return {};
               })
        .value("--step",
               [&](const std::string& value) -> Verdict {
                   const auto step = Seconds(value);
                   if (!step || !(*step > 0) || *step > 1e6)
                       return "bad step " + value;
                   options.step = *step;
                   return {};
               })
        .value("--symbols",
               [&](const std::string& value) -> Verdict {
                   options.stocks.clear();
                   std::size_t start = 0;
                   for (;;) {
                       const std::size_t comma = value.find(',', start);
                       const std::string item = value.substr(start, comma - start);
                       const auto spec = duvanto::sim::ParseStockSpec(item);
                       if (!spec)
                           return "bad symbol " + item;
                       options.stocks.push_back(*spec);
                       if (comma == std::string::npos)
                           return {};
                       start = comma + 1;
                   }
               })
        .value("--symbols-file",
               [&](const std::string& value) -> Verdict {
                   options.stocks.clear();
                   const std::string shown = duvanto::PrintableText(value);
                   std::string why = duvanto::ForEachLine(
                       value, kMaxLineBytes, [&](std::string& line, long long number) {
                       if (number > 100000)
                           return shown + " has more than 100000 lines";
                       while (!line.empty() && line.back() == ' ')
                           line.pop_back();
                       if (line.empty() || line.front() == '#')
                           return std::string();
                       const auto spec = duvanto::sim::ParseStockSpec(line);
                       if (!spec)
                           return shown + ":" + std::to_string(number) + ": bad symbol " +
                                  duvanto::PrintableText(line);
                       options.stocks.push_back(*spec);
                       return std::string();
                   });
                   if (!why.empty())
                       return why;
                   if (options.stocks.empty())
                       return shown + " names no stock";
                   return {};
               })
        .value("--suspend",
               [&](const std::string& value) -> Verdict {
                   std::size_t start = 0;
                   for (;;) {
                       const std::size_t comma = value.find(',', start);
                       options.suspended.insert(value.substr(start, comma - start));
                       if (comma == std::string::npos)
                           return {};
                       start = comma + 1;
                   }
               })
        .value("--date",
               [&](const std::string& value) -> Verdict {
                   const auto date = duvanto::sim::ParseDate(value);
                   if (!date)
                       return "bad date " + value;
                   options.date = *date;
                   return {};
               })
        .value("--start",
               [&](const std::string& value) -> Verdict {
                   const auto start = duvanto::sim::SessionSecondsOf(value);
                   if (!start)
                       return "start must be a time in 09:30-11:30 or 13:00-15:00";
                   options.start = *start;
                   return {};
               })
        .value("--regime",
               [&](const std::string& value) -> Verdict {
                   const auto params = duvanto::sim::RegimeParams(value);
                   if (!params)
                       return "unknown regime " + value;
                   options.market = *params;
                   return {};
               })
        .value("--track-order",
               [&](const std::string& value) -> Verdict {
                   const auto tracked = duvanto::sim::ParseTrackedOrder(value);
                   if (!tracked)
                       return "bad order " + value +
                              " (SIDE:PRICE:LOTS:POLL, e.g. bid:10.05:20:100)";
                   options.tracked = tracked->first;
                   options.trackedAfterPoll = tracked->second;
                   return {};
               })
        .value("--replay",
               [&](const std::string& value) -> Verdict {
                   std::string error;
                   std::vector<duvanto::RecordedAnswer> answers;
                   if (!ReadReplay(value, answers, error))
                       return error;
                   if (answers.empty())
                       return duvanto::PrintableText(value) + " holds no answers";
                   options.answers = std::move(answers);
                   return {};
               })
        .value("--script", [&](const std::string& value) {
            scripts.push_back(value);
            return Verdict{};
        });
    for (const auto& [option, key] : kFlowOptions) {
        parser.value(option, [&flow, name = std::string(option), param = key](
                                 const std::string& value) -> Verdict {
            duvanto::sim::MarketParams scratch;
            if (!duvanto::sim::SetFlowParameter(scratch, param, value))
                return "bad " + name.substr(2) + " " + value;
            flow.emplace_back(param, value);
            return {};
        });
    }
    switch (parser.parse(argc, argv, std::cerr)) {
        case duvanto::options::Parser::Outcome::Help:
            Usage(std::cout);
            return 0;
        case duvanto::options::Parser::Outcome::Fault:
            return 2;
        case duvanto::options::Parser::Outcome::Run:
            break;
    }
    for (const std::string& script : scripts) {
        std::string error;
        if (!ReadScript(script, options.answers, error)) {
            std::cerr << "duvanto-quote-sim: " << error << "\n";
            return 2;
        }
    }

    for (const auto& [key, value] : flow) {
        duvanto::sim::SetFlowParameter(options.market, key, value);
    }

    // Signals are taken synchronously below; block them before the server's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const bool fixed = !options.answers.empty();
        const std::size_t count = options.answers.size();
        std::string symbols;
        for (const auto& s : options.stocks) symbols += (symbols.empty() ? "" : ",") + s.symbol;
        duvanto::sim::SimServer server(std::move(options));
        if (fixed) {
            std::cout << "serving " << count << " fixed answers on " << server.base() << std::endl;
        } else {
            std::cout << "simulating " << symbols << " on " << server.base() << "<symbol>"
                      << std::endl;
        }
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "duvanto-quote-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
