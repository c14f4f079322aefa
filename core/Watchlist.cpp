#include "core/Watchlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/AlertFile.h"
#include "core/Convert.h"
#include "core/Lot.h"
#include "core/QuoteList.h"
#include "core/Utf8.h"

namespace duvanto::watch {
namespace {

constexpr std::array<std::string_view, kColumns> kTitles = {
    "代码", "名称", "最新", "涨跌", "涨跌幅", "成交量（手）", "成交额（万）",
    "买一", "卖一", "时间", "持仓", "成本", "盈亏", "盈亏%",
};

// `value` in units of 10^-`scale`, rounded half away from zero to `decimals` decimals.
std::string Fixed(int64_t value, int scale, int decimals, bool sign = false) {
    int64_t unit = 1;
    for (int i = decimals; i < scale; ++i) unit *= 10;
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t rounded = (magnitude + static_cast<uint64_t>(unit) / 2) / static_cast<uint64_t>(unit);
    uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    char text[48];
    const char* prefix = negative && rounded != 0 ? "-" : (sign && rounded != 0 ? "+" : "");
    if (decimals == 0) {
        std::snprintf(text, sizeof text, "%s%llu", prefix, static_cast<unsigned long long>(rounded));
    } else {
        std::snprintf(text, sizeof text, "%s%llu.%0*llu", prefix,
                      static_cast<unsigned long long>(rounded / divisor), decimals,
                      static_cast<unsigned long long>(rounded % divisor));
    }
    return text;
}

// A price of the record: two decimals, three where the third is not 0 (funds trade in tenths
// of a fen).
std::string Price(int64_t thousandths, bool sign = false) {
    return Fixed(thousandths, 3, thousandths % 10 == 0 ? 2 : 3, sign);
}

// a / b in hundredths of a percent, rounded half away from zero; b > 0.
int64_t Percent(int64_t a, int64_t b) {
    const bool negative = a < 0;
    const uint64_t m = negative ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    // a is a difference of two bounded figures: m * 20000 cannot overflow for m < 4.6e14.
    if (m >= 460'000'000'000'000ULL) return negative ? -999'999'99 : 999'999'99;
    const uint64_t r = (m * 20000 / static_cast<uint64_t>(b) + 1) / 2;
    return negative ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}

Tone ToneOf(int64_t a, int64_t b) {
    return a > b ? Tone::Up : (a < b ? Tone::Down : Tone::Flat);
}

// The most a figure of a hostile record may be for the profit to stay exact.
constexpr int64_t kMaxPrice = kMaxCost;

}  // namespace

std::string_view ColumnTitle(Column column) {
    return kTitles[static_cast<std::size_t>(column)];
}

std::string PriceText(int64_t thousandths) { return Price(thousandths); }

std::string HoldingLine(const Holding& holding, int64_t price) {
    std::string line = "持仓 " + std::to_string(holding.shares) + " 股 · 成本 " + Price(holding.cost);
    if (price > 0 && price <= kMaxPrice && holding.cost > 0) {
        const int64_t diff = price - holding.cost;
        line += " · 盈亏 " + Fixed(diff * holding.shares, 3, 2, true) + " (" +
                Fixed(Percent(diff, holding.cost), 2, 2, true) + "%)";
    }
    return line;
}

HoldingCheck CheckHolding(std::string_view sharesText, std::string_view costText) {
    HoldingCheck check;
    const std::string shares = Trim(sharesText);
    if (shares.empty() || shares.size() > 10 ||
        !std::all_of(shares.begin(), shares.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        check.error = "持仓应为股数，一个正整数";
        return check;
    }
    const int64_t count = std::stoll(shares);
    if (count < 1 || count > kMaxShares) {
        check.error = "持仓应在 1 到 1000000000 股之间";
        return check;
    }
    const std::string cost = Trim(costText);
    const std::size_t dot = cost.find('.');
    const bool digitsOnly = !cost.empty() && cost.size() <= 16 &&
                            std::all_of(cost.begin(), cost.end(),
                                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    const std::optional<int64_t> price = digitsOnly ? ReadThousandths(cost) : std::nullopt;
    if (!price || std::count(cost.begin(), cost.end(), '.') > 1 ||
        (dot != std::string::npos && cost.size() - dot - 1 > 3)) {
        check.error = "成本应为每股价格，最多三位小数，如 10.05";
        return check;
    }
    if (*price <= 0 || *price > kMaxCost) {
        check.error = "成本应大于 0，不超过 1000000 元";
        return check;
    }
    check.holding = Holding{count, *price};
    return check;
}

bool IsRowAlertKind(alerts::Kind kind) {
    using alerts::Kind;
    return kind == Kind::PriceAtLeast || kind == Kind::PriceAtMost || kind == Kind::ChangeAtLeast ||
           kind == Kind::ChangeAtMost;
}

namespace {
bool ValidAlerts(const std::vector<alerts::Condition>& conditions) {
    return conditions.size() <= kMaxRowAlerts &&
           std::all_of(conditions.begin(), conditions.end(),
                       [](const alerts::Condition& c) { return IsRowAlertKind(c.kind); });
}
}  // namespace

bool Watchlist::setAlerts(std::string_view symbol, std::vector<alerts::Condition> conditions) {
    const std::optional<std::size_t> at = find(symbol);
    if (!at || !ValidAlerts(conditions)) return false;
    rows_[*at].alerts = std::move(conditions);
    return true;
}

bool Watchlist::anyAlert() const {
    for (const Row& r : rows_) {
        for (const alerts::Condition& c : r.alerts) {
            if (c.enabled) return true;
        }
    }
    return false;
}

std::optional<std::string> Watchlist::Normalise(std::string_view symbol) {
    std::string s(Trim(symbol));
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!alerts::IsSymbol(s)) return std::nullopt;
    return s;
}

void Watchlist::reindex() {
    index_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].symbol, i);
    askedIn_.assign(rows_.size(), 0);
    answeredIn_.assign(rows_.size(), 0);
}

