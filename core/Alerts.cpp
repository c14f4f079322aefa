#include "core/Alerts.h"

#include <algorithm>
#include <cstdio>

#include "core/Lot.h"
#include "core/QuoteSnapshot.h"
#include "core/Utf8.h"

namespace duvanto::alerts {
namespace {

// Counted in bytes, after the outer spaces and tabs are gone.
constexpr std::size_t kMaxConditionText = 64;
// Bounds of what a condition may say, wide of any quote: a price up to 100,000 yuan, a change
// between -100% and +1000% (a new listing's first day has no limit), up to 10 million lots.
constexpr int64_t kMaxPrice = 100'000'000;          // thousandths
constexpr int64_t kMinChange = -10'000;             // hundredths of a percent, exclusive
constexpr int64_t kMaxChange = 100'000;
// With 100 shares to a lot this is a billion shares, so the multiplication by 100 in the
// comparisons stays far inside 64 bits.
constexpr int64_t kMaxLots = 10'000'000;
// A snapshot's figure past this (a billion yuan a share) is no quote to compare with.
constexpr int64_t kMaxQuotePrice = 1'000'000'000'000;

// Spaces and tabs only. A line break stays in the text and is refused later as part of a number or
// condition.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Marks, embeddings, overrides and isolates that change the direction of text: one of these inside
// a quoted piece could reorder the message around it on screen.
bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What a message quotes of a text the user gave: at most 24 characters, well-formed, no
// control or bidirectional character ("?" stands in), so a message is always one clean line.
std::string Quoted(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    int count = 0;
    while (i < text.size() && count < 24) {
        const Utf8Char c = DecodeUtf8(text, i);
        if (c.length == 0) {
            // One malformed byte gives one question mark and is stepped over alone, so that a
            // valid character right after it is still read.
            out += '?';
            ++i;
        } else {
            // The second range is DEL and the C1 controls, which would not show as text either.
            if (c.code < 0x20 || (c.code >= 0x7F && c.code < 0xA0) || IsBidiControl(c.code))
                out += '?';
            else
                out.append(text.substr(i, c.length));
            i += c.length;
        }
        ++count;
    }
    // Something was left over, so the cut is marked. A text of 30 letters shows as its first 24
    // and the ellipsis.
    if (i < text.size())
        out += "…";
    return out;
}

ParseError Error(std::string zh, std::string en) {
    return {std::move(zh), std::move(en)};
}

// What was wrong with a number, without words: ParseValue picks the message, since the same fault
// reads differently for a price, a percent and a number of lots.
enum class NumberFault : uint8_t { None, Empty, NotANumber, Decimals, TooLarge };

// With a fault set, value is 0 and means nothing, so look at fault first.
struct Fixed {
    int64_t value = 0;
    NumberFault fault = NumberFault::None;
};

// A decimal "[-]digits[.digits]" scaled by 10^scale, with at most `scale` decimals. Twelve
// digits before the point at most, so nothing overflows.
Fixed ReadFixed(std::string_view text, int scale, bool signAllowed) {
    // "10.05" at scale 3 is collected as 1005 with two decimals and then multiplied by 10 once,
    // giving 10050. "-2.5" at scale 2 gives -250.
    text = TrimSpaces(text);
    if (text.empty())
        return {0, NumberFault::Empty};
    bool negative = false;
    // A plus sign is accepted as well. Without signAllowed either sign falls through to the loop
    // and makes the text not a number.
    if (signAllowed && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    int whole = 0;
    int decimals = -1;  // -1 before the point
    bool digits = false;
    for (const char c : text) {
        if (c == '.') {
            if (decimals >= 0)
                return {0, NumberFault::NotANumber};
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return {0, NumberFault::NotANumber};
        digits = true;
        if (decimals >= 0) {
            // Written decimals count even when they are zeros: "10.0500" has four and is refused
            // at scale 3.
            if (++decimals > scale)
                return {0, NumberFault::Decimals};
        } else if (++whole > 12) {
            // Leading zeros count too. Twelve digits and at most three decimals make 15, well
            // within int64_t.
            return {0, NumberFault::TooLarge};
        }
        value = value * 10 + (c - '0');
    }
    // Catches a lone sign or a lone point. "5." and ".5" do have a digit and pass.
    if (!digits)
        return {0, NumberFault::NotANumber};
    // The -1 of a text without a point counts as no decimals, so the full scale is applied.
    for (int d = std::max(decimals, 0); d < scale; ++d) value *= 10;
    return {negative ? -value : value, NumberFault::None};
}

// Thousandths as a price: two decimals when the third is zero ("10.05"), else three.
std::string PriceString(int64_t thousandths) {
    // The sign is split off first, because the division would lose it for small values: -50 must
    // read "-0.05", and -50 / 1000 is 0.
    const bool negative = thousandths < 0;
    const int64_t v = negative ? -thousandths : thousandths;
    char text[40];
    if (v % 10 == 0)
        std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "",
                      static_cast<long long>(v / 1000), static_cast<long long>(v % 1000 / 10));
    else
        std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "",
                      static_cast<long long>(v / 1000), static_cast<long long>(v % 1000));
    return text;
}

// Hundredths of a percent without trailing zeros: 200 -> "2", 250 -> "2.5", -235 -> "-2.35".
std::string PercentString(int64_t hundredths) {
    const bool negative = hundredths < 0;
    const int64_t v = negative ? -hundredths : hundredths;
    // The sign is written apart, as -35 / 100 is 0 and would turn -0.35 into 0.35.
    std::string text = (negative ? "-" : "") + std::to_string(v / 100);
    if (v % 100 != 0) {
        char frac[4];
        std::snprintf(frac, sizeof frac, "%02lld", static_cast<long long>(v % 100));
        text += '.';
        text += frac;
        // One zero at most can go, since a fraction of 00 does not get here: 250 gives "2.50" and
        // then "2.5", while 205 keeps "2.05".
        if (text.back() == '0')
            text.pop_back();
    }
    return text;
}

// The change of `last` against `prevClose` in hundredths of a percent, halves away from zero.
int64_t ChangeHundredths(int64_t last, int64_t prevClose) {
    // Needs prevClose above 0. From 30000 to 30020 the numerator is 200000; with half of 30000
    // added it is 215000, and the division gives 7, that is 0.07%. This rounded figure is for
    // messages; evaluate compares without rounding.
    const int64_t numerator = (last - prevClose) * 10'000;
    const int64_t half = prevClose / 2;
    return numerator >= 0 ? (numerator + half) / prevClose : -((-numerator + half) / prevClose);
}

// Unlike PercentString this keeps two decimals and marks a rise with a plus: 235 gives "+2.35%", 0
// gives "0.00%".
std::string SignedPercent(int64_t hundredths) {
    char text[32];
    const int64_t v = hundredths < 0 ? -hundredths : hundredths;
    std::snprintf(text, sizeof text, "%s%lld.%02lld%%",
                  hundredths > 0 ? "+" : hundredths < 0 ? "-" : "", static_cast<long long>(v / 100),
                  static_cast<long long>(v % 100));
    return text;
}

std::string LotsString(int64_t shares) {
    return std::to_string((shares + kLot / 2) / kLot);
}

// Which of the user's orders: "我的委托（买入 10.50 × 5 手）".
std::string OrderText(const OrderWatch& order) {
    return std::string("我的委托（") + (order.bid ? "买入 " : "卖出 ") + PriceString(order.price) +
           " × " + LotsString(order.shares) + " 手）";
}

// A price of 0 or less counts as no price. The upper bound keeps the products in evaluate within
// range.
bool PriceKnown(const QuoteSnapshot& s) {
    return s.last > 0 && s.last <= kMaxQuotePrice;
}

// Also makes sure that prevClose is above 0, which the division in ChangeHundredths relies on.
bool ChangeKnown(const QuoteSnapshot& s) {
    return PriceKnown(s) && s.prevClose > 0 && s.prevClose <= kMaxQuotePrice;
}

// How far a price condition's price must stand on the false side of its line before the
// condition may fire again, in millionths of a yuan (thousandths times 1000, so the 0.2 % is
// exact): one tick, and 0.2 % of the line. A tick alone is nothing on a 180-yuan share, whose
// last price wanders by several ticks in a quiet minute.
int64_t PriceMargin(int64_t line, int64_t tick) {
    return std::max(tick * 1000, line * 2);
}

// The same for 涨跌幅, in the scale of (last - prevClose) * 10000: 0.2 percentage points of the
// previous close, and never less than one tick of price.
int64_t ChangeMargin(int64_t prevClose, int64_t tick) {
    return std::max(tick * 10'000, prevClose * 20);
}

// The stock as a text names it: its name, or its symbol while no quote gave a name.
std::string StockWords(const std::string& name, const std::string& symbol) {
    return name.empty() ? symbol : name;
}

}  // namespace

// The two kinds excluded are complete without a number, and ParseValue ignores any text given for
// them.
bool HasValue(Kind kind) {
    return kind != Kind::StatusFailing && kind != Kind::MyOrderFilled;
}

// The number as a user would type it, with the percent sign for a change and empty for a kind
// without a value.
std::string ValueText(const Condition& c) {
    switch (c.kind) {
        case Kind::PriceAtLeast:
        case Kind::PriceAtMost:
            return PriceString(c.value);
        case Kind::ChangeAtLeast:
        case Kind::ChangeAtMost:
            return PercentString(c.value) + "%";
        case Kind::LevelOneOrder:
        case Kind::MyOrderAhead:
            return std::to_string(c.value);
        case Kind::StatusFailing:
        case Kind::MyOrderFilled:
            break;
    }
    return {};
}

// Must stay readable by ParseCondition, as exported files hold this text: a price of 10050 becomes
// "price>=10.05", which parses to 10050 again. The percent sign the parser demands comes from
// ValueText.
std::string ConditionText(const Condition& c) {
    switch (c.kind) {
        case Kind::PriceAtLeast:
            return "price>=" + ValueText(c);
        case Kind::PriceAtMost:
            return "price<=" + ValueText(c);
        case Kind::ChangeAtLeast:
            return "change>=" + ValueText(c);
        case Kind::ChangeAtMost:
            return "change<=" + ValueText(c);
        case Kind::LevelOneOrder:
            return "order>=" + ValueText(c);
        case Kind::StatusFailing:
            return "failing";
        case Kind::MyOrderFilled:
            return "filled";
        case Kind::MyOrderAhead:
            return "ahead<" + ValueText(c);
    }
    return {};
}

std::string KindLabel(Kind kind) {
    switch (kind) {
        case Kind::PriceAtLeast:
            return "最新价 ≥";
        case Kind::PriceAtMost:
            return "最新价 ≤";
        case Kind::ChangeAtLeast:
            return "涨跌幅 ≥ (%)";
        case Kind::ChangeAtMost:
            return "涨跌幅 ≤ (%)";
        case Kind::LevelOneOrder:
            return "买一/卖一大单 ≥ (手)";
        case Kind::StatusFailing:
            return "刷新失败超过一分钟";
        case Kind::MyOrderFilled:
            return "我的委托成交";
        case Kind::MyOrderAhead:
            return "我的委托前方 < (手)";
    }
    return {};
}

Parsed<Condition> ParseValue(Kind kind, std::string_view text) {
    Parsed<Condition> result;
    Condition c;
    c.kind = kind;
    const std::string shown = Quoted(TrimSpaces(text));
    switch (kind) {
        case Kind::PriceAtLeast:
        case Kind::PriceAtMost: {
            // The sign is read so that a negative price is told it must be above 0, not that it
            // is no number.
            const Fixed f = ReadFixed(text, 3, true);
            switch (f.fault) {
                case NumberFault::Empty:
                    result.error = Error("缺少价格", "the price is missing");
                    return result;
                case NumberFault::NotANumber:
                    result.error = Error("价格“" + shown + "”不是数字",
                                         "the price '" + shown + "' is not a number");
                    return result;
                case NumberFault::Decimals:
                    result.error = Error("价格最多三位小数", "a price has at most three decimals");
                    return result;
                case NumberFault::TooLarge:
                case NumberFault::None:
                    break;
            }
            if (f.fault == NumberFault::TooLarge || f.value > kMaxPrice) {
                result.error = Error("价格过大（最高 100000 元）", "the price is beyond 100000 yuan");
                return result;
            }
            if (f.value <= 0) {
                result.error = Error("价格须大于 0", "the price must be above 0");
                return result;
            }
            c.value = f.value;
            break;
        }
        case Kind::ChangeAtLeast:
        case Kind::ChangeAtMost: {
            std::string_view number = TrimSpaces(text);
            if (!number.empty() && number.back() == '%')
                number.remove_suffix(1);
            const Fixed f = ReadFixed(number, 2, true);
            switch (f.fault) {
                case NumberFault::Empty:
                    result.error = Error("缺少涨跌幅", "the percent is missing");
                    return result;
                case NumberFault::NotANumber:
                    result.error = Error("涨跌幅“" + shown + "”不是数字",
                                         "the percent '" + shown + "' is not a number");
                    return result;
                case NumberFault::Decimals:
                    result.error =
                        Error("涨跌幅最多两位小数", "a percent has at most two decimals");
                    return result;
                case NumberFault::TooLarge:
                case NumberFault::None:
                    break;
            }
            if (f.fault == NumberFault::TooLarge || f.value <= kMinChange || f.value > kMaxChange) {
                result.error = Error("涨跌幅须大于 -100% 且不超过 1000%",
                                     "the percent must be above -100% and at most 1000%");
                return result;
            }
            c.value = f.value;
            break;
        }
        case Kind::LevelOneOrder:
        case Kind::MyOrderAhead: {
            const Fixed f = ReadFixed(text, 0, false);
            if (f.fault == NumberFault::Empty) {
                result.error = Error("缺少手数", "the number of lots is missing");
                return result;
            }
            if (f.fault == NumberFault::NotANumber || f.fault == NumberFault::Decimals ||
                (f.fault == NumberFault::None && f.value <= 0)) {
                result.error = Error("手数“" + shown + "”须为正整数",
                                     "the lots '" + shown + "' must be a whole number above 0");
                return result;
            }
            if (f.fault == NumberFault::TooLarge || f.value > kMaxLots) {
                result.error = Error("手数过大（最多 10000000 手）",
                                     "the lots are beyond 10000000");
                return result;
            }
            c.value = f.value;
            break;
        }
        case Kind::StatusFailing:
        case Kind::MyOrderFilled:
            break;
    }
    result.value = c;
    return result;
}

// "Price >= 10.05" gives the key "price"; the operator is taken from the rest, and ParseValue
// trims " 10.05" and returns 10050. Errors in the number itself therefore read the same here as in
// ParseValue.
Parsed<Condition> ParseCondition(std::string_view text) {
    Parsed<Condition> result;
    const std::string_view t = TrimSpaces(text);
    if (t.empty()) {
        result.error = Error("提醒条件为空", "the alert condition is empty");
        return result;
    }
    if (t.size() > kMaxConditionText) {
        result.error = Error("提醒条件过长（最多 64 个字符）",
                             "the alert condition is too long (64 characters at most)");
        return result;
    }
    // The key: letters up to the operator, any case.
    std::size_t keyEnd = 0;
    while (keyEnd < t.size() && ((t[keyEnd] >= 'a' && t[keyEnd] <= 'z') ||
                                 (t[keyEnd] >= 'A' && t[keyEnd] <= 'Z')))
        ++keyEnd;
    std::string key(t.substr(0, keyEnd));
    // Lowers ASCII letters by hand, which keeps the result independent of the locale.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string_view rest = TrimSpaces(t.substr(keyEnd));
    // Takes the operator off rest when it matches and leaves rest untouched when not, so that a
    // second operator can be tried after the first.
    const auto takeOperator = [&rest](std::string_view op) {
        if (rest.substr(0, op.size()) != op)
            return false;
        rest.remove_prefix(op.size());
        return true;
    };
    const std::string shown = Quoted(t);
    const ParseError unknown =
        Error("无法识别的提醒条件“" + shown +
                  "”：应为 price>=10.05、price<=9.90、change>=2%、change<=-2% 之类的形式",
              "unknown alert condition '" + shown +
                  "': expected a form such as price>=10.05, price<=9.90, change>=2% or "
                  "change<=-2%");
    // Each branch below either sets the kind or returns, so this start value does not reach
    // ParseValue.
    Kind kind{};
    if (key == "price" || key == "change") {
        const bool price = key == "price";
        if (takeOperator(">=")) {
            kind = price ? Kind::PriceAtLeast : Kind::ChangeAtLeast;
        } else if (takeOperator("<=")) {
            kind = price ? Kind::PriceAtMost : Kind::ChangeAtMost;
        } else {
            result.error = Error(key + " 之后应为 >= 或 <=", key + " takes >= or <=");
            return result;
        }
        // The text form insists on the sign although ParseValue can do without it. The end of t
        // was trimmed, so the last character really is the last one written.
        if (!price && (rest.empty() || rest.back() != '%')) {
            result.error =
                Error("涨跌幅应以 % 结尾，例如 change>=2%", "a change ends in %, as in change>=2%");
            return result;
        }
    } else if (key == "order") {
        if (!takeOperator(">=")) {
            result.error = Error("order 之后应为 >=", "order takes >=");
            return result;
        }
        kind = Kind::LevelOneOrder;
    } else if (key == "ahead") {
        if (!takeOperator("<")) {
            result.error = Error("ahead 之后应为 <", "ahead takes <");
            return result;
        }
        kind = Kind::MyOrderAhead;
    } else if (key == "failing" || key == "filled") {
        // These take nothing after the word: "failing 5" is refused as unknown.
        if (!rest.empty()) {
            result.error = unknown;
            return result;
        }
        kind = key == "failing" ? Kind::StatusFailing : Kind::MyOrderFilled;
    } else {
        result.error = unknown;
        return result;
    }
    return ParseValue(kind, rest);
}

// The price step in thousandths: 1 for codes starting sh5 or sz1, else 10, as for sz002066. The
// engine uses it as the margin a price must move away before a condition rearms.
int64_t Tick(std::string_view symbol) {
    if (symbol.size() == 8) {
        const std::string_view market = symbol.substr(0, 2);
        const char first = symbol[2];
        if ((market == "sh" && first == '5') || (market == "sz" && first == '1'))
            return 1;
    }
    return 10;
}

// The conditions stay and are armed again, since their state belonged to another stock's prices.
// The time of failing also starts over.
void AlertEngine::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    tick_ = Tick(symbol_);
    failingSince_.reset();
    date_.clear();
    rearmAll();
}

bool AlertEngine::setConditions(std::vector<Condition> conditions) {
    if (conditions.size() > kMaxConditions)
        return false;
    // A condition left as it was keeps its state, so that editing one in the dialog does not
    // make the others that hold fire again.
    std::vector<uint8_t> armed(conditions.size(), 1);
    std::vector<int> falseSince(conditions.size(), -1);
    std::vector<OrderArms> orderArms(conditions.size());
    std::vector<bool> taken(conditions_.size(), false);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        for (std::size_t j = 0; j < conditions_.size(); ++j) {
            if (!taken[j] && conditions_[j] == conditions[i]) {
                taken[j] = true;
                armed[i] = armed_[j];
                falseSince[i] = falseSince_[j];
                orderArms[i] = orderArms_[j];
                break;
            }
        }
    }
    conditions_ = std::move(conditions);
    armed_ = std::move(armed);
    falseSince_ = std::move(falseSince);
    orderArms_ = std::move(orderArms);
    events_.reserve(conditions_.size());
    return true;
}

