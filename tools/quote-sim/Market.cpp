#include "tools/quote-sim/Market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/TradingDay.h"

namespace duvanto::sim {

namespace {

// Event rates per second of session time at activity 1 come from MarketParams. Cancellations
// are per resting order, which keeps the depth of the book stationary at a few hundred orders.
// Levels seeded on each side at the open, and how far from the best a new order may land.
constexpr int kSeedLevels = 15;
constexpr int kMaxDepthTicks = 30;

struct KnownStock {
    const char* symbol;
    const char* name;
    int prevClose;
    double activity;
};
// Real-looking names, one with the space that some real names carry.
constexpr KnownStock kKnown[] = {
    {"sz002066", "瑞泰科技", 1005, 1.0},  {"sz000002", "万 科Ａ", 980, 1.6},
    {"sh600000", "浦发银行", 714, 1.3},   {"sh601398", "工商银行", 512, 1.8},
    {"sz300750", "宁德时代", 18050, 1.2},
};

bool IsSymbol(const std::string& s) {
    if (s.size() != 8 || (s.compare(0, 2, "sh") != 0 && s.compare(0, 2, "sz") != 0))
        return false;
    return std::all_of(s.begin() + 2, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> ParseCents(const std::string& text) {
    // "12.34", "12.3", "12": yuan with at most two decimals.
    int whole = 0, cents = 0, decimals = -1;
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (c == '.') {
            if (decimals >= 0)
                return std::nullopt;
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            if (decimals < 0) {
                if (whole > 1'000'000)
                    return std::nullopt;
                whole = whole * 10 + (c - '0');
            } else if (++decimals <= 2) {
                cents = cents * 10 + (c - '0');
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (decimals == 1)
        cents *= 10;
    const int total = whole * 100 + cents;
    return total > 0 ? std::optional<int>(total) : std::nullopt;
}

}  // namespace

MarketParams RealisticMarket() {
    MarketParams p;
    p.realistic = true;
    p.limitRate = 3.0;
    // Orders that are not withdrawn at once rest ten minutes on average.
    p.cancelPerOrder = 1.0 / 600;
    return p;
}

std::optional<MarketParams> RegimeParams(const std::string& name) {
    const bool classic = name.rfind("classic-", 0) == 0;
    const std::string flow = classic ? name.substr(8) : name;
    // The classic market is the first simulator's, as it was.
    MarketParams p = classic ? MarketParams{} : RealisticMarket();
    if (flow == "normal")
        return p;
    if (flow == "thin") {
        p.limitRate /= 3;
        p.marketableRate /= 3;
        p.cancelPerOrder /= 1.5;
        return p;
    }
    if (flow == "busy") {
        p.limitRate *= 2.5;
        p.marketableRate *= 2.5;
        return p;
    }
    if (!classic) {
        for (const auto& [member, text] : MarketFamily()) {
            if (member == name && text != name)
                return ParseRegime(text);
        }
    }
    return std::nullopt;
}

bool SetFlowParameter(MarketParams& params, const std::string& key, const std::string& value) {
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0')
        return false;
    if (key == "round" || key == "fleeting") {
        if (!(x >= 0) || x > 1)
            return false;
        (key == "round" ? params.roundShare : params.quickCancelShare) = x;
        return true;
    }
    // Bounded so that a session stays a few hundred thousand events an hour.
    if (!(x > 0) || x > 1000)
        return false;
    if (key == "step") {
        if (x != std::floor(x) || x > 100)
            return false;
        params.priceStep = static_cast<int>(x);
    } else if (key == "from") {
        params.sizeFromLots = x;
    } else if (key == "limit") {
        params.limitRate = x;
    } else if (key == "marketable") {
        params.marketableRate = x;
    } else if (key == "rest") {
        params.cancelPerOrder = 1.0 / x;
    } else if (key == "size") {
        params.sizeMedianLots = x;
    } else if (key == "sigma") {
        params.sizeSigma = x;
    } else if (key == "tail") {
        params.sizeTail = x;
    } else if (key == "publish") {
        params.publishSeconds = x;
    } else {
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> MarketFamily() {
    return {
        {"normal", "normal"},
        {"thin", "thin"},
        {"busy", "busy"},
        // A dear stock's book: orders spread over ten ticks, most of them large, so a level
        // holds one to three orders and the spread is often several ticks wide.
        {"sparse", "thin:step=10:from=5"},
        {"sparse-busy", "normal:step=10:from=5"},
        {"light-tail", "normal:tail=2.5:round=0"},
        {"light-tail-round", "normal:tail=2.5:round=0.6"},
        {"heavy-tail", "normal:tail=1.05:round=0"},
        {"heavy-tail-round", "normal:tail=1.05:round=0.6"},
        {"short-lived", "normal:rest=60"},
        {"long-lived", "normal:rest=900"},
        {"fleeting-fifth", "normal:fleeting=0.2"},
        {"fleeting-half", "normal:fleeting=0.5"},
    };
}

std::optional<MarketParams> ParseRegime(const std::string& text) {
    std::size_t colon = text.find(':');
    auto params = RegimeParams(text.substr(0, colon));
    while (params && colon != std::string::npos) {
        const std::size_t next = text.find(':', colon + 1);
        const std::string item = text.substr(colon + 1, next - colon - 1);
        colon = next;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos ||
            !SetFlowParameter(*params, item.substr(0, eq), item.substr(eq + 1)))
            return std::nullopt;
    }
    return params;
}

std::optional<std::pair<TrackedOrder, long long>> ParseTrackedOrder(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() != 4 || (parts[0] != "bid" && parts[0] != "ask"))
        return std::nullopt;
    const auto cents = ParseCents(parts[1]);
    auto whole = [](const std::string& digits, long long most) -> std::optional<long long> {
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const long long n = std::stoll(digits);
        return n >= 1 && n <= most ? std::optional<long long>(n) : std::nullopt;
    };
    // At most one order's bound of lots; polls of a few years at 1.5 s.
    const auto lots = whole(parts[2], 10000);
    const auto poll = whole(parts[3], 100'000'000);
    if (!cents || !lots || !poll)
        return std::nullopt;
    TrackedOrder order;
    order.side = parts[0] == "bid" ? BookSide::Bid : BookSide::Ask;
    order.price = *cents;
    order.shares = *lots * kLot;
    return std::pair{order, *poll};
}

// ---- OrderBook ---------------------------------------------------------------------------

std::vector<Trade> OrderBook::add(BookSide side, int price, long long shares, double time) {
    std::vector<Trade> trades;
    lastRested_ = 0;
    auto match = [&](auto& opposite, auto crosses) {
        while (shares > 0 && !opposite.empty() && crosses(opposite.begin()->first)) {
            auto it = opposite.begin();
            Level& level = it->second;
            Order& front = level.orders.front();
            const long long filled = std::min(shares, front.shares);
            trades.push_back({it->first, filled});
            shares -= filled;
            front.shares -= filled;
            level.total -= filled;
            if (front.shares == 0) {
                forget(front.id);
                level.orders.pop_front();
            }
            if (level.orders.empty())
                opposite.erase(it);
        }
    };
    if (side == BookSide::Bid) {
        match(asks_, [price](int ask) { return ask <= price; });
    } else {
        match(bids_, [price](int bid) { return bid >= price; });
    }
    if (shares > 0)
        rest(side, price, shares, time);
    return trades;
}

void OrderBook::rest(BookSide side, int price, long long shares, double time) {
    const uint64_t id = nextId_++;
    lastRested_ = id;
    Level& level = side == BookSide::Bid ? bids_[price] : asks_[price];
    level.orders.push_back({id, shares, time});
    level.total += shares;
    where_[id] = {side, price, live_.size()};
    live_.push_back(id);
}

void OrderBook::forget(uint64_t id) {
    const auto it = where_.find(id);
    const std::size_t index = it->second.liveIndex;
    const uint64_t moved = live_.back();
    live_[index] = moved;
    where_[moved].liveIndex = index;
    live_.pop_back();
    where_.erase(id);
}

bool OrderBook::cancel(uint64_t id) {
    const auto it = where_.find(id);
    if (it == where_.end())
        return false;
    const Where w = it->second;
    auto drop = [&](auto& sideMap) {
        const auto levelIt = sideMap.find(w.price);
        auto& orders = levelIt->second.orders;
        const auto order =
            std::find_if(orders.begin(), orders.end(), [id](const Order& o) { return o.id == id; });
        levelIt->second.total -= order->shares;
        orders.erase(order);
        if (orders.empty())
            sideMap.erase(levelIt);
    };
    if (w.side == BookSide::Bid) {
        drop(bids_);
    } else {
        drop(asks_);
    }
    forget(id);
    return true;
}

std::optional<QueuePlace> OrderBook::place(uint64_t id) const {
    const auto it = where_.find(id);
    if (it == where_.end())
        return std::nullopt;
    const Level& level =
        it->second.side == BookSide::Bid ? bids_.at(it->second.price) : asks_.at(it->second.price);
    QueuePlace place;
    for (const Order& o : level.orders) {
        if (o.id == id) {
            place.remaining = o.shares;
            return place;
        }
        place.ahead += o.shares;
    }
    return std::nullopt;
}

void OrderBook::clear() {
    bids_.clear();
    asks_.clear();
    where_.clear();
    live_.clear();
}

std::optional<int> OrderBook::best(BookSide side) const {
    if (side == BookSide::Bid) {
        return bids_.empty() ? std::nullopt : std::optional<int>(bids_.begin()->first);
    }
    return asks_.empty() ? std::nullopt : std::optional<int>(asks_.begin()->first);
}

std::vector<std::pair<int, const Level*>> OrderBook::top(BookSide side, std::size_t n) const {
    std::vector<std::pair<int, const Level*>> out;
    auto collect = [&](const auto& sideMap) {
        for (auto it = sideMap.begin(); it != sideMap.end() && out.size() < n; ++it) {
            out.emplace_back(it->first, &it->second);
        }
    };
    if (side == BookSide::Bid) {
        collect(bids_);
    } else {
        collect(asks_);
    }
    return out;
}

// ---- Stocks, clock and dates ---------------------------------------------------------------

std::vector<StockSpec> DefaultStocks() {
    std::vector<StockSpec> out;
    for (const KnownStock& k : kKnown) out.push_back({k.symbol, k.name, k.prevClose, k.activity});
    return out;
}

std::optional<StockSpec> ParseStockSpec(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() > 3 || !IsSymbol(parts[0]))
        return std::nullopt;
    StockSpec spec{parts[0], "模拟" + parts[0].substr(2), 1000, 1.0};
    for (const KnownStock& k : kKnown) {
        if (parts[0] == k.symbol)
            spec = {k.symbol, k.name, k.prevClose, k.activity};
    }
    if (parts.size() >= 2) {
        if (parts[1].empty())
            return std::nullopt;
        spec.name = parts[1];
    }
    if (parts.size() == 3) {
        const auto cents = ParseCents(parts[2]);
        if (!cents)
            return std::nullopt;
        spec.prevClose = *cents;
    }
    return spec;
}

// Session seconds count the continuous sessions without the lunch break: the morning's first.
constexpr int kMorningSeconds = TradingDay::kMorningClose - TradingDay::kMorningOpen;

std::string ClockText(double sessionSeconds, bool millis) {
    const double t = sessionSeconds;
    const double clock = t < kMorningSeconds ? TradingDay::kMorningOpen + t
                                             : TradingDay::kAfternoonOpen + (t - kMorningSeconds);
    long long ms = static_cast<long long>(std::floor(clock * 1000));
    const long long total = ms / 1000;
    char text[32];
    if (millis) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", total / 3600,
                      total / 60 % 60, total % 60, ms % 1000);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    }
    return text;
}

std::optional<double> SessionSecondsOf(const std::string& clock) {
    int h = 0, m = 0, s = 0;
    char tail = 0;
    if (std::sscanf(clock.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail) != 3)
        return std::nullopt;
    if (m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    const int t = h * 3600 + m * 60 + s;
    if (t >= TradingDay::kMorningOpen && t <= TradingDay::kMorningClose)
        return t - TradingDay::kMorningOpen;
    if (t >= TradingDay::kAfternoonOpen && t <= TradingDay::kClose)
        return kMorningSeconds + (t - TradingDay::kAfternoonOpen);
    return std::nullopt;
}

std::string DateText(std::chrono::sys_days date) {
    const std::chrono::year_month_day ymd{date};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::optional<std::chrono::sys_days> ParseDate(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    if (!ymd.ok())
        return std::nullopt;
    return std::chrono::sys_days{ymd};
}

// ---- Market --------------------------------------------------------------------------------

Market::Market(StockSpec spec, uint64_t seed, std::chrono::sys_days date, double start,
               MarketParams params)
    : spec_(std::move(spec)),
      params_(params),
      rng_(seed),
      date_(date),
      prevClose_(spec_.prevClose) {
    // The service's publications fall at their own moments, not in step with anyone's polls.
    if (params_.realistic && params_.publishSeconds > 0)
        phase_ = rng_.uniform() * params_.publishSeconds;
    openDay();
    // The session may start later than the open; the book then has had that long to evolve.
    advanceBy(std::clamp(start, 0.0, kSessionSeconds));
}

int Market::priceStep() const {
    // Dearer stocks spread their orders over more ticks, as real books do.
    return params_.priceStep > 0 ? params_.priceStep : std::max(1, prevClose_ / 1000);
}

int Market::clampPrice(int price) const {
    return std::clamp(price, limitDown_, limitUp_);
}

void Market::openDay() {
    using namespace std::chrono;
    // Limit prices: previous close +-10 %, rounded half up to the cent.
    limitUp_ = static_cast<int>((static_cast<long long>(prevClose_) * 110 + 50) / 100);
    limitDown_ = static_cast<int>((static_cast<long long>(prevClose_) * 90 + 50) / 100);
    book_.clear();
    cancels_ = {};
    // A tracked order lives for one day.
    tracked_.reset();
    trackedId_ = 0;
    now_ = 0;

    // The call auction's result: an open near the previous close and its volume.
    const int drift = static_cast<int>(std::lround(rng_.normal() * 0.004 * prevClose_));
    open_ = last_ = high_ = low_ = clampPrice(prevClose_ + drift);
    const double auctionLots = static_cast<double>(20 + rng_.below(400)) * spec_.activity;
    volume_ = std::llround(auctionLots) * kLot;
    turnover_ = volume_ * open_ * 10;
    auction_ = volume_;
    bought_ = sold_ = 0;

    // Orders left from the auction, queued at 09:15-09:25.
    for (int k = 0; k < kSeedLevels; ++k) {
        for (const BookSide side : {BookSide::Bid, BookSide::Ask}) {
            const int gap = priceStep();
            const int price = side == BookSide::Bid ? open_ - 1 - k * gap : open_ + k * gap;
            if (price < limitDown_ || price > limitUp_)
                continue;
            std::vector<double> arrivals(1 + rng_.geometric(0.25));
            for (double& t : arrivals) t = -900 + rng_.uniform() * 600;
            // Time priority: a level queues its orders in the order they came.
            std::sort(arrivals.begin(), arrivals.end());
            for (const double t : arrivals) {
                book_.add(side, price, drawShares(), t);
                scheduleCancel(book_.lastRested());
            }
        }
    }
    nextEvent_ = rng_.exponential(totalRate());
    nextPublish_ = phase_;
    published_ = current();
}

double Market::totalRate() const {
    const double flow = spec_.activity * (params_.limitRate + params_.marketableRate);
    if (params_.realistic)
        return flow;  // cancellations are scheduled order by order
    return flow + params_.cancelPerOrder * static_cast<double>(book_.orderCount());
}

long long Market::drawShares() {
    if (params_.realistic)
        return drawPowerLawShares();
    // Lots are log-normal: mostly a few lots, now and then a few hundred.
    const double lots =
        std::exp(std::log(params_.sizeMedianLots) + params_.sizeSigma * rng_.normal());
    return std::clamp<long long>(std::llround(lots), 1, 3000) * kLot;
}

long long Market::drawPowerLawShares() {
    // Pareto from `sizeFromLots` (one lot by default), whole lots; an order holds at most 10,000
    // lots (1,000,000 shares, the exchanges' bound on one order).
    const double x = params_.sizeFromLots * std::pow(1.0 - rng_.uniform(), -1.0 / params_.sizeTail);
    long long lots = std::clamp<long long>(static_cast<long long>(std::floor(x)), 1, 10000);
    // People type round numbers: 5, 10, 20, 50, 100, 500 lots.
    if (lots >= 5 && rng_.chance(params_.roundShare)) {
        const long long step = lots < 20 ? 5 : lots < 100 ? 10 : lots < 500 ? 50 : 100;
        lots = std::max(step, (lots + step / 2) / step * step);
    }
    return lots * kLot;
}

void Market::scheduleCancel(uint64_t id) {
    if (!params_.realistic || id == 0)
        return;
    // Many orders are withdrawn within seconds (re-pricing, fleeting quotes); the others stay
    // long, so the older an order the less likely it is cancelled in the next second.
    const bool quick = rng_.chance(params_.quickCancelShare);
    const double life = quick ? rng_.exponential(1.0 / params_.quickCancelSeconds)
                              : rng_.exponential(params_.cancelPerOrder);
    cancels_.emplace(now_ + life, id);
}

void Market::record(const std::vector<Trade>& trades, BookSide taker) {
    for (const Trade& t : trades) {
        last_ = t.price;
        high_ = std::max(high_, t.price);
        low_ = std::min(low_, t.price);
        volume_ += t.shares;
        turnover_ += t.shares * t.price * 10;
        (taker == BookSide::Bid ? bought_ : sold_) += t.shares;
    }
}

void Market::addLimit() {
    const BookSide side = rng_.chance(0.5) ? BookSide::Bid : BookSide::Ask;
    const auto bestBid = book_.best(BookSide::Bid);
    const auto bestAsk = book_.best(BookSide::Ask);
    const int spread = priceStep();
    const int depth = std::min(rng_.geometric(0.28), kMaxDepthTicks) * spread +
                      static_cast<int>(rng_.below(static_cast<uint64_t>(spread)));
    int price;
    if (side == BookSide::Bid) {
        const int ref = bestAsk ? *bestAsk : (bestBid ? *bestBid + 1 : last_ + 1);
        price = ref - 1 - depth;
        // Inside a wide spread, some orders improve the best bid.
        if (bestBid && bestAsk && *bestAsk - *bestBid > 1 && rng_.chance(0.3))
            price = *bestBid + 1;
    } else {
        const int ref = bestBid ? *bestBid : (bestAsk ? *bestAsk - 1 : last_ - 1);
        price = ref + 1 + depth;
        if (bestBid && bestAsk && *bestAsk - *bestBid > 1 && rng_.chance(0.3))
            price = *bestAsk - 1;
    }
    record(book_.add(side, clampPrice(price), drawShares(), now_), side);
    scheduleCancel(book_.lastRested());
}

void Market::addMarketable() {
    // Buyers lean in when the price is below the previous close and sellers above, which keeps
    // the price wandering around it rather than running to a limit.
    const double lean = std::tanh((last_ - prevClose_) / (0.03 * prevClose_));
    const BookSide side = rng_.chance(0.5 - 0.15 * lean) ? BookSide::Bid : BookSide::Ask;
    const auto target = book_.best(side == BookSide::Bid ? BookSide::Ask : BookSide::Bid);
    if (!target)
        return;
    const int reach = std::min(rng_.geometric(0.6), 3) * priceStep();
    const int price = clampPrice(side == BookSide::Bid ? *target + reach : *target - reach);
    // The unfilled rest stays in the book at the order's limit.
    record(book_.add(side, price, drawShares() * 2, now_), side);
    scheduleCancel(book_.lastRested());
}

void Market::step() {
    const double limitRate = spec_.activity * params_.limitRate;
    const double marketableRate = spec_.activity * params_.marketableRate;
    const double cancelRate =
        params_.realistic ? 0.0 : params_.cancelPerOrder * static_cast<double>(book_.orderCount());
    const double pick = rng_.uniform() * (limitRate + marketableRate + cancelRate);
    if (pick < limitRate) {
        addLimit();
    } else if (pick < limitRate + marketableRate) {
        addMarketable();
    } else if (book_.orderCount() > 0) {
        const uint64_t id = book_.randomOrder(rng_);
        if (id != trackedId_)  // the tracked order is never cancelled
            book_.cancel(id);
    }
}

bool Market::track(const TrackedOrder& order) {
    if (tracked_ || order.shares <= 0 || order.shares % kLot != 0 || order.price < limitDown_ ||
        order.price > limitUp_) {
        return false;
    }
    tracked_ = order;
    record(book_.add(order.side, order.price, order.shares, now_), order.side);
    trackedId_ = book_.lastRested();  // 0: filled at once
    return true;
}

void Market::runUntil(double end) {
    const bool publishes = params_.realistic && params_.publishSeconds > 0;
    for (;;) {
        // The next of: an arrival, a scheduled cancellation, a publication.
        double next = nextEvent_;
        int kind = 0;
        if (!cancels_.empty() && cancels_.top().first < next) {
            next = cancels_.top().first;
            kind = 1;
        }
        if (publishes && nextPublish_ <= next) {
            next = nextPublish_;
            kind = 2;
        }
        if (next > end)
            break;
        now_ = next;
        if (kind == 0) {
            step();
            // Rates change with the book; the process is memoryless, so draw afresh.
            nextEvent_ = now_ + rng_.exponential(totalRate());
        } else if (kind == 1) {
            const uint64_t id = cancels_.top().second;
            cancels_.pop();
            book_.cancel(id);  // false for an order filled meanwhile
        } else {
            published_ = current();
            nextPublish_ += params_.publishSeconds;
        }
    }
    now_ = end;
}

void Market::advanceBy(double seconds) {
    while (seconds > 0) {
        if (now_ >= kSessionSeconds) {
            // Next trading day.
            using namespace std::chrono;
            do {
                date_ += days{1};
            } while (weekday{date_} == Saturday || weekday{date_} == Sunday);
            prevClose_ = last_;
            openDay();
        }
        const double end = std::min(now_ + seconds, kSessionSeconds);
        if (end <= now_)
            break;  // a step below the clock's resolution
        seconds -= end - now_;
        runUntil(end);
    }
}

Snapshot Market::snapshot() const {
    if (params_.realistic && params_.publishSeconds > 0)
        return published_;
    return current();
}

Snapshot Market::current() const {
    Snapshot s;
    s.symbol = spec_.symbol;
    s.name = spec_.name;
    s.date = DateText(date_);
    s.time = ClockText(now_);
    s.clock = now_;
    s.open = open_;
    s.prevClose = prevClose_;
    s.last = last_;
    s.high = high_;
    s.low = low_;
    s.volume = volume_;
    s.turnover = turnover_;
    s.takerBought = bought_;
    s.takerSold = sold_;
    s.auctionVolume = auction_;
    for (const BookSide side : {BookSide::Bid, BookSide::Ask}) {
        auto& shown = side == BookSide::Bid ? s.bid : s.ask;
        const auto levels = book_.top(side, 5);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            shown[i].price = levels[i].first;
            shown[i].volume = levels[i].second->total;
            shown[i].orders.assign(levels[i].second->orders.begin(),
                                   levels[i].second->orders.end());
        }
    }
    if (tracked_) {
        TrackedTruth t;
        t.order = *tracked_;
        const auto place = trackedId_ != 0 ? book_.place(trackedId_) : std::nullopt;
        // Never cancelled: an order no longer in the book has filled.
        t.ahead = place ? place->ahead : 0;
        t.filled = tracked_->shares - (place ? place->remaining : 0);
        s.tracked = t;
    }
    return s;
}

}  // namespace duvanto::sim