AddResult Watchlist::add(std::string_view symbol) {
    const std::optional<std::string> s = Normalise(symbol);
    if (!s) return AddResult::Invalid;
    if (index_.count(*s)) return AddResult::Present;
    if (rows_.size() >= kMaxStocks) return AddResult::Full;
    Row row;
    row.symbol = *s;
    index_.emplace(*s, rows_.size());
    rows_.push_back(std::move(row));
    askedIn_.push_back(0);
    answeredIn_.push_back(0);
    return AddResult::Added;
}

bool Watchlist::remove(std::string_view symbol) {
    const std::optional<std::size_t> at = find(symbol);
    if (!at) return false;
    const std::string s = rows_[*at].symbol;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*at));
    for (Group& g : groups_) std::erase(g.symbols, s);
    reindex();
    return true;
}

namespace {
template <class T>
bool MoveWithin(std::vector<T>& items, std::size_t from, std::size_t to) {
    if (from >= items.size() || to >= items.size()) return false;
    if (from == to) return true;
    const auto f = items.begin() + static_cast<std::ptrdiff_t>(from);
    const auto t = items.begin() + static_cast<std::ptrdiff_t>(to);
    if (from < to) {
        std::rotate(f, f + 1, t + 1);
    } else {
        std::rotate(t, f, f + 1);
    }
    return true;
}
}  // namespace

bool Watchlist::move(std::size_t from, std::size_t to) {
    if (!MoveWithin(rows_, from, to)) return false;
    reindex();
    return true;
}

std::optional<std::size_t> Watchlist::find(std::string_view symbol) const {
    const std::optional<std::string> s = Normalise(symbol);
    if (!s) return std::nullopt;
    const auto it = index_.find(*s);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Watchlist::symbols() const {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const Row& r : rows_) out.push_back(r.symbol);
    return out;
}

StoredList Watchlist::stored() const {
    StoredList list;
    list.stocks.reserve(rows_.size());
    for (const Row& r : rows_) list.stocks.push_back({r.symbol, r.holding, r.alerts});
    list.groups = groups_;
    return list;
}

