#pragma once

#include <string_view>

#include "core/Book.h"
#include "core/OrderQueues.h"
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

    // Everything a refresh does with the response text once the exchange has ended, in this
    // order: parse, price change, caption, quote panel, level changes, the bid side of the
    // estimator and its panel, the ask side and its panel, save the book, clear the flags.
    // An empty record clears the flags only. Raises RuntimeError on a fault, leaving whatever
    // the steps before it did. Returns false for an empty record.
    bool ProcessResponse(std::string_view responseText, CellSink& cells);

    MarketBook book;
    PreviousBook previous;
    LevelChanges changes;
    SideQueues bid;
    SideQueues ask;
};

}  // namespace duvanto
