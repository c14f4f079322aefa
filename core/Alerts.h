#pragma once

// Alerts (提醒) on one stock: the conditions a user sets, their text forms, and the engine that
// decides, snapshot after snapshot, when each fires. Plain C++ with time passed in, so that
// tables of scripted snapshots test it without a window or a bus.
//
// Every condition is edge-triggered: it fires once when it becomes true and again only after it
// has been false. Prices that hover on a line do not make it fire at every poll: a price or
// 涨跌幅 condition fires again only after the last price has stood on the other side of its
// line by a margin for at least 30 seconds of quote time. The margin grows with the price: one
// tick (see `Tick`) and 0.2 % of the line for a price, one tick and 0.2 percentage points for
// 涨跌幅.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/BookSide.h"

namespace duvanto {

struct QuoteSnapshot;

namespace alerts {

enum class Kind : uint8_t {
    PriceAtLeast,   // "price>=10.05": the last price at or above a price
    PriceAtMost,    // "price<=9.90"
    ChangeAtLeast,  // "change>=2%": 涨跌幅 against the previous close at or above a percent
    ChangeAtMost,   // "change<=-2%"
    LevelOneOrder,  // "order>=500": an order of at least N lots joins or leaves level 1
    StatusFailing,  // "failing": polling has failed for more than a minute
    MyOrderFilled,  // "filled": the user's own order is filled
    MyOrderAhead,   // "ahead<50": fewer than N lots are queued ahead of the user's order
};
inline constexpr int kKinds = 8;

// Whether a kind takes a value (the status and the fill take none).
bool HasValue(Kind kind);

struct Condition {
    Kind kind = Kind::PriceAtLeast;
    // Prices in thousandths of a yuan; percents in hundredths of a percent (2% is 200); lots
    // as lots of 100 shares; 0 for a kind without a value.
    int64_t value = 0;
    bool enabled = true;
    bool operator==(const Condition&) const = default;
};

// The most conditions one stock keeps: a list a person sets by hand, and a bound on what an
// imported file can make the engine do at every refresh.
inline constexpr std::size_t kMaxConditions = 32;

// Texts.
// The canonical text form, as the command line and the files write it: "price>=10.05",
// "change<=-2.5%", "order>=500", "failing", "filled", "ahead<50".
std::string ConditionText(const Condition& condition);
// What the dialog's condition column says: "最新价 ≥", "涨跌幅 ≤", "买一/卖一大单 ≥ (手)", …
std::string KindLabel(Kind kind);
// The value as typed in the dialog's value column: "10.05", "-2%", "500"; "" without a value.
std::string ValueText(const Condition& condition);

// A refusal in both languages: the window shows the Chinese, the command line prints both.
struct ParseError {
    std::string zh;
    std::string en;
};

template <class T>
struct Parsed {
    std::optional<T> value;
    ParseError error;  // when there is no value
    explicit operator bool() const { return value.has_value(); }
};

// A condition in its text form. Spaces around the parts are allowed; a price takes up to three
// decimals (the record's own precision), a percent up to two and its "%" sign.
Parsed<Condition> ParseCondition(std::string_view text);
// The value column of the dialog for a kind: "10.05" for a price, "2%" or "2" for a percent,
// "500" for lots; ignored (and accepted) for a kind without a value.
Parsed<Condition> ParseValue(Kind kind, std::string_view text);

// The smallest step of the price, in thousandths: 0.001 yuan for the exchange-traded funds
// (Shanghai codes 5xxxxx, Shenzhen 1xxxxx), 0.01 yuan for shares. The band in which a price
// condition neither fires nor re-arms is at least this wide: when the spread is one tick,
// trades alternate between the best bid and the best ask, so the last price moves a tick back
// and forth without the market moving at all.
int64_t Tick(std::string_view symbol);

// Inputs beside the snapshot, each a plain record that its producer fills.

// One order that joined or left level 1 of one side between two refreshes, as the trade-aware
// estimate sees it.
struct LevelOneChange {
    BookSide side = BookSide::Bid;
    bool joined = true;   // false: it left (filled or cancelled)
    int64_t shares = 0;
    int64_t price = 0;    // thousandths of a yuan
};

// A watch on one of the user's own orders: the order as its estimate stands after a refresh,
// what the order conditions look at.
struct OrderWatch {
    int id = 0;  // the same order keeps its id from refresh to refresh
    bool filled = false;
    int64_t sharesAhead = 0;  // estimated shares queued before it at its price
    // What the texts say of it: 买入 10.50 × 5 手.
    bool bid = true;
    int64_t price = 0;   // thousandths of a yuan
    int64_t shares = 0;
    // The quote time of the refresh that filled it, as the quote sent it ("" while it rests):
    // what a fill's alert is stamped with, however much later it is looked at.
    std::string filledAt;
    // Its own switch: a fill alerts without any condition (on by default where the caller
    // follows the orders), unless a 我的委托成交 condition already watches every order.
    bool notifyFill = false;
};

struct RefreshInputs {
    // Whether level 1's flow was estimated for this refresh; without it the order condition
    // neither fires nor re-arms.
    bool levelOneKnown = false;
    std::span<const LevelOneChange> levelOne;
    // The user's orders followed at this refresh (none: no order is); each is watched on its
    // own, so that two orders both fill and both alert. Beyond kMaxOrders the rest are not.
    std::span<const OrderWatch> watchedOrders;
};

struct AlertEvent {
    std::size_t index = 0;  // into the engine's conditions
    Condition condition;
    bool replay = false;    // from a replay: the texts say 回放
    std::string symbol;     // "sz002066"
    std::string quoteTime;  // the quote's time as sent; "" for the status
    std::string title;      // "提醒 · 平潭发展 sz002066", "回放提醒 · …"
    // One line: what happened, with the figure that made it true, and the quote's time:
    // "平安银行 最新价 7.14，跌破 7.14 · 09:54:37".
    std::string text;
    std::string brief;      // a dozen characters for the status cell: "提醒 价≥10.05"
};

class AlertEngine final {
public:
    using Clock = std::chrono::steady_clock;
    // Polling that fails longer than this is worth looking up for.
    static constexpr std::chrono::seconds kFailingFor{60};
    // How long a price or 涨跌幅 condition stays false by its margin before it may fire again.
    static constexpr std::chrono::seconds kRearmAfter{30};
    // The most orders of the user's that one refresh's conditions look at.
    static constexpr std::size_t kMaxOrders = 16;

