#pragma once

// 自选股: the user's list of stocks, what each row shows, the holdings and their profit, and the
// user's groups. Plain C++ with the clock passed in, so that tables of answers test it without a
// window; the table model of the window reads its cells from here as text.
//
// A row follows its own statement of the list answer: a statement is matched to its row by the
// symbol it names, one for a symbol that was not asked is ignored, a missing one leaves the row
// as it was and marks it, and one that cannot be read marks its own row and changes nothing
// else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Alerts.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"

namespace duvanto::watch {

// Bounds on what a list holds: a list a person keeps (and that a stored or imported list can
// make every poll carry); at 2,000 stocks a poll is three requests of the list form.
inline constexpr std::size_t kMaxStocks = 2000;
inline constexpr std::size_t kMaxGroups = 20;
inline constexpr std::size_t kMaxGroupNameChars = 16;  // characters, not bytes
// Holdings: shares and cost bounded so that (price − cost) × shares stays exact in 64 bits.
inline constexpr int64_t kMaxShares = 1'000'000'000;
inline constexpr int64_t kMaxCost = 1'000'000'000;  // thousandths of a yuan (1,000,000 yuan)
// A row whose quote has not changed for this long reads as stale.
inline constexpr int64_t kStaleAfterMs = 60'000;
// The name of the group that holds every stock, which no user group may take.
inline constexpr std::string_view kAllGroup = "全部";

enum class Column : int {
    Code,
    Name,
    Last,
    Change,
    ChangePercent,
    VolumeLots,
    TurnoverWan,
    Bid1,
    Ask1,
    Time,
    Shares,
    Cost,
    Profit,
    ProfitPercent,
};
inline constexpr int kColumns = 14;
// "代码", "名称", "最新", …, "盈亏%".
std::string_view ColumnTitle(Column column);

// Up red, down green, flat neither.
enum class Tone : unsigned char { Flat, Up, Down };

enum class Quoted : unsigned char {
    Waiting,     // no answer has named it yet
    Quote,       // a quote has been read for it (the last one that read is shown)
    NoSuchCode,  // the service does not know it: 无此代码
};

// Why a row's figures may not be current, most pressing first.
enum class Stale : unsigned char {
    Fresh,
    Unreadable,  // its statement in the last answer could not be read
    Missing,     // the last answer held no statement for it
    Suspended,   // the stock is not trading (IsSuspended)
    NotMoved,    // its quote has not changed for kStaleAfterMs
};

struct Holding {
    int64_t shares = 0;  // > 0
    int64_t cost = 0;    // thousandths of a yuan, > 0
    bool operator==(const Holding&) const = default;
};

// Checks a holding as typed: shares a whole number from 1 to kMaxShares, cost a price of up to
// three decimals above 0 and at most kMaxCost. The reason in Chinese when refused.
struct HoldingCheck {
    std::optional<Holding> holding;
    std::string error;
};
HoldingCheck CheckHolding(std::string_view sharesText, std::string_view costText);
// The cost as the row and the stored form write it: "10.05", "3.125".
std::string PriceText(int64_t thousandths);
// A holding at a price (thousandths of a yuan), as one line beside a chart:
// "持仓 1000 股 · 成本 10.05 · 盈亏 +250.00 (+2.50%)".
std::string HoldingLine(const Holding& holding, int64_t price);

// The alert conditions a row may carry: the price and 涨跌幅 kinds, the ones the list's quotes
// can decide.
bool IsRowAlertKind(alerts::Kind kind);
// At most this many conditions per row.
inline constexpr std::size_t kMaxRowAlerts = 8;

struct Row {
    std::string symbol;  // "sh600000"
    std::optional<Holding> holding;
    std::vector<alerts::Condition> alerts;
    Quoted quoted = Quoted::Waiting;
    QuoteSnapshot quote;  // the last quote read, while quoted == Quote
    bool missing = false;
    bool unreadable = false;
    bool notMoved = false;
    int64_t movedAt = 0;  // when its quote last changed, on the caller's clock (ms)
};

struct Group {
    std::string name;
    std::vector<std::string> symbols;  // in the group's own order, each in the list
    bool operator==(const Group&) const = default;
};

// What one answer did.
struct PollOutcome {
    std::size_t quoted = 0;      // statements read for asked symbols
    std::size_t noSuchCode = 0;  // empty records for asked symbols
    std::size_t unreadable = 0;  // statements of asked symbols that could not be read
    std::size_t foreign = 0;     // statements for symbols not asked (or asked twice): ignored
    std::size_t missing = 0;     // asked symbols without a statement
    bool answered() const { return quoted + noSuchCode + unreadable > 0; }
};

// The 合计 line: the holdings that have a price.
// Sums in yuan, as doubles: exact to the fen up to 9 × 10^12 yuan, and a stored list of bounded
// but extreme holdings cannot overflow them.
struct Totals {
    std::size_t held = 0;  // rows with a holding and a price
    double cost = 0;       // Σ cost × shares
    double value = 0;      // Σ price × shares
    double profit() const { return value - cost; }
};

enum class AddResult : unsigned char { Added, Present, Invalid, Full };

// What the list keeps between runs: the stocks in order with their holdings, and the groups.
struct StoredStock {
    std::string symbol;
    std::optional<Holding> holding;
    std::vector<alerts::Condition> alerts;
    bool operator==(const StoredStock&) const = default;
};
struct StoredList {
    std::vector<StoredStock> stocks;
    std::vector<Group> groups;
    bool operator==(const StoredList&) const = default;
};

class Watchlist final {
public:
    // The symbol as the list keeps it ("SH600000" gives "sh600000"); nullopt when it is not "sh"
    // or "sz" and six digits.
    static std::optional<std::string> Normalise(std::string_view symbol);

