#include "core/Book.h"

#include "core/Convert.h"

namespace duvanto {

void ComputeSideChanges(const LevelArray& price, const LevelArray& volume,
                        const LevelArray& prevPrice, const LevelArray& prevVolume,
                        LevelArray& change) {
    for (int k = 1; k <= 5; ++k) {
        // First previous level at exactly the same single-precision price; nothing is claimed,
        // so two current levels at one price both compare with the same previous level.
        int match = 0;
        for (int j = 1; j <= 5; ++j) {
            if (price[k] == prevPrice[j]) {
                match = j;
                break;
            }
        }
        change[k] =
            match != 0 ? ToSingleChecked(CheckedSub(volume[k], prevVolume[match])) : volume[k];
    }
}

void SavePreviousBook(const MarketBook& book, PreviousBook& previous) {
    for (int k = 1; k <= 5; ++k) {
        previous.PrevBidPrice[k] = book.BidPrice[k];
        previous.PrevBidVolume[k] = book.BidVolume[k];
        previous.PrevAskPrice[k] = book.AskPrice[k];
        previous.PrevAskVolume[k] = book.AskVolume[k];
    }
}

}  // namespace duvanto
