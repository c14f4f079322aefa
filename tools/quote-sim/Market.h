#pragma once

// A simulated stock: a price-time priority limit order book of individual orders driven by seeded
// random arrivals, cancellations and marketable orders, with the session's clock. Prices are in
// cents (the 0.01 yuan tick), sizes in shares (whole lots of 100), times in session seconds:
// 0 is 09:30:00, 7200 is 11:30:00 = 13:00:00 (the lunch break takes no time), 14400 is 15:00:00.
//
// Two kinds of market. The realistic one (the default) does not share the assumptions of any
// estimate built on the quotes: order sizes follow a power law clustered on round lots (most
// orders a few lots, a few of hundreds), most cancellations come within seconds of an order's
// joining while old orders are rarely cancelled, and the quote is published every 3 s however
// often it is asked for. The classic one keeps the first simulator's flow: log-normal sizes, every
// resting order equally likely to be cancelled at any moment, a quote as of every request.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/BookSide.h"
#include "core/Lot.h"
#include "core/TradingDay.h"
#include "tools/quote-sim/Rng.h"

namespace duvanto::sim {

inline constexpr double kSessionSeconds = TradingDay::kSessionMinutes * 60;

struct Order {
    uint64_t id = 0;
    long long shares = 0;  // remaining
    double arrival = 0;    // session seconds; negative: before the open (call auction)
};

// Where a resting order stands in its price's queue.
struct QueuePlace {
    long long ahead = 0;      // shares of the orders in front of it
    long long remaining = 0;  // its own shares not yet filled
};

struct Level {
    std::deque<Order> orders;  // front = oldest = first to fill
    long long total = 0;       // sum of the orders' shares
};

struct Trade {
    int price = 0;
    long long shares = 0;
};

// Price-time priority book of one stock. Bids and asks never cross: an incoming order first
// trades against the other side as far as its limit allows, then rests.
class OrderBook final {
public:
    // Trades happen at the resting order's price. Returns the trades, in order.
    std::vector<Trade> add(BookSide side, int price, long long shares, double time);
    // The id of what the last add left resting; 0 when it all traded.
    uint64_t lastRested() const { return lastRested_; }
    // Where a resting order stands; nullopt when it is no longer in the book.
    std::optional<QueuePlace> place(uint64_t id) const;
    // Removes a resting order entirely; false if it is not in the book.
    bool cancel(uint64_t id);
    void clear();

    std::optional<int> best(BookSide side) const;
    std::size_t orderCount() const { return live_.size(); }
    // A resting order chosen uniformly; the book must not be empty.
    uint64_t randomOrder(Rng& rng) const { return live_[rng.below(live_.size())]; }

    // The `n` best price levels of a side, best first: (price, level).
    std::vector<std::pair<int, const Level*>> top(BookSide side, std::size_t n) const;

private:
    struct Where {
        BookSide side;
        int price;
        std::size_t liveIndex;
    };
    void rest(BookSide side, int price, long long shares, double time);
    void forget(uint64_t id);

