#pragma once

// The simulator's HTTP face. In market mode it answers GET and POST /list=<symbol>[,<symbol>..]
// with one statement per symbol as of the simulated clock, GBK-encoded (each stock its own market
// with its own seed and name; a symbol it does not simulate gets the empty statement the service
// gives an unknown code), and /truth/<symbol>
// with the true orders behind the last snapshot it served of that symbol. In replay and script
// modes it serves a fixed list of answers in order, one per /list= request, the last one
// repeating once the list is used up. In every mode it also answers the vendor's suggestion
// form, GET /suggest/type=&key=<typed>&name=<variable>, for its own stocks, ranked as the
// program ranks them, so that completion can be tried without the network.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/RecordFile.h"
#include "core/StockSearch.h"
#include "tools/quote-sim/Market.h"

namespace httplib {
class Server;
}

namespace duvanto::sim {

struct SimOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    uint64_t seed = 1;
    double speed = 1.0;  // simulated seconds per real second
    // When set, each /list= request moves the clock on by this many simulated seconds instead
    // of following real time: a poll-driven, reproducible session.
    std::optional<double> step;
    std::vector<StockSpec> stocks = DefaultStocks();
    std::chrono::sys_days date{std::chrono::year{2024} / 3 / 15};
    double start = 0;     // session seconds at which the clock starts (0 = 09:30:00)
    MarketParams market = RealisticMarket();  // order flow of every simulated stock
    // An order of the user's in the first stock, placed right after the `afterPoll`-th answer
    // served for that stock (1-based); the truth then tells its place.
    std::optional<TrackedOrder> tracked;
    long long trackedAfterPoll = 0;
    std::vector<RecordedAnswer> answers;  // non-empty: replay/script mode
    // Stocks served as suspended: quoted with their previous close, no trade, status "03".
    std::set<std::string> suspended;
};

// Seed of one stock's market, from the session seed and the symbol.
uint64_t StockSeed(uint64_t seed, const std::string& symbol);

class SimServer final {
public:
    // Binds at once (throws std::runtime_error if it cannot) and serves from its own threads.
    explicit SimServer(SimOptions options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    int port() const { return port_; }
    std::string base() const;  // "http://<host>:<port>/list="
    std::string suggestBase() const;  // "http://<host>:<port>/suggest/"
    // The answer to the suggestion form for the typed text (UTF-8), GBK.
    std::string answerSuggest(const std::string& typed, const std::string& variable) const;

    // The answer to /list=<symbols> now, GBK: what a request would get (and it counts as one).
    std::string answerList(const std::string& symbols);
    // The truth JSON for a symbol's last served snapshot; nullopt if none was served.
    std::optional<std::string> truth(const std::string& symbol) const;
    // The last served snapshot of a symbol.
    std::optional<Snapshot> lastSnapshot(const std::string& symbol) const;

private:
    double simulatedElapsed();

    SimOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, Market> markets_;
    std::map<std::string, Snapshot> served_;
    std::map<std::string, Snapshot> servedBefore_;  // the one served before, for the intervals
    std::map<std::string, long long> polls_;        // answers served per symbol
    double advanced_ = 0;  // simulated seconds run so far
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::size_t nextAnswer_ = 0;
    StockIndex names_;  // the simulated stocks, for the suggestion form

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace duvanto::sim