    // The stock the conditions watch; a snapshot of another stock is ignored. Re-arms all.
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    // At most kMaxConditions (false, nothing changed, beyond). Re-arms all.
    bool setConditions(std::vector<Condition> conditions);
    const std::vector<Condition>& conditions() const { return conditions_; }
    // Whether snapshots of a replay are looked at. Off by default: a replay of another day
    // must not alert as if the market did it now.
    void setReplayAlerts(bool on) { replayAlerts_ = on; }
    bool replayAlerts() const { return replayAlerts_; }

    // A completed refresh's snapshot, with what the estimates made of it. Returns what fired,
    // valid until the next call. A failed refresh makes no snapshot and so never comes here.
    std::span<const AlertEvent> onQuote(const QuoteSnapshot& snapshot, const RefreshInputs& inputs,
                                        bool replay);
    // Whether the last refresh failed, at `now`: called after every refresh and whenever the
    // polling stops (not failing). Returns what fired.
    std::span<const AlertEvent> onStatus(bool failing, Clock::time_point now);

    // Whether condition `index` may fire (it has not fired, or has been false since).
    bool armed(std::size_t index) const;

private:
    enum class Truth : uint8_t { Unknown, True, False, Hovering };
    // Each of the user's orders is armed on its own for a condition on the user's order: an
    // order not in the table is armed, one that is no longer followed leaves it.
    struct OrderArms {
        std::array<int, kMaxOrders> id{};
        std::array<uint8_t, kMaxOrders> armed{};
        std::size_t count = 0;
        bool armedFor(int orderId) const;
    };
    Truth evaluate(const Condition& condition, const QuoteSnapshot& snapshot,
                   const RefreshInputs& inputs) const;
    static Truth evaluateOrder(const Condition& condition, const OrderWatch& order);
    void watchOrders(std::size_t index, const QuoteSnapshot& snapshot,
                     const RefreshInputs& inputs, bool replay);
    void fire(std::size_t index, const QuoteSnapshot* snapshot, const RefreshInputs* inputs,
              bool replay, const OrderWatch* order = nullptr);
    // The fills of the orders that alert on their own (notifyFill), each once; their events'
    // index is kMaxConditions, past every condition.
    void watchFills(const QuoteSnapshot& snapshot, const RefreshInputs& inputs, bool replay);
    void rearmAll();
    void rearmWhenFalseLongEnough(std::size_t index, int seconds);

    std::string symbol_;
    int64_t tick_ = 10;
    std::vector<Condition> conditions_;
    std::vector<uint8_t> armed_;  // one per condition
    // One per condition: the quote time (seconds of the day) since which a fired price or
    // 涨跌幅 condition has been false by its margin; -1 while it is not.
    std::vector<int> falseSince_;
    std::vector<OrderArms> orderArms_;  // one per condition; used by the user's-order kinds
    OrderArms fillArms_;                // the orders that alert on their own
    std::vector<AlertEvent> events_;
    std::string date_;       // of the last snapshot looked at: a new day re-arms all
    std::string name_;       // the stock's name, as the last snapshot gave it
    bool lastReplay_ = false;
    bool replayAlerts_ = false;
    std::optional<Clock::time_point> failingSince_;
};

}  // namespace alerts
}  // namespace duvanto