    std::map<int, Level, std::greater<int>> bids_;  // best (highest) first
    std::map<int, Level> asks_;                     // best (lowest) first
    std::unordered_map<uint64_t, Where> where_;
    std::vector<uint64_t> live_;
    uint64_t nextId_ = 1;
    uint64_t lastRested_ = 0;
};

struct StockSpec {
    std::string symbol;     // "sz002066", "sh600000"
    std::string name;       // UTF-8, may contain spaces
    int prevClose = 0;      // cents, of the first simulated day
    double activity = 1.0;  // scales the event rates
};

// The built-in stocks, and a spec for any symbol: "sz300750:宁德时代:180.50" names the stock and
// its previous close; a bare known symbol takes the table's; a bare unknown one gets a made-up
// name and 10.00. Returns nullopt for a symbol that is not sh/sz + six digits.
std::optional<StockSpec> ParseStockSpec(const std::string& text);
std::vector<StockSpec> DefaultStocks();

// The order flow of a market, before a stock's activity scales its rates. Default-constructed,
// the classic "normal" market (what the benchmarks and window tests replay); RealisticMarket()
// gives the realistic one, the simulator's and the quality bench's default.
struct MarketParams {
    // Realistic: power-law sizes on round lots, age-dependent cancellation, a quote published
    // every `publishSeconds`. Classic: the log-normal sizes and memoryless cancellation below.
    bool realistic = false;
    double limitRate = 2.5;        // limit orders per second
    double marketableRate = 0.45;  // marketable orders per second
    // Classic: chance per second that a resting order is cancelled (orders rest 1 / this on
    // average). Realistic: the same for the orders not cancelled within seconds.
    double cancelPerOrder = 0.006;
    double sizeMedianLots = 4.0;  // classic: order sizes are log-normal around this median
    double sizeSigma = 1.0;       // ... with this spread of the log
    // Realistic sizes: P(size >= x lots) = x^-sizeTail from one lot on, in whole lots; of the
    // orders of five lots and more, `roundShare` are placed at a round number of lots.
    double sizeTail = 1.3;
    double roundShare = 0.6;
    // Realistic cancellation: this share of the orders is cancelled within seconds of joining
    // (after `quickCancelSeconds` on average); the others rest as cancelPerOrder says.
    double quickCancelShare = 0.4;
    double quickCancelSeconds = 4.0;
    // Realistic: seconds between two publications of the quote (0: a quote as of every request).
    double publishSeconds = 3.0;
    // Realistic sizes start at this many lots (the power law above holds for x / this).
    double sizeFromLots = 1.0;
    // Ticks between the prices orders spread over; 0: a thousandth of the previous close, at
    // least one (dearer stocks spread their orders over more ticks).
    int priceStep = 0;
};

// The realistic "normal" market.
MarketParams RealisticMarket();

// Named regimes: the realistic "normal" (the defaults), "thin" (a third of the flow, orders
// resting longer) and "busy" (2.5 times the flow), the classic market's "classic-normal",
// "classic-thin" and "classic-busy" built the same way, and the other members of MarketFamily()
// by their names. nullopt for another name.
std::optional<MarketParams> RegimeParams(const std::string& name);
// A regime with some of its parameters changed: "busy:size=8:rest=60", keys limit, marketable
// (orders per second), rest (seconds), size (median lots), sigma, tail (the realistic sizes'
// exponent), publish (seconds), round and fleeting (shares from 0 to 1: of the orders placed at
// round lots, of those cancelled within seconds), from (the realistic sizes' first lot) and
// step (ticks between the prices orders spread over); nullopt for a bad text.
std::optional<MarketParams> ParseRegime(const std::string& text);
// Sets one of those parameters by key from its text: false for an unknown key or a value that
// is not a number in (0, 1000] (for the shares, in [0, 1]; for step, a whole number).
bool SetFlowParameter(MarketParams& params, const std::string& key, const std::string& value);

// The family of markets an estimate is judged on, each a regime text for ParseRegime: the three
// realistic regimes, sparse books (one to three orders a level, large orders, spreads of several
// ticks), light to very heavy size tails with and without round lots, orders resting one minute
// to a quarter of an hour, fleeting shares of a fifth to a half.
std::vector<std::pair<std::string, std::string>> MarketFamily();

struct ShownLevel {
    int price = 0;              // cents; 0 when the side has fewer levels
    long long volume = 0;       // shares
    std::vector<Order> orders;  // front first
};

// An order of the user's that the market tracks: it joins the book like any other order (and
// trades at once as far as its price crosses) and is never cancelled.
struct TrackedOrder {
    BookSide side = BookSide::Bid;
    int price = 0;         // cents
    long long shares = 0;  // whole lots
};

// "bid:10.05:20:100" (side, price in yuan, whole lots, the poll after which it joins) as the
// order and its poll; nullopt for a bad text.
std::optional<std::pair<TrackedOrder, long long>> ParseTrackedOrder(const std::string& text);

// The tracked order's true place at a snapshot.
struct TrackedTruth {
    TrackedOrder order;
    long long ahead = 0;   // shares in front of it in its price's queue (0 once filled)
    long long filled = 0;  // of its shares
};

// What one poll sees, with the truth behind the five levels of each side.
struct Snapshot {
    std::string symbol, name, date, time;                      // date "YYYY-MM-DD", time "HH:MM:SS"
    double clock = 0;                                          // session seconds
    int open = 0, prevClose = 0, last = 0, high = 0, low = 0;  // cents
    long long volume = 0;                                      // shares
    long long turnover = 0;                                    // thousandths of a yuan
    std::array<ShownLevel, 5> bid, ask;                        // level 1 first
    // The day's volume by who took liquidity: shares bought by takers (at the asks), sold by
    // takers (at the bids) in continuous trading, and the opening call auction's volume, which
    // is neither. volume = takerBought + takerSold + auctionVolume.
    long long takerBought = 0, takerSold = 0, auctionVolume = 0;
    // When an order is tracked and had joined when the quote was taken.
    std::optional<TrackedTruth> tracked;
};

// "HH:MM:SS" of a session time (seconds dropped, not rounded); with millis "HH:MM:SS.mmm".
std::string ClockText(double sessionSeconds, bool millis = false);
// Session seconds of "HH:MM:SS" in a trading period; nullopt outside 09:30-11:30, 13:00-15:00.
std::optional<double> SessionSecondsOf(const std::string& clock);

class Market final {
public:
    // Starts `date`'s session at session time `start` with a book built around the open.
    Market(StockSpec spec, uint64_t seed, std::chrono::sys_days date, double start = 0,
           MarketParams params = {});