void Watchlist::restore(const StoredList& list) {
    std::vector<Row> rows;
    rows.reserve(std::min(list.stocks.size(), kMaxStocks));
    std::unordered_map<std::string, std::size_t> taken;
    for (const StoredStock& stock : list.stocks) {
        const std::optional<std::string> s = Normalise(stock.symbol);
        if (!s || taken.count(*s) || rows.size() >= kMaxStocks) continue;
        Row row;
        const auto was = index_.find(*s);
        if (was != index_.end()) row = std::move(rows_[was->second]);
        row.symbol = *s;
        const bool valid = stock.holding && stock.holding->shares >= 1 &&
                           stock.holding->shares <= kMaxShares && stock.holding->cost >= 1 &&
                           stock.holding->cost <= kMaxCost;
        row.holding = valid ? stock.holding : std::nullopt;
        row.alerts = ValidAlerts(stock.alerts) ? stock.alerts : std::vector<alerts::Condition>{};
        taken.emplace(*s, rows.size());
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    reindex();
    groups_.clear();
    for (const Group& g : list.groups) {
        if (!addGroup(g.name)) continue;
        for (const std::string& symbol : g.symbols) addToGroup(groups_.size() - 1, symbol);
    }
}

bool Watchlist::setHolding(std::string_view symbol, std::optional<Holding> holding) {
    const std::optional<std::size_t> at = find(symbol);
    if (!at) return false;
    if (holding && (holding->shares < 1 || holding->shares > kMaxShares || holding->cost < 1 ||
                    holding->cost > kMaxCost))
        return false;
    rows_[*at].holding = holding;
    return true;
}

std::string Watchlist::checkGroupName(std::string_view name) const {
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return "分组名称不能为空";
    std::size_t chars = 0;
    for (std::size_t i = 0; i < trimmed.size();) {
        const Utf8Char c = DecodeUtf8(trimmed, i);
        if (c.length == 0) return "分组名称含有无法识别的字符";
        if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) return "分组名称不能含有控制字符";
        i += c.length;
        ++chars;
    }
    if (chars > kMaxGroupNameChars) return "分组名称最多 16 个字";
    if (trimmed == kAllGroup) return "“全部”是所有股票的分组，请换一个名称";
    for (const Group& g : groups_) {
        if (g.name == trimmed) return "已有同名的分组";
    }
    return {};
}

bool Watchlist::addGroup(std::string_view name) {
    if (groups_.size() >= kMaxGroups || !checkGroupName(name).empty()) return false;
    groups_.push_back(Group{Trim(name), {}});
    return true;
}

bool Watchlist::renameGroup(std::size_t group, std::string_view name) {
    if (group >= groups_.size()) return false;
    if (Trim(name) == groups_[group].name) return true;
    if (!checkGroupName(name).empty()) return false;
    groups_[group].name = Trim(name);
    return true;
}

bool Watchlist::removeGroup(std::size_t group) {
    if (group >= groups_.size()) return false;
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(group));
    return true;
}

bool Watchlist::addToGroup(std::size_t group, std::string_view symbol) {
    const std::optional<std::size_t> at = find(symbol);
    if (group >= groups_.size() || !at) return false;
    std::vector<std::string>& list = groups_[group].symbols;
    if (std::find(list.begin(), list.end(), rows_[*at].symbol) != list.end()) return false;
    list.push_back(rows_[*at].symbol);
    return true;
}

bool Watchlist::removeFromGroup(std::size_t group, std::string_view symbol) {
    const std::optional<std::string> s = Normalise(symbol);
    if (group >= groups_.size() || !s) return false;
    return std::erase(groups_[group].symbols, *s) > 0;
}

bool Watchlist::moveInGroup(std::size_t group, std::size_t from, std::size_t to) {
    return group < groups_.size() && MoveWithin(groups_[group].symbols, from, to);
}

