#include "core/Book.h"
#include "core/Convert.h"
#include "panels/Colours.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

// The colour follows the exact change in shares: a drop of 40 shares is green although it
// shows as 0 lots; exactly 0 takes the button face and so blends into the background.
OleColour ChangeColour(float change) {
    if (change > 0) {
        return colours::kRed;
    }
    if (change < 0) {
        return colours::kGreen;
    }
    return colours::kButtonFace;
}

// Levels 1..5 of one side into their lblzjSHOU cells, colour then caption in lots.
void ShowSideChanges(const LevelArray& change, BookSide side, CellSink& cells) {
    for (int k = 1; k <= kLevels; ++k) {
        const int index = LevelCell(side, k);
        cells.setForeColour(CellArray::lblzjSHOU, index, ChangeColour(change[k]));
        const float lots = ToSingleChecked(CheckedDiv(change[k], 100));
        cells.setCaption(CellArray::lblzjSHOU, index, Format0(lots));
    }
}

}  // namespace

void UpdateLevelChanges(const MarketBook& book, const PreviousBook& previous, LevelChanges& changes,
                        CellSink& cells) {
    ComputeSideChanges(book.BidPrice, book.BidVolume, previous.PrevBidPrice, previous.PrevBidVolume,
                       changes.BidChange);
    ShowSideChanges(changes.BidChange, BookSide::Bid, cells);
    ComputeSideChanges(book.AskPrice, book.AskVolume, previous.PrevAskPrice, previous.PrevAskVolume,
                       changes.AskChange);
    ShowSideChanges(changes.AskChange, BookSide::Ask, cells);
}

}  // namespace duvanto