    // Runs the events of the next `seconds` of session time. Past 15:00:00 the next trading
    // day opens at 09:30:00, its previous close being this day's last price.
    void advanceBy(double seconds);
    // Places the tracked order now (one per market; a second replaces nothing and is refused).
    bool track(const TrackedOrder& order);

    // The quote as last published (realistic) or as of now (classic), with its truth.
    Snapshot snapshot() const;
    const StockSpec& spec() const { return spec_; }
    const OrderBook& book() const { return book_; }
    double clock() const { return now_; }
    int limitUp() const { return limitUp_; }
    int limitDown() const { return limitDown_; }
    int prevClose() const { return prevClose_; }

private:
    void openDay();
    void step();  // one event at now_
    void addLimit();
    void addMarketable();
    long long drawShares();
    long long drawPowerLawShares();
    double totalRate() const;
    void record(const std::vector<Trade>& trades, BookSide taker);
    void scheduleCancel(uint64_t id);
    int clampPrice(int price) const;
    int priceStep() const;
    Snapshot current() const;
    void runUntil(double end);

    StockSpec spec_;
    MarketParams params_;
    Rng rng_;
    std::chrono::sys_days date_;
    OrderBook book_;
    double now_ = 0;
    double nextEvent_ = 0;
    int prevClose_ = 0, limitUp_ = 0, limitDown_ = 0;
    int open_ = 0, last_ = 0, high_ = 0, low_ = 0;
    long long volume_ = 0, turnover_ = 0;
    long long bought_ = 0, sold_ = 0, auction_ = 0;
    // Realistic cancellation: (time, order) of every scheduled cancellation, earliest first;
    // an order filled before its time is skipped then.
    std::priority_queue<std::pair<double, uint64_t>, std::vector<std::pair<double, uint64_t>>,
                        std::greater<>>
        cancels_;
    // Realistic publication: the next moment a quote is published, and the last one.
    double phase_ = 0;
    double nextPublish_ = 0;
    Snapshot published_;
    std::optional<TrackedOrder> tracked_;
    uint64_t trackedId_ = 0;
};

// "YYYY-MM-DD".
std::string DateText(std::chrono::sys_days date);
std::optional<std::chrono::sys_days> ParseDate(const std::string& text);

}  // namespace duvanto::sim