std::vector<std::size_t> Watchlist::tabRows(std::optional<std::size_t> group) const {
    std::vector<std::size_t> out;
    if (!group) {
        out.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) out[i] = i;
        return out;
    }
    if (*group >= groups_.size()) return out;
    for (const std::string& s : groups_[*group].symbols) {
        const auto it = index_.find(s);
        if (it != index_.end()) out.push_back(it->second);
    }
    return out;
}

bool Watchlist::markFlags(Row& row, bool missing, bool unreadable) {
    const bool changed = row.missing != missing || row.unreadable != unreadable;
    row.missing = missing;
    row.unreadable = unreadable;
    return changed;
}

PollOutcome Watchlist::apply(std::string_view answer, std::span<const std::string> asked,
                             int64_t now, std::vector<std::size_t>& changed) {
    PollOutcome outcome;
    ++poll_;
    for (const std::string& symbol : asked) {
        const auto it = index_.find(symbol);
        if (it != index_.end()) askedIn_[it->second] = poll_;
    }
    ForEachStatement(answer, [&](std::string_view statement) {
        const std::optional<std::string_view> named = StatementSymbol(statement);
        std::size_t at = rows_.size();
        if (named) {
            key_.assign(*named);
            for (char& c : key_) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            const auto it = index_.find(key_);
            if (it != index_.end()) at = it->second;
        }
        // A statement that names no asked row (or a row already answered in this answer) is
        // no answer for any row: it may be anything, and is never shown as a stock's quote.
        if (at == rows_.size() || askedIn_[at] != poll_ || answeredIn_[at] == poll_) {
            ++outcome.foreign;
            return;
        }
        answeredIn_[at] = poll_;
        Row& row = rows_[at];
        bool rowChanged = false;
        switch (ReadStatement(statement, row.symbol, fields_, scratch_)) {
        case StatementRead::Quote: {
            ++outcome.quoted;
            const bool moved = row.quoted != Quoted::Quote || !scratch_.sameQuote(row.quote) ||
                               scratch_.name != row.quote.name ||
                               scratch_.status != row.quote.status ||
                               scratch_.prevClose != row.quote.prevClose ||
                               scratch_.open != row.quote.open;
            if (moved) {
                std::swap(row.quote, scratch_);
                row.quoted = Quoted::Quote;
                row.movedAt = now;
                row.notMoved = false;
                rowChanged = true;
            }
            rowChanged |= markFlags(row, false, false);
            break;
        }
        case StatementRead::Empty:
            ++outcome.noSuchCode;
            rowChanged = row.quoted != Quoted::NoSuchCode;
            row.quoted = Quoted::NoSuchCode;
            row.notMoved = false;
            rowChanged |= markFlags(row, false, false);
            break;
        case StatementRead::Unreadable:
            ++outcome.unreadable;
            rowChanged = markFlags(row, false, true);
            break;
        }
        if (rowChanged) changed.push_back(at);
    });
    for (const std::string& symbol : asked) {
        const auto it = index_.find(symbol);
        if (it == index_.end()) continue;
        const std::size_t at = it->second;
        // Counted once, however often the request named it.
        if (answeredIn_[at] == poll_ || askedIn_[at] != poll_) continue;
        askedIn_[at] = 0;
        ++outcome.missing;
        if (markFlags(rows_[at], true, false)) changed.push_back(at);
    }
    std::vector<std::size_t> aged;
    age(now, aged);
    for (const std::size_t at : aged) {
        if (std::find(changed.begin(), changed.end(), at) == changed.end()) changed.push_back(at);
    }
    return outcome;
}

void Watchlist::age(int64_t now, std::vector<std::size_t>& changed) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const bool notMoved = row.quoted == Quoted::Quote && now - row.movedAt >= kStaleAfterMs;
        if (notMoved != row.notMoved) {
            row.notMoved = notMoved;
            changed.push_back(i);
        }
    }
}