// False for an index out of range. For the kinds that follow orders, the state is kept per order
// in orderArms_, and watchOrders leaves this flag alone.
bool AlertEngine::armed(std::size_t index) const {
    return index < armed_.size() && armed_[index] != 0;
}

void AlertEngine::rearmAll() {
    std::fill(armed_.begin(), armed_.end(), uint8_t{1});
    std::fill(falseSince_.begin(), falseSince_.end(), -1);
    for (OrderArms& arms : orderArms_) arms.count = 0;
}

// A linear search of the orders seen at the last refresh; one that is not among them has not fired
// yet and counts as armed.
bool AlertEngine::OrderArms::armedFor(int orderId) const {
    for (std::size_t k = 0; k < count; ++k) {
        if (id[k] == orderId)
            return armed[k] != 0;
    }
    return true;
}

AlertEngine::Truth AlertEngine::evaluate(const Condition& c, const QuoteSnapshot& s,
                                         const RefreshInputs& in) const {
    switch (c.kind) {
        case Kind::PriceAtLeast:
        case Kind::PriceAtMost: {
            if (!PriceKnown(s))
                return Truth::Unknown;
            // How far the price stands on the side of the line where the condition is false.
            const int64_t away = c.kind == Kind::PriceAtLeast ? c.value - s.last : s.last - c.value;
            if (away <= 0)
                return Truth::True;
            return away * 1000 >= PriceMargin(c.value, tick_) ? Truth::False : Truth::Hovering;
        }
        case Kind::ChangeAtLeast:
        case Kind::ChangeAtMost: {
            // (last - prevClose) / prevClose * 10000 against the line, multiplied out: exact.
            if (!ChangeKnown(s))
                return Truth::Unknown;
            const int64_t change = (s.last - s.prevClose) * 10'000;
            const int64_t line = c.value * s.prevClose;
            const int64_t away = c.kind == Kind::ChangeAtLeast ? line - change : change - line;
            if (away <= 0)
                return Truth::True;
            return away >= ChangeMargin(s.prevClose, tick_) ? Truth::False : Truth::Hovering;
        }
        case Kind::LevelOneOrder: {
            if (!in.levelOneKnown)
                return Truth::Unknown;
            const int64_t shares = c.value * kLot;
            for (const LevelOneChange& change : in.levelOne) {
                if (change.shares >= shares)
                    return Truth::True;
            }
            return Truth::False;
        }
        case Kind::StatusFailing:
            return Truth::Unknown;  // onStatus decides
        case Kind::MyOrderFilled:
        case Kind::MyOrderAhead:
            return Truth::Unknown;  // order by order: watchOrders decides
    }
    return Truth::Unknown;
}

