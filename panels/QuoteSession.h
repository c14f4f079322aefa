#pragma once

#include <string>
#include <string_view>

#include "core/Book.h"
#include "core/OrderQueues.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeAwareEstimator.h"
#include "panels/Cells.h"
#include "panels/PendingCells.h"

namespace duvanto {

// Everything a refresh keeps from one poll to the next, and the steps of a refresh after the
// exchange. Plain C++: the window, the benchmarks and the fuzzers drive the same code.
class QuoteSession final {
public:
    // Creates the queues and clears the flags; sets the level fonts and hides the queue cells.
    void Load(CellSink& cells);
    void Unload();
    // Forgets everything a refresh keeps (the book, the previous book, the level changes, both
    // queue estimates, the stock and its snapshot): the next record starts as the first one
    // after Load. The cells are left as they are.
    void reset();
    // Shows queue columns 0..depth-1 (never hides one).
    static void showQueueColumns(CellSink& cells, int depth);

    // A refresh on the response text for the stock `symbol`: parse the record, work out the
    // price change, then show the title, the summary and the book, the level changes and both
    // sides of the queue estimate, and keep the book for the next refresh.
    //
    // All or nothing: the refresh works on copies of the kept state and holds its cell writes
    // until it has run to its end. A fault raises RuntimeError and leaves the screen, the book,
    // the queues and the flags exactly as they were; a completed refresh applies its writes in
    // the order it made them.
    //
    // The first record of a stock other than the one whose figures are kept compares with
    // nothing: the current hand, the level changes and the queues start as after Load. An
    // empty record (no such code, no data) clears the flags only and returns false. An empty
    // `symbol` means the same stock as before.
    bool processResponse(std::string_view responseText, std::string_view symbol, CellSink& cells);
    // The same from the response's first statement as the caller has read it.
    bool processResponse(const QuoteStatement& statement, std::string_view symbol,
                         CellSink& cells);
    bool processResponse(std::string_view responseText, CellSink& cells) {
        return processResponse(responseText, {}, cells);
    }

    // The stock whose figures the kept state holds; empty before the first record.
    const std::string& symbol() const noexcept { return symbol_; }
    // The record the last completed refresh showed, typed, filled after its commit (its storage
    // reused: a warm refresh allocates nothing for it). A refresh that fails or brings an empty
    // record leaves it as it was; before the first record it is empty.
    const QuoteSnapshot& snapshot() const noexcept { return snapshot_; }
    // Whether every figure of that record read in exact units (FillSnapshot): only then do the
    // features beside the panels take it. Its texts and time are filled either way.
    bool snapshotComplete() const noexcept { return snapshotComplete_; }

    MarketBook book;
    PreviousBook previous;
    LevelChanges changes;
    SideQueues bid;
    SideQueues ask;

    // The second, trade-aware queue estimate, fed each completed refresh (and started afresh
    // with another stock); no panel shows it.
    const TradeAwareEstimator& tradeAware() const noexcept { return tradeAware_; }
    void restartTradeAware() { tradeAware_.restart(); }

private:
    TradeAwareEstimator tradeAware_;
    // The state a refresh in progress works on; swapped in when it completes.
    MarketBook nextBook_;
    PreviousBook nextPrevious_;
    LevelChanges nextChanges_;
    SideQueues nextBid_;
    SideQueues nextAsk_;
    PendingCells pending_;
    // The record and the title of the refresh in progress, their storage kept from one
    // refresh to the next.
    QuoteFields fields_;
    std::string caption_;
    std::string symbol_;
    QuoteSnapshot snapshot_;
    bool snapshotComplete_ = false;
    bool fresh_ = false;  // reset() and no record since
};

}  // namespace duvanto