std::optional<int64_t> Watchlist::price(std::size_t index) const {
    const Row& row = rows_[index];
    if (row.quoted != Quoted::Quote) return std::nullopt;
    const int64_t p = row.quote.last > 0 ? row.quote.last : row.quote.prevClose;
    if (p <= 0) return std::nullopt;
    return p;
}

std::optional<int64_t> Watchlist::profit(std::size_t index) const {
    const Row& row = rows_[index];
    const std::optional<int64_t> p = price(index);
    if (!row.holding || !p || *p > kMaxPrice) return std::nullopt;
    // Price and cost below 10^9 thousandths and shares below 10^9: the product stays below
    // 2 * 10^18.
    return (*p - row.holding->cost) * row.holding->shares;  // thousandths of a yuan
}

std::optional<int64_t> Watchlist::profitPercent(std::size_t index) const {
    const Row& row = rows_[index];
    const std::optional<int64_t> p = price(index);
    if (!row.holding || !p || *p > kMaxPrice) return std::nullopt;
    return Percent(*p - row.holding->cost, row.holding->cost);
}

Stale Watchlist::stale(std::size_t index) const {
    const Row& row = rows_[index];
    if (row.unreadable) return Stale::Unreadable;
    if (row.missing) return Stale::Missing;
    if (row.quoted == Quoted::Quote && IsSuspended(row.quote)) return Stale::Suspended;
    if (row.notMoved) return Stale::NotMoved;
    return Stale::Fresh;
}

std::string Watchlist::staleText(std::size_t index) const {
    switch (stale(index)) {
    case Stale::Fresh:
        return {};
    case Stale::Unreadable:
        return "最近一次应答中这只股票的行情无法读取，显示的是此前的行情";
    case Stale::Missing:
        return "最近一次应答中没有这只股票的行情，显示的是此前的行情";
    case Stale::Suspended:
        return "停牌";
    case Stale::NotMoved:
        return "行情已一分钟以上没有变化";
    }
    return {};
}

std::string Watchlist::text(std::size_t index, Column column) const {
    const Row& row = rows_[index];
    const QuoteSnapshot& q = row.quote;
    const bool quoted = row.quoted == Quoted::Quote;
    const std::optional<int64_t> p = price(index);
    switch (column) {
    case Column::Code:
        return row.symbol;
    case Column::Name:
        if (row.quoted == Quoted::NoSuchCode) return "无此代码";
        return quoted ? q.name : std::string();
    case Column::Last:
        return p ? Price(*p) : std::string();
    case Column::Change:
        return p && q.prevClose > 0 ? Price(*p - q.prevClose, true) : std::string();
    case Column::ChangePercent:
        return p && q.prevClose > 0 ? Fixed(Percent(*p - q.prevClose, q.prevClose), 2, 2, true) + "%"
                                    : std::string();
    case Column::VolumeLots:
        return quoted ? std::to_string(q.volume / kLot) : std::string();
    case Column::TurnoverWan:
        // Thousandths of a yuan to units of 10,000 yuan: 10^7.
        return quoted ? Fixed(q.turnover, 7, 2) : std::string();
    case Column::Bid1:
        return quoted ? (q.bid[0].price > 0 ? Price(q.bid[0].price) : "—") : std::string();
    case Column::Ask1:
        return quoted ? (q.ask[0].price > 0 ? Price(q.ask[0].price) : "—") : std::string();
    case Column::Time:
        return quoted ? QuoteClock(q) : std::string();
    case Column::Shares:
        return row.holding ? std::to_string(row.holding->shares) : std::string();
    case Column::Cost:
        return row.holding ? Price(row.holding->cost) : std::string();
    case Column::Profit: {
        const std::optional<int64_t> v = profit(index);
        return v ? Fixed(*v, 3, 2, true) : std::string();
    }
    case Column::ProfitPercent: {
        const std::optional<int64_t> v = profitPercent(index);
        return v ? Fixed(*v, 2, 2, true) + "%" : std::string();
    }
    }
    return {};
}

