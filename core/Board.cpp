#include "core/Board.h"

#include <initializer_list>

#include "core/Convert.h"
#include "core/QuoteRequest.h"

namespace duvanto {
namespace {

bool IsCode(std::string_view code) {
    if (code.size() != 6)
        return false;
    for (const char c : code) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool AnyPrefix(std::string_view code, std::initializer_list<std::string_view> prefixes) {
    for (const std::string_view p : prefixes) {
        if (StartsWith(code, p))
            return true;
    }
    return false;
}

// The main boards' limit under risk warning (ST, *ST). The exchanges consulted on moving it to
// the boards' 10 %; this is the one place to change when that takes effect.
constexpr int kRiskWarningPercent = 5;

// Rate in percent and tick in thousandths of a board, before the name is read.
struct Rule {
    int percent;
    int tick;
};

std::optional<Rule> RuleOf(Board board) {
    switch (board) {
        case Board::MainBoard:
            return Rule{10, 10};
        case Board::ChiNext:
            return Rule{20, 10};
        case Board::Star:
            return Rule{20, 10};
        case Board::Beijing:
            return Rule{30, 10};
        case Board::Fund:
            return Rule{10, 1};
        case Board::StarFund:
            return Rule{20, 1};
        case Board::Index:
        case Board::Unknown:
            break;
    }
    return std::nullopt;
}

// Drops the spaces the service pads some names with ("新 希 望").
std::string_view TrimLeft(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

// "N" or "C" followed by a character outside ASCII: the service's mark of the first day, and
// of days two to five, of a new listing, whose price moves freely.
bool IsNewListingName(std::string_view name) {
    name = TrimLeft(name);
    return name.size() >= 2 && (name[0] == 'N' || name[0] == 'C') &&
           static_cast<unsigned char>(name[1]) >= 0x80;
}

bool HoldsTwentyPercentStocks(std::string_view name) {
    for (const std::string_view mark :
         {std::string_view("创业板"), std::string_view("科创"), std::string_view("双创")}) {
        if (name.find(mark) != std::string_view::npos)
            return true;
    }
    return false;
}

// close × (100 ± percent) / 100, rounded half up to a multiple of tick; all in thousandths.
int64_t Limit(int64_t close, int percentOf100, int tick) {
    const int64_t numerator = close * percentOf100;  // hundred-thousandths
    const int64_t denominator = int64_t{100} * tick;
    const int64_t ticks = (numerator + denominator / 2) / denominator;
    return ticks * tick;
}

}  // namespace

std::string_view SymbolPrefix(StockMarket market) {
    switch (market) {
        case StockMarket::Shanghai:
            return "sh";
        case StockMarket::Shenzhen:
            return "sz";
        case StockMarket::Beijing:
            return "bj";
    }
    return "sz";
}

std::optional<StockMarket> MarketOfPrefix(std::string_view prefix) {
    if (prefix == "sh")
        return StockMarket::Shanghai;
    if (prefix == "sz")
        return StockMarket::Shenzhen;
    if (prefix == "bj")
        return StockMarket::Beijing;
    return std::nullopt;
}

std::optional<StockMarket> MarketFromCode(std::string_view code) {
    if (!IsCode(code))
        return std::nullopt;
    switch (code[0]) {
        case '0':
            // 000 is ambiguous; 001 to 003 are Shenzhen's main board; 01x and 02x are Shanghai
            // bonds, 08x Shenzhen rights issues: not told apart here.
            if (AnyPrefix(code, {"001", "002", "003"}))
                return StockMarket::Shenzhen;
            return std::nullopt;
        case '1':
            if (AnyPrefix(code, {"10", "11"}))
                return StockMarket::Shanghai;
            if (AnyPrefix(code, {"12", "15", "16", "18"}))
                return StockMarket::Shenzhen;
            return std::nullopt;  // 13x: bonds and repos of both markets
        case '2':
            if (StartsWith(code, "200"))
                return StockMarket::Shenzhen;
            return std::nullopt;
        case '3':
            return StockMarket::Shenzhen;
        case '4':
            return StockMarket::Beijing;
        case '5':
        case '6':
        case '7':
            return StockMarket::Shanghai;
        case '8':
            return StockMarket::Beijing;
        case '9':
            if (StartsWith(code, "900"))
                return StockMarket::Shanghai;
            if (StartsWith(code, "92"))
                return StockMarket::Beijing;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

Board BoardOf(StockMarket market, std::string_view code) {
    if (!IsCode(code))
        return Board::Unknown;
    switch (market) {
        case StockMarket::Shanghai:
            if (AnyPrefix(code, {"600", "601", "603", "605"}))
                return Board::MainBoard;
            if (AnyPrefix(code, {"688", "689"}))
                return Board::Star;
            if (StartsWith(code, "000"))
                return Board::Index;
            if (AnyPrefix(code, {"588", "589"}))
                return Board::StarFund;
            if (AnyPrefix(code, {"500", "501", "502", "505", "506", "510", "511", "512", "513",
                                 "515", "516", "517", "518", "560", "561", "562", "563"})) {
                return Board::Fund;
            }
            return Board::Unknown;
        case StockMarket::Shenzhen:
            if (AnyPrefix(code, {"000", "001", "002", "003"}))
                return Board::MainBoard;
            if (AnyPrefix(code, {"300", "301"}))
                return Board::ChiNext;
            if (StartsWith(code, "399"))
                return Board::Index;
            if (AnyPrefix(code, {"159", "16", "18"}))
                return Board::Fund;
            return Board::Unknown;
        case StockMarket::Beijing:
            if (AnyPrefix(code, {"43", "83", "87", "88", "92"}))
                return Board::Beijing;
            if (StartsWith(code, "899"))
                return Board::Index;
            return Board::Unknown;
    }
    return Board::Unknown;
}

bool IsRiskWarningName(std::string_view name) {
    name = TrimLeft(name);
    for (const std::string_view mark : {std::string_view("ST"), std::string_view("*ST"),
                                        std::string_view("S*ST"), std::string_view("SST")}) {
        if (StartsWith(name, mark))
            return true;
    }
    return false;
}

std::optional<PriceLimits> LimitsFor(StockMarket market, std::string_view code,
                                     std::string_view name, int64_t prevCloseThousandths) {
    const Board board = BoardOf(market, code);
    std::optional<Rule> rule = RuleOf(board);
    // Beyond 10^12 yuan no close is real, and the products below stay far inside 64 bits.
    if (!rule || prevCloseThousandths <= 0 || prevCloseThousandths > 1'000'000'000'000'000) {
        return std::nullopt;
    }
    if (IsNewListingName(name))
        return std::nullopt;
    if (board == Board::MainBoard && IsRiskWarningName(name))
        rule->percent = kRiskWarningPercent;
    if (board == Board::Fund && HoldsTwentyPercentStocks(name))
        rule->percent = 20;
    PriceLimits limits;
    limits.up = Limit(prevCloseThousandths, 100 + rule->percent, rule->tick);
    limits.down = Limit(prevCloseThousandths, 100 - rule->percent, rule->tick);
    // A close of a tick or two has no lower price to fall to than one tick.
    if (limits.down < rule->tick)
        limits.down = rule->tick;
    limits.decimals = rule->tick == 1 ? 3 : 2;
    return limits;
}

int PriceDecimals(StockMarket market, std::string_view code) {
    const Board board = BoardOf(market, code);
    return board == Board::Fund || board == Board::StarFund ? 3 : 2;
}

std::string FormatThousandths(int64_t thousandths, int decimals) {
    const bool negative = thousandths < 0;
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    if (decimals < 3) {
        uint64_t unit = 1;
        for (int d = decimals; d < 3; ++d) unit *= 10;
        magnitude = (magnitude + unit / 2) / unit;
        decimals = decimals < 0 ? 0 : decimals;
    } else {
        decimals = 3;
    }
    uint64_t scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    std::string text = std::to_string(magnitude / scale);
    if (decimals > 0) {
        std::string fraction = std::to_string(magnitude % scale);
        text += '.';
        text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    if (negative && magnitude != 0)
        text.insert(text.begin(), '-');
    return text;
}

std::optional<SymbolParts> SplitSymbol(std::string_view symbol) {
    if (symbol.size() != 8)
        return std::nullopt;
    std::string prefix(symbol.substr(0, 2));
    for (char& c : prefix) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto market = MarketOfPrefix(prefix);
    if (!market || !IsCode(symbol.substr(2)))
        return std::nullopt;
    return SymbolParts{*market, std::string(symbol.substr(2))};
}

std::optional<PriceLimits> LimitsForSymbol(std::string_view symbol, std::string_view name,
                                           int64_t prevCloseThousandths) {
    const auto parts = SplitSymbol(symbol);
    if (!parts)
        return std::nullopt;
    return LimitsFor(parts->market, parts->code, name, prevCloseThousandths);
}

int PriceDecimalsOfSymbol(std::string_view symbol) {
    const auto parts = SplitSymbol(symbol);
    return parts ? PriceDecimals(parts->market, parts->code) : 2;
}

std::string ComposeAskedSymbol(bool shanghaiSelected, std::string_view codeText) {
    const std::string code = Trim(codeText);
    if (const auto market = MarketFromCode(code)) {
        return std::string(SymbolPrefix(*market)) + code;
    }
    return ComposeStockSymbol(shanghaiSelected, code);
}

}  // namespace duvanto
