#pragma once

#include <string_view>

#include "core/Book.h"
#include "core/OrderQueues.h"
#include "core/TradeAwareEstimator.h"
#include "ui/logic/Cells.h"

namespace duvanto {

// Everything a refresh keeps from one poll to the next, and the steps of a refresh after the
// exchange. Plain C++: the window, the benchmarks and the fuzzers drive the same code.
class QuoteSession final {
public:
    // Creates the queues and clears the flags; sets the level fonts and hides the queue cells.
    void Load(CellSink& cells);
    void Unload();
    // Shows queue columns 0..depth-1 (never hides one).
    static void ShowQueueColumns(CellSink& cells, int depth);

    // Steps 3..13 of a refresh on the response text: parse, price change, caption, panels,
    // level changes, both sides of the estimator and their panels, save the book, clear the
    // flags. An empty record clears the flags only. Raises RuntimeError on a fault, leaving
    // whatever the steps before it did. Returns false for an empty record.
    bool ProcessResponse(std::string_view responseText, CellSink& cells);

    MarketBook book;
    PreviousBook previous;
    LevelChanges changes;
    SideQueues bid;
    SideQueues ask;

    // The second, trade-aware queue estimate, fed each completed refresh; no panel shows it.
    const TradeAwareEstimator& TradeAware() const noexcept { return tradeAware_; }
    // A change of stock: the trade-aware estimate starts afresh.
    void RestartTradeAware() { tradeAware_.Restart(); }

private:
    TradeAwareEstimator tradeAware_;
};

}  // namespace duvanto