Tone Watchlist::tone(std::size_t index, Column column) const {
    const Row& row = rows_[index];
    const std::optional<int64_t> p = price(index);
    switch (column) {
    case Column::Last:
    case Column::Change:
    case Column::ChangePercent:
        return p && row.quote.prevClose > 0 ? ToneOf(*p, row.quote.prevClose) : Tone::Flat;
    case Column::Profit:
    case Column::ProfitPercent:
        return profit(index) ? ToneOf(*p, row.holding->cost) : Tone::Flat;
    default:
        return Tone::Flat;
    }
}

std::optional<double> Watchlist::sortValue(std::size_t index, Column column) const {
    const Row& row = rows_[index];
    const QuoteSnapshot& q = row.quote;
    const bool quoted = row.quoted == Quoted::Quote;
    const std::optional<int64_t> p = price(index);
    const auto d = [](int64_t v) { return static_cast<double>(v); };
    switch (column) {
    case Column::Last:
        return p ? std::optional<double>(d(*p)) : std::nullopt;
    case Column::Change:
        return p && q.prevClose > 0 ? std::optional<double>(d(*p - q.prevClose)) : std::nullopt;
    case Column::ChangePercent:
        return p && q.prevClose > 0 ? std::optional<double>(d(Percent(*p - q.prevClose, q.prevClose)))
                                    : std::nullopt;
    case Column::VolumeLots:
        return quoted ? std::optional<double>(d(q.volume)) : std::nullopt;
    case Column::TurnoverWan:
        return quoted ? std::optional<double>(d(q.turnover)) : std::nullopt;
    case Column::Bid1:
        return quoted && q.bid[0].price > 0 ? std::optional<double>(d(q.bid[0].price)) : std::nullopt;
    case Column::Ask1:
        return quoted && q.ask[0].price > 0 ? std::optional<double>(d(q.ask[0].price)) : std::nullopt;
    case Column::Time:
        return quoted && q.seconds >= 0 ? std::optional<double>(q.seconds) : std::nullopt;
    case Column::Shares:
        return row.holding ? std::optional<double>(d(row.holding->shares)) : std::nullopt;
    case Column::Cost:
        return row.holding ? std::optional<double>(d(row.holding->cost)) : std::nullopt;
    case Column::Profit: {
        const std::optional<int64_t> v = profit(index);
        return v ? std::optional<double>(d(*v)) : std::nullopt;
    }
    case Column::ProfitPercent: {
        const std::optional<int64_t> v = profitPercent(index);
        return v ? std::optional<double>(d(*v)) : std::nullopt;
    }
    case Column::Code:
    case Column::Name:
        return std::nullopt;
    }
    return std::nullopt;
}

Totals Watchlist::totals() const {
    Totals t;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const std::optional<int64_t> p = price(i);
        if (!row.holding || !p || *p > kMaxPrice) continue;
        ++t.held;
        const auto shares = static_cast<double>(row.holding->shares);
        t.cost += static_cast<double>(row.holding->cost) * shares / 1000;
        t.value += static_cast<double>(*p) * shares / 1000;
    }
    return t;
}

std::string Watchlist::totalsText() const {
    const Totals t = totals();
    if (t.held == 0) return "合计  无持仓";
    const auto yuan = [](double v, bool sign) {
        char text[64];
        const double rounded = std::round(v * 100) / 100;
        std::snprintf(text, sizeof text, sign && rounded != 0 ? "%+.2f" : "%.2f",
                      rounded == 0 ? 0.0 : rounded);
        return std::string(text);
    };
    std::string text = "合计  持仓 " + std::to_string(t.held) + " 只  成本 " + yuan(t.cost, false) +
                       "  市值 " + yuan(t.value, false) + "  盈亏 " + yuan(t.profit(), true);
    if (t.cost > 0) {
        char percent[32];
        const double pct = std::round(t.profit() / t.cost * 10000) / 100;
        std::snprintf(percent, sizeof percent, pct != 0 ? " (%+.2f%%)" : " (%.2f%%)",
                      pct == 0 ? 0.0 : pct);
        text += percent;
    }
    return text;
}

}  // namespace duvanto::watch
