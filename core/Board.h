#pragma once

// Which market and which board a six-digit code belongs to, and the day's price limits that
// follow from the board, the name and the previous close. One reading for every feature: the
// summary cells, the chart's limit lines and the price checks of my orders all ask here.
//
// The prefixes, as the exchanges allot them (a code outside them is of no known board):
//   Shanghai  60x main board (600 601 603 605); 688 689 STAR; 000 indexes (ambiguous, below);
//             50x closed-end funds and LOF (500 501 502 505 506); 51x ETF (510-518);
//             56x ETF (560-563); 58x STAR ETF (588 589); 11x bonds; 900 B shares
//   Shenzhen  000 001 002 003 main board (000 ambiguous, below); 300 301 ChiNext;
//             399 indexes; 15x ETF (159); 16x LOF (160-169); 18x closed-end funds and REITs;
//             12x bonds; 200 B shares
//   Beijing   43x 83x 87x 88x 92x stocks; 899 indexes
// 000xxx is both a Shanghai index (000001 上证指数) and a Shenzhen stock (000001 平安银行):
// its market is the user's choice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvanto {

enum class StockMarket { Shanghai, Shenzhen, Beijing };

// "sh", "sz", "bj": the prefix of the quote service's symbols.
std::string_view SymbolPrefix(StockMarket market);
// The market of a symbol prefix ("sh", "sz", "bj"); nullopt for any other text.
std::optional<StockMarket> MarketOfPrefix(std::string_view prefix);

// The market a six-digit code belongs to wherever its prefix says so; nullopt for a code that
// is not six ASCII digits, for a prefix no market uses, and for the ambiguous 000xxx.
std::optional<StockMarket> MarketFromCode(std::string_view code);

enum class Board {
    Unknown,    // no rule known here: no limits are shown
    Index,      // no limit
    MainBoard,  // ±10 %, ±5 % under risk warning (ST, *ST)
    ChiNext,    // ±20 %
    Star,       // ±20 %
    Beijing,    // ±30 %
    Fund,       // ±10 % at 0.001 (±20 % for the funds of 20 % stocks, see LimitsFor)
    StarFund,   // ±20 % at 0.001: the 588/589 funds hold STAR stocks only
};

Board BoardOf(StockMarket market, std::string_view code);

// The day's limits, in thousandths of a yuan, and the decimals the cells show them with.
struct PriceLimits {
    int64_t up = 0;
    int64_t down = 0;
    int decimals = 2;  // 2 for shares, 3 for funds (tick 0.001)
};

// The limits of a stock from its previous close (thousandths), or nullopt where the day has
// none or none is known: an index, an unknown board, a new listing's first five days (the
// service names it "N…" on the first day and "C…" on days two to five), a close of zero or
// less. The name decides the risk warning of the main boards ("ST…", "*ST…", "S*ST…", "SST…")
// and, for funds outside 588/589, the 20 % of the funds that hold ChiNext or STAR stocks only
// (a name with 创业板, 科创 or 双创). Each limit is close × (1 ± rate), rounded half up to the
// tick (0.01 for shares, 0.001 for funds) in exact decimal, as the exchanges compute it.
std::optional<PriceLimits> LimitsFor(StockMarket market, std::string_view code,
                                     std::string_view name, int64_t prevCloseThousandths);

// Decimals of the board's prices: 3 for funds, 2 otherwise. The 均价 cell shows as many.
int PriceDecimals(StockMarket market, std::string_view code);

// Thousandths shown with 2 or 3 decimals, halves (of the dropped digit) away from zero:
// (216600, 2) -> "216.60", (3706, 3) -> "3.706".
std::string FormatThousandths(int64_t thousandths, int decimals);

// The market and code of a quote symbol ("sz300750"; the prefix in either case); nullopt for
// any other text.
struct SymbolParts {
    StockMarket market = StockMarket::Shenzhen;
    std::string code;
};
std::optional<SymbolParts> SplitSymbol(std::string_view symbol);

// LimitsFor and PriceDecimals of a quote symbol; no limits and 2 decimals for a symbol that is
// not one.
std::optional<PriceLimits> LimitsForSymbol(std::string_view symbol, std::string_view name,
                                           int64_t prevCloseThousandths);
int PriceDecimalsOfSymbol(std::string_view symbol);

// The symbol a poll asks for: the code box's text trimmed, behind the prefix of the market its
// code belongs to (MarketFromCode), or of the selected market where the code does not tell
// (000xxx, anything not a code; an empty box gives the bare prefix).
std::string ComposeAskedSymbol(bool shanghaiSelected, std::string_view codeText);

// Whether the name marks a main-board stock under risk warning.
bool IsRiskWarningName(std::string_view name);

}  // namespace duvanto
