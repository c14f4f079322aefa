#include "tools/quote-sim/SimServer.h"

#include <httplib.h>

#include <cctype>
#include <stdexcept>

#include "core/Suggest.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {

namespace {
constexpr const char* kContentType = "application/javascript; charset=GBK";

// The value of `name=` in "type=&key=...&name=...", with what is left %-encoded decoded.
std::string FormValue(const std::string& form, const std::string& name) {
    const std::string start = name + "=";
    std::size_t at = form.compare(0, start.size(), start) == 0 ? 0 : form.find("&" + start);
    if (at == std::string::npos)
        return {};
    at += at == 0 ? start.size() : start.size() + 1;
    const std::string raw = form.substr(at, form.find('&', at) - at);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i] == '+' ? ' ' : raw[i];
        }
    }
    return out;
}

// A stock that does not trade today, as the service quotes it: its name and previous close, no
// open, price or book, and a status other than "00".
std::string SuspendedStatement(const Market& market) {
    const Snapshot now = market.snapshot();
    testing::SampleQuote q;
    q.symbol = now.symbol;
    q.name = now.name;
    q.prevClose = static_cast<long long>(market.prevClose()) * 10;
    q.open = q.last = q.high = q.low = 0;
    q.volume = 0;
    q.turnover = 0;
    for (int i = 0; i < 5; ++i) {
        q.bidPrice[i] = q.askPrice[i] = 0;
        q.bidVolume[i] = q.askVolume[i] = 0;
    }
    q.date = now.date;
    q.time = now.time;
    q.status = "03";
    return testing::SampleStatementUtf8(q);
}
}  // namespace

uint64_t StockSeed(uint64_t seed, const std::string& symbol) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (const unsigned char c : symbol) h = (h ^ c) * 1099511628211ULL;
    return seed ^ h;
}

SimServer::SimServer(SimOptions options)
    : options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
    for (const StockSpec& spec : options_.stocks) {
        markets_.try_emplace(spec.symbol, spec, StockSeed(options_.seed, spec.symbol),
                             options_.date, options_.start, options_.market);
        if (const auto market = MarketOfPrefix(spec.symbol.substr(0, 2)))
            names_.add({*market, spec.symbol.substr(2), spec.name});
    }

    auto list = [this](const httplib::Request& req, httplib::Response& res) {
        if (options_.answers.empty()) {
            res.set_content(answerList(req.matches[1]), kContentType);
            return;
        }
        std::lock_guard lock(mutex_);
        const RecordedAnswer& a =
            options_.answers[std::min(nextAnswer_, options_.answers.size() - 1)];
        ++nextAnswer_;
        res.status = a.status;
        res.set_content(a.body, a.contentType.empty() ? kContentType : a.contentType.c_str());
    };
    http_->Get(R"(/list=(.*))", list);
    http_->Post(R"(/list=(.*))", list);
    http_->Get(R"(/suggest/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string form = req.matches[1];
        res.set_content(answerSuggest(FormValue(form, "key"), FormValue(form, "name")),
                        kContentType);
    });
    http_->Get(R"(/truth/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const auto json = truth(req.matches[1]);
        if (!json) {
            res.status = 404;
            res.set_content("{\"error\":\"no snapshot of this symbol served yet\"}\n",
                            "application/json");
            return;
        }
        res.set_content(*json, "application/json; charset=utf-8");
    });

    port_ = options_.port == 0
                ? http_->bind_to_any_port(options_.host)
                : (http_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on " + options_.host + ":" +
                                 std::to_string(options_.port));
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
}

SimServer::~SimServer() {
    http_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string SimServer::base() const {
    return "http://" + options_.host + ":" + std::to_string(port_) + "/list=";
}

std::string SimServer::suggestBase() const {
    return "http://" + options_.host + ":" + std::to_string(port_) + "/suggest/";
}

std::string SimServer::answerSuggest(const std::string& typed, const std::string& variable) const {
    std::vector<StockEntry> entries;
    for (const StockMatch& m : names_.search(typed)) entries.push_back(m.entry);
    std::string statement = SuggestStatement(entries);
    // The service names the variable as asked, in characters that keep the statement valid.
    bool plain = !variable.empty();
    for (const char c : variable) {
        plain = plain && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '_');
    }
    if (plain)
        statement.replace(4, kSuggestVariable.size(), variable);
    return testing::Utf8ToGbk(statement);
}

double SimServer::simulatedElapsed() {
    if (options_.step)
        return advanced_ + *options_.step;
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - started_;
    return real.count() * options_.speed;
}

std::string SimServer::answerList(const std::string& symbols) {
    std::lock_guard lock(mutex_);
    const double target = simulatedElapsed();
    if (target > advanced_) {
        for (auto& [symbol, market] : markets_) market.advanceBy(target - advanced_);
        advanced_ = target;
    }
    std::string body;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = symbols.find(',', start);
        const std::string symbol = symbols.substr(start, comma - start);
        if (!symbol.empty()) {
            const auto it = markets_.find(symbol);
            if (it == markets_.end()) {
                // Echoed as the service does, but only in characters that keep the statement
                // well formed.
                std::string shown = symbol;
                for (char& c : shown) {
                    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                       (c >= 'A' && c <= 'Z') || c == '_';
                    if (!plain)
                        c = '_';
                }
                body += testing::EmptyStatement(shown);
            } else if (options_.suspended.count(symbol)) {
                body += SuspendedStatement(it->second);
            } else {
                Snapshot s = it->second.snapshot();
                body += RecordStatement(s);
                const auto was = served_.find(symbol);
                if (was != served_.end())
                    servedBefore_[symbol] = std::move(was->second);
                served_[symbol] = std::move(s);
                const long long served = ++polls_[symbol];
                if (options_.tracked && served == options_.trackedAfterPoll &&
                    symbol == options_.stocks.front().symbol) {
                    it->second.track(*options_.tracked);
                }
            }
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return testing::Utf8ToGbk(body);
}

std::optional<std::string> SimServer::truth(const std::string& symbol) const {
    std::lock_guard lock(mutex_);
    const auto it = served_.find(symbol);
    if (it == served_.end())
        return std::nullopt;
    const auto before = servedBefore_.find(symbol);
    return TruthJson(it->second, before == servedBefore_.end() ? nullptr : &before->second);
}

std::optional<Snapshot> SimServer::lastSnapshot(const std::string& symbol) const {
    std::lock_guard lock(mutex_);
    const auto it = served_.find(symbol);
    if (it == served_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace duvanto::sim