    // Stocks, in the order of 全部.
    AddResult add(std::string_view symbol);
    bool remove(std::string_view symbol);  // from the list and from every group
    bool move(std::size_t from, std::size_t to);  // `to` is the index it ends at
    std::size_t size() const { return rows_.size(); }
    const Row& row(std::size_t index) const { return rows_[index]; }
    std::optional<std::size_t> find(std::string_view symbol) const;
    std::vector<std::string> symbols() const;

    // The list as it is kept, and the list set from a kept one (checked: ReadStored). Rows
    // that stay keep their quotes.
    StoredList stored() const;
    void restore(const StoredList& list);

    // Holdings. False for a symbol not in the list or a holding out of bounds.
    bool setHolding(std::string_view symbol, std::optional<Holding> holding);
    // A row's alert conditions; false for a symbol not listed, a kind the row cannot carry or
    // more than kMaxRowAlerts.
    bool setAlerts(std::string_view symbol, std::vector<alerts::Condition> conditions);
    // Whether any row has an enabled condition (the list then polls with its window closed).
    bool anyAlert() const;

    // Groups, in tab order; 全部 is none of them.
    const std::vector<Group>& groups() const { return groups_; }
    // The reason in Chinese when the name cannot be a group's: empty, too long, a control
    // character, 全部 or taken.
    std::string checkGroupName(std::string_view name) const;
    bool addGroup(std::string_view name);
    bool renameGroup(std::size_t group, std::string_view name);
    bool removeGroup(std::size_t group);
    // Adds a listed stock to a group (at its end); false if not listed or already there.
    bool addToGroup(std::size_t group, std::string_view symbol);
    bool removeFromGroup(std::size_t group, std::string_view symbol);
    bool moveInGroup(std::size_t group, std::size_t from, std::size_t to);
    // The rows a tab shows, in its order: every row for nullopt (全部).
    std::vector<std::size_t> tabRows(std::optional<std::size_t> group) const;

    // One answer of the list form, to a request that asked for `asked`: each statement read on
    // its own; the rows that changed go into `changed` (in no order, each once). `now` is the
    // caller's clock in ms.
    PollOutcome apply(std::string_view answer, std::span<const std::string> asked, int64_t now,
                      std::vector<std::size_t>& changed);
    // Time passing without an answer: rows whose quote has not moved for kStaleAfterMs.
    void age(int64_t now, std::vector<std::size_t>& changed);

    // What the table shows, UTF-8.
    std::string text(std::size_t row, Column column) const;
    Tone tone(std::size_t row, Column column) const;
    Stale stale(std::size_t row) const;
    // The tooltip of a stale row's 时间; empty when fresh.
    std::string staleText(std::size_t row) const;
    // The figure a numeric column sorts by; nullopt for an empty cell and the text columns.
    std::optional<double> sortValue(std::size_t row, Column column) const;
    // The price the row's figures and profit use: the last trade, else (before the day's first
    // trade, while suspended) the previous close; nullopt without a quote.
    std::optional<int64_t> price(std::size_t row) const;
    // 盈亏 in thousandths of a yuan, 盈亏% in hundredths of a percent.
    std::optional<int64_t> profit(std::size_t row) const;
    std::optional<int64_t> profitPercent(std::size_t row) const;

    Totals totals() const;
    // "合计  持仓 3 只  成本 12345.00  市值 13000.00  盈亏 +655.00 (+5.31%)".
    std::string totalsText() const;

private:
    void reindex();
    bool markFlags(Row& row, bool missing, bool unreadable);

    std::vector<Row> rows_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Group> groups_;

    // Per answer, reused: the poll each row was last asked in and answered in.
    std::vector<uint64_t> askedIn_;
    std::vector<uint64_t> answeredIn_;
    uint64_t poll_ = 0;
    QuoteFields fields_;
    QuoteSnapshot scratch_;
    std::string key_;
};

}  // namespace duvanto::watch