AlertEngine::Truth AlertEngine::evaluateOrder(const Condition& c, const OrderWatch& order) {
    if (c.kind == Kind::MyOrderFilled)
        return order.filled ? Truth::True : Truth::False;
    if (order.filled)
        return Truth::Unknown;
    return order.sharesAhead < c.value * kLot ? Truth::True : Truth::False;
}

// A condition on the user's order, for each order followed: it fires once for an order when it
// becomes true of it. The table is rebuilt from the orders of this refresh, so an order that
// has ended leaves it and one placed since starts armed.
void AlertEngine::watchOrders(std::size_t index, const QuoteSnapshot& snapshot,
                              const RefreshInputs& inputs, bool replay) {
    const Condition& c = conditions_[index];
    const OrderArms before = orderArms_[index];
    OrderArms& after = orderArms_[index];
    after.count = 0;
    const std::size_t watched = std::min(inputs.watchedOrders.size(), kMaxOrders);
    for (std::size_t k = 0; k < watched; ++k) {
        const OrderWatch& order = inputs.watchedOrders[k];
        bool armed = before.armedFor(order.id);
        switch (evaluateOrder(c, order)) {
            case Truth::True:
                if (armed) {
                    armed = false;
                    fire(index, &snapshot, &inputs, replay, &order);
                }
                break;
            case Truth::False:
                armed = true;
                break;
            case Truth::Unknown:
            case Truth::Hovering:
                break;
        }
        after.id[after.count] = order.id;
        after.armed[after.count] = armed ? 1 : 0;
        ++after.count;
    }
}

