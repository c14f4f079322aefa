#pragma once

// The rendering steps of a refresh. Each writes cells only through CellSink, in the order the
// screen must see them, and raises RuntimeError on a fault.

#include <string_view>

#include "core/Book.h"
#include "core/OrderQueues.h"
#include "core/QuoteParser.h"
#include "panels/CellNames.h"
#include "panels/Cells.h"

namespace duvanto {

// V(3) - V(2), taken in double precision and stored as single; 0 while the stock has not traded
// today (a last price of 0 beside a real previous close), since no price has changed yet.
float PriceChangeStep(const QuoteFields& fields);

// Summary figures, the book arrays from fields 10..29, the level cells, totals and imbalance.
// `sameStock` is false on the first record of a stock other than the one on screen: the volume
// Label1(53) still shows is then another stock's, and the current hand counts from nothing.
// `symbol` ("sz300750") names the stock, whose board, with its name and close, decides the
// limit prices (core/Board.h); without one they are unknown and show kNoLimit.
void ShowQuotePanel(const QuoteFields& fields, float priceChange, MarketBook& book,
                    CellSink& cells, bool sameStock = true, std::string_view symbol = {});

// The window as it shows no stock: its first title, and every cell a refresh writes back to its
// design-time caption (colours stay). For the moment between asking for another stock and its
// first answer, so that nothing on screen is the old stock's under the new code.
void ShowNoStock(CellSink& cells);

// The window's title before any quote.
inline constexpr std::string_view kFirstWindowCaption = "Duvanto";

// What 涨停价 and 跌停价 show when the day has no limit or none is known.
inline constexpr std::string_view kNoLimit = "—";

// Computes BidChange and AskChange and shows them in lblzjSHOU(0..9).
void UpdateLevelChanges(const MarketBook& book, const PreviousBook& previous,
                        LevelChanges& changes, CellSink& cells);

// Counts, up to ten sizes in lots and, for levels 1 and 2, the join times of one side.
void ShowQueuePanel(BookSide side, const LevelArray& price, const SideQueues& queues,
                    CellSink& cells);

}  // namespace duvanto
