#include "panels/QuoteSession.h"

#include "core/QuoteFieldNames.h"
#include "core/QuoteParser.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

// The entry-cell arrays of the queue rows, hidden at load and shown column by column at Start.
constexpr CellArray kEntryArrays[] = {
    CellArray::lblBSHOU, CellArray::Text7,  CellArray::Text8,  CellArray::Text9,  CellArray::Text10,
    CellArray::Text11,   CellArray::Text12, CellArray::Text13, CellArray::Text14, CellArray::Text15,
};

// Copies one side's queues and flags into `to`, whose queues exist; the copy reuses their
// storage, so a warm refresh allocates nothing here. Queues[0] is never used and not copied.
void CopySide(const SideQueues& from, SideQueues& to) {
    // The copy kept from the refresh before last differs only in the queues that refresh
    // changed: the others are skipped by their stamps.
    for (std::size_t j = 1; j < from.Queues.size(); ++j) {
        if (to.Queues[j]->Stamp() != from.Queues[j]->Stamp())
            *to.Queues[j] = *from.Queues[j];
    }
    to.SlotPrice = from.SlotPrice;
    to.LevelMatched = from.LevelMatched;
    to.SlotMatched = from.SlotMatched;
}

// One side as Load leaves it: fresh queues, no prices, no flags.
void ResetSide(SideQueues& side) {
    for (auto& queue : side.Queues) {
        *queue = FIFOStack();
    }
    side.SlotPrice.fill(0);
    side.LevelMatched.fill(0);
    side.SlotMatched.fill(0);
}

}  // namespace

void QuoteSession::Load(CellSink& cells) {
    LoadSide(bid);
    LoadSide(ask);
    LoadSide(nextBid_);
    LoadSide(nextAsk_);
    // Both sides' level cells: bid levels 1..5, then ask levels 1..5.
    for (int i = 0; i < 2 * kLevels; ++i) {
        cells.setFontSize(CellArray::lblJIA, i, 11);
        cells.setFontSize(CellArray::lblSHOU, i, 11);
    }
    for (int i = 0; i <= 9; ++i) {
        for (const CellArray array : kEntryArrays) {
            cells.setVisible(array, i, false);
        }
    }
}

void QuoteSession::Unload() {
    UnloadSide(bid);
    UnloadSide(ask);
    UnloadSide(nextBid_);
    UnloadSide(nextAsk_);
    pending_.discard();
}

void QuoteSession::reset() {
    book = MarketBook();
    previous = PreviousBook();
    changes = LevelChanges();
    ResetSide(bid);
    ResetSide(ask);
    symbol_.clear();
    snapshot_ = QuoteSnapshot();
    snapshotComplete_ = false;
    tradeAware_ = TradeAwareEstimator();
    fresh_ = true;
}

void QuoteSession::showQueueColumns(CellSink& cells, int depth) {
    for (int i = 0; i < depth && i <= 9; ++i) {
        for (const CellArray array : kEntryArrays) {
            cells.setVisible(array, i, true);
        }
    }
}

bool QuoteSession::processResponse(std::string_view responseText, std::string_view symbol,
                                   CellSink& cells) {
    return processResponse(ReadStatement(responseText), symbol, cells);
}

bool QuoteSession::processResponse(const QuoteStatement& statement, std::string_view symbol,
                                   CellSink& cells) {
    if (!ParseQuoteInto(statement, fields_)) {
        // An empty record changes nothing on screen; only the flags are reset. The kept state
        // stays that of the stock it came from.
        ClearMatchFlags(bid, ask);
        return false;
    }
    const QuoteFields& fields = fields_;

    // After reset() the first record compares with nothing, the screen's figures included (the
    // current hand is worked out from the volume shown).
    const bool sameStock = !fresh_ && (symbol.empty() || symbol_.empty() || symbol == symbol_);
    if (sameStock) {
        nextBook_ = book;
        nextPrevious_ = previous;
        nextChanges_ = changes;
        CopySide(bid, nextBid_);
        CopySide(ask, nextAsk_);
    } else {
        nextBook_ = MarketBook();
        nextPrevious_ = PreviousBook();
        nextChanges_ = LevelChanges();
        ResetSide(nextBid_);
        ResetSide(nextAsk_);
    }
    pending_.begin(cells);

    const float priceChange = PriceChangeStep(fields);
    QuoteCaptionInto(fields, caption_);
    pending_.setWindowCaption(caption_);
    ShowQuotePanel(fields, priceChange, nextBook_, pending_, sameStock,
                   symbol.empty() ? std::string_view(symbol_) : symbol);
    UpdateLevelChanges(nextBook_, nextPrevious_, nextChanges_, pending_);

    const std::string now(QuoteTime(fields));
    UpdateOrderQueues(nextBid_, nextBook_.BidPrice, nextChanges_.BidChange, now);
    ShowQueuePanel(BookSide::Bid, nextBook_.BidPrice, nextBid_, pending_);
    UpdateOrderQueues(nextAsk_, nextBook_.AskPrice, nextChanges_.AskChange, now);
    ShowQueuePanel(BookSide::Ask, nextBook_.AskPrice, nextAsk_, pending_);

    SavePreviousBook(nextBook_, nextPrevious_);
    ClearMatchFlags(nextBid_, nextAsk_);

    // Complete: the new state becomes the kept one, and the screen sees the whole refresh.
    std::swap(book, nextBook_);
    std::swap(previous, nextPrevious_);
    std::swap(changes, nextChanges_);
    std::swap(bid, nextBid_);
    std::swap(ask, nextAsk_);
    if (!symbol.empty()) {
        symbol_.assign(symbol);
    }
    pending_.commitTo(cells);
    fresh_ = false;
    // After the commit, never instead of it: the panels have read the record their own way.
    snapshotComplete_ = FillSnapshot(fields, symbol_, snapshot_);
    if (!sameStock)
        tradeAware_.restart();
    // A record whose figures do not read in exact units gives the estimate nothing to build on.
    if (snapshotComplete_) {
        tradeAware_.update(snapshot_);
    } else {
        tradeAware_.restart(false);
    }
    return true;
}

}  // namespace duvanto