void AlertEngine::watchFills(const QuoteSnapshot& snapshot, const RefreshInputs& inputs,
                             bool replay) {
    bool watchedByCondition = false;
    for (const Condition& c : conditions_)
        watchedByCondition = watchedByCondition || (c.enabled && c.kind == Kind::MyOrderFilled);
    const OrderArms before = fillArms_;
    fillArms_.count = 0;
    const std::size_t watched = std::min(inputs.watchedOrders.size(), kMaxOrders);
    for (std::size_t k = 0; k < watched; ++k) {
        const OrderWatch& order = inputs.watchedOrders[k];
        bool armed = before.armedFor(order.id);
        if (order.filled && armed) {
            armed = false;
            if (order.notifyFill && !watchedByCondition)
                fire(kMaxConditions, &snapshot, &inputs, replay, &order);
        }
        fillArms_.id[fillArms_.count] = order.id;
        fillArms_.armed[fillArms_.count] = armed ? 1 : 0;
        ++fillArms_.count;
    }
}

// A price or 涨跌幅 line re-arms once the condition has been false by its margin for
// kRearmAfter of quote time, so that a price that dips across its line and back within the
// minute alerts once. The quote's clock, not the machine's: a replay at any pace keeps the
// market's rhythm. A quote without a time of day neither starts nor ends the spell; another
// condition kind (a big order, a failing spell) re-arms as soon as it is false.
void AlertEngine::rearmWhenFalseLongEnough(std::size_t index, int seconds) {
    const Kind kind = conditions_[index].kind;
    const bool timed = kind == Kind::PriceAtLeast || kind == Kind::PriceAtMost ||
                       kind == Kind::ChangeAtLeast || kind == Kind::ChangeAtMost;
    if (!timed) {
        armed_[index] = 1;
        return;
    }
    if (seconds < 0)
        return;
    int& since = falseSince_[index];
    if (since < 0 || seconds < since)
        since = seconds;
    if (seconds - since >= kRearmAfter.count()) {
        armed_[index] = 1;
        since = -1;
    }
}

