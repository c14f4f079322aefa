/*
 * Turns each quote response into cell updates, keeping the book, the previous book and both sides'
 * queue state between responses. Load sets up the sides and hides the queue cells,
 * ShowQueueColumns reveals them, and ProcessResponse drives the panels in a fixed order.
 */
#include "ui/logic/QuoteSession.h"

#include "core/QuoteParser.h"
#include "ui/logic/Panels.h"

namespace duvanto {
namespace {

// The entry-cell arrays of the queue rows, hidden at load and shown column by column at Start.
constexpr CellArray kEntryArrays[] = {
    CellArray::lblBSHOU, CellArray::Text7,  CellArray::Text8,  CellArray::Text9,
    CellArray::Text10,   CellArray::Text11, CellArray::Text12, CellArray::Text13,
    CellArray::Text14,   CellArray::Text15,
};

}  // namespace

void QuoteSession::Load(CellSink& cells) {
    LoadSide(bid);
    LoadSide(ask);
    for (int i = 0; i <= 9; ++i) {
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
}

void QuoteSession::ShowQueueColumns(CellSink& cells, int depth) {
    // A depth of 3 shows columns 0 to 2, one above 10 stops at column 9, and zero or less shows
    // nothing. Columns beyond the depth are left as they are, not hidden.
    for (int i = 0; i < depth && i <= 9; ++i) {
        for (const CellArray array : kEntryArrays) {
            cells.setVisible(array, i, true);
        }
    }
}

bool QuoteSession::ProcessResponse(std::string_view responseText, CellSink& cells) {
    const std::optional<QuoteFields> parsed = ParseQuote(responseText);
    if (!parsed) {
        // An empty record changes nothing on screen; only the flags are reset.
        ClearMatchFlags(bid, ask);
        return false;
    }
    const QuoteFields& fields = *parsed;

    // Comes before the first write to cells, so a bad field 2 or 3 ends the response with nothing
    // written.
    const float priceChange = PriceChangeStep(fields);
    cells.setWindowCaption(QuoteCaption(fields));
    ShowQuotePanel(fields, priceChange, book, cells);
    UpdateLevelChanges(book, previous, changes, cells);

    const std::string& now = QuoteTime(fields);
    UpdateOrderQueues(bid, book.BidPrice, changes.BidChange, now);
    ShowQueuePanel(Side::Bid, book.BidPrice, bid, cells);
    UpdateOrderQueues(ask, book.AskPrice, changes.AskChange, now);
    ShowQueuePanel(Side::Ask, book.AskPrice, ask, cells);

    // Must follow UpdateLevelChanges, which needs the earlier book; an error raised further up
    // skips this save.
    SavePreviousBook(book, previous);
    ClearMatchFlags(bid, ask);
    tradeAware_.Update(fields);
    return true;
}

}  // namespace duvanto
