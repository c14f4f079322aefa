#pragma once

// The five-level book of one refresh, the book of the last complete refresh, and the change of
// each level's volume between them. Element 0 of the volume arrays holds the side's total;
// elements 1..5 are the levels (1 = best). Prices in yuan, volumes in shares, single precision.

#include <array>

namespace duvanto {

using LevelArray = std::array<float, 6>;

struct MarketBook {
    LevelArray BidPrice{};
    LevelArray BidVolume{};
    LevelArray AskPrice{};
    LevelArray AskVolume{};
};

struct PreviousBook {
    LevelArray PrevBidPrice{};
    LevelArray PrevBidVolume{};
    LevelArray PrevAskPrice{};
    LevelArray PrevAskVolume{};
};

struct LevelChanges {
    LevelArray BidChange{};
    LevelArray AskChange{};
};

// Price-matched change of levels 1..5 of one side: the volume now minus the volume that stood
// at the same price before, or the whole volume when the price is new. Writes change[1..5].
void ComputeSideChanges(const LevelArray& price, const LevelArray& volume,
                        const LevelArray& prevPrice, const LevelArray& prevVolume,
                        LevelArray& change);

// Elements 1..5 of the book become the previous book.
void SavePreviousBook(const MarketBook& book, PreviousBook& previous);

}  // namespace duvanto