std::span<const AlertEvent> AlertEngine::onQuote(const QuoteSnapshot& snapshot,
                                                 const RefreshInputs& inputs, bool replay) {
    events_.clear();
    if (snapshot.symbol != symbol_ || (replay && !replayAlerts_))
        return {};
    // Another day, or the switch between a replay and the live market: another course of
    // prices, on which every condition starts afresh.
    if (replay != lastReplay_ || snapshot.date != date_) {
        rearmAll();
        lastReplay_ = replay;
        date_ = snapshot.date;
    }
    if (name_ != snapshot.name)
        name_ = snapshot.name;
    watchFills(snapshot, inputs, replay);
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        const Condition& c = conditions_[i];
        if (!c.enabled)
            continue;
        if (c.kind == Kind::MyOrderFilled || c.kind == Kind::MyOrderAhead) {
            watchOrders(i, snapshot, inputs, replay);
            continue;
        }
        switch (evaluate(c, snapshot, inputs)) {
            case Truth::True:
                falseSince_[i] = -1;
                if (armed_[i]) {
                    armed_[i] = 0;
                    fire(i, &snapshot, &inputs, replay);
                }
                break;
            case Truth::False:
                if (!armed_[i])
                    rearmWhenFalseLongEnough(i, snapshot.seconds);
                break;
            case Truth::Hovering:
                falseSince_[i] = -1;
                break;
            case Truth::Unknown:
                break;
        }
    }
    return events_;
}

// Nothing here runs on a timer: the caller must keep reporting a failing state, and the alert
// comes with the first report after more than kFailingFor has passed. Times passed in must come
// from the same clock.
std::span<const AlertEvent> AlertEngine::onStatus(bool failing, Clock::time_point now) {
    events_.clear();
    // One good report ends the spell: the next failure is timed from its own start and can fire
    // again.
    if (!failing) {
        failingSince_.reset();
        for (std::size_t i = 0; i < conditions_.size(); ++i) {
            if (conditions_[i].kind == Kind::StatusFailing)
                armed_[i] = 1;
        }
        return {};
    }
    // Set by the first failing report and kept by the later ones, so that the time covers the
    // whole spell.
    if (!failingSince_)
        failingSince_ = now;
    if (now - *failingSince_ <= kFailingFor)
        return {};
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        if (conditions_[i].kind == Kind::StatusFailing && conditions_[i].enabled && armed_[i]) {
            armed_[i] = 0;
            fire(i, nullptr, nullptr, false);
        }
    }
    return events_;
}

void AlertEngine::fire(std::size_t index, const QuoteSnapshot* s, const RefreshInputs* in,
                       bool replay, const OrderWatch* order) {
    // An order's own fill alert is no condition of the list: it reads as 我的委托成交.
    static const Condition kOwnFill{Kind::MyOrderFilled, 0, true};
    const Condition& c = index < conditions_.size() ? conditions_[index] : kOwnFill;
    AlertEvent e;
    e.index = index;
    e.condition = c;
    e.replay = replay;
    e.symbol = symbol_;
    if (s)
        e.quoteTime = s->time;
    if (order && order->filled && !order->filledAt.empty())
        e.quoteTime = order->filledAt;  // when it filled, not when this alert looked
    std::string name = Quoted(name_);
    e.title = std::string(replay ? "回放提醒 · " : "提醒 · ") + (name.empty() ? "" : name + " ") +
              symbol_;
    // Read as a trader says it: the stock, what it did, then the quote's time after a dot, one
    // plain line without a bracket after a bracket.
    const std::string stock = Quoted(StockWords(name_, symbol_));
    std::string what;
    std::string brief;
    switch (c.kind) {
        case Kind::PriceAtLeast:
        case Kind::PriceAtMost: {
            const bool up = c.kind == Kind::PriceAtLeast;
            what = stock + " 最新价 " + PriceString(s->last) + (up ? "，突破 " : "，跌破 ") +
                   ValueText(c);
            brief = std::string("价") + (up ? "≥" : "≤") + ValueText(c);
            break;
        }
        case Kind::ChangeAtLeast:
        case Kind::ChangeAtMost: {
            const bool up = c.kind == Kind::ChangeAtLeast;
            what = stock + " 涨跌幅 " + SignedPercent(ChangeHundredths(s->last, s->prevClose)) +
                   (up ? "，突破 " : "，跌破 ") + ValueText(c) + "，最新价 " +
                   PriceString(s->last);
            brief = std::string("涨跌") + (up ? "≥" : "≤") + ValueText(c);
            break;
        }
        case Kind::LevelOneOrder: {
            const LevelOneChange* biggest = nullptr;
            for (const LevelOneChange& change : in->levelOne) {
                if (!biggest || change.shares > biggest->shares)
                    biggest = &change;
            }
            what = stock + " " + (biggest->side == BookSide::Bid ? "买一 " : "卖一 ") +
                   PriceString(biggest->price) + (biggest->joined ? " 新挂 " : " 撤走或成交 ") +
                   LotsString(biggest->shares) + " 手大单（提醒线 " + ValueText(c) + " 手）";
            brief = "大单" + LotsString(biggest->shares) + "手";
            break;
        }
        case Kind::StatusFailing:
            what = "行情刷新失败已超过 1 分钟";
            brief = "刷新失败";
            break;
        case Kind::MyOrderFilled:
            what = stock + " " + OrderText(*order) + "已成交";
            brief = "委托成交";
            break;
        case Kind::MyOrderAhead:
            what = stock + " " + OrderText(*order) + "前面只剩约 " + LotsString(order->sharesAhead) +
                   " 手，少于 " + ValueText(c) + " 手";
            brief = "前方<" + ValueText(c) + "手";
            break;
    }
    const std::string when = e.quoteTime.empty() ? "" : " · " + Quoted(e.quoteTime);
    e.text = (replay ? "回放 " : "") + what + when;
    e.brief = std::string(replay ? "回放提醒 " : "提醒 ") + brief;
    events_.push_back(std::move(e));
}

}  // namespace duvanto::alerts
