#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuntimeError.h"
#include "tests/support/RecordingCells.h"
#include "panels/Colours.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

using testing::RecordingCells;

LevelArray Levels(float l1, float l2, float l3, float l4, float l5) {
    return {0, l1, l2, l3, l4, l5};
}

MarketBook Book(LevelArray bidPrice, LevelArray bidVolume, LevelArray askPrice,
                LevelArray askVolume) {
    MarketBook book;
    book.BidPrice = bidPrice;
    book.BidVolume = bidVolume;
    book.AskPrice = askPrice;
    book.AskVolume = askVolume;
    return book;
}

// An afternoon book; the ask side has only four levels.
MarketBook FirstBook() {
    return Book(Levels(10.22f, 10.21f, 10.2f, 10.19f, 10.18f),
                Levels(1000, 4500, 8800, 20000, 3100), Levels(10.23f, 10.24f, 10.25f, 10.26f, 0),
                Levels(5600, 7700, 15050, 960, 0));
}

struct Cell {
    std::string caption;
    OleColour colour;
};

Cell ChangeCell(const RecordingCells& cells, int index) {
    return {cells.caption(CellArray::lblzjSHOU, index),
            cells.colours.at({CellArray::lblzjSHOU, index})};
}

// First refresh against the all-zero previous book: every priced level counts whole, the
// empty ask level 5 matches a previous price 0 and shows 0 in the button face.
TEST(UpdateLevelChangesTest, FirstRefreshSequence) {
    const MarketBook book = FirstBook();
    const PreviousBook previous;
    LevelChanges changes;
    RecordingCells cells;

    UpdateLevelChanges(book, previous, changes, cells);

    const std::vector<std::string> expected = {
        "colour lblzjSHOU(0) 0x0000FF",   "caption lblzjSHOU(0) 10",
        "colour lblzjSHOU(1) 0x0000FF",   "caption lblzjSHOU(1) 45",
        "colour lblzjSHOU(2) 0x0000FF",   "caption lblzjSHOU(2) 88",
        "colour lblzjSHOU(3) 0x0000FF",   "caption lblzjSHOU(3) 200",
        "colour lblzjSHOU(4) 0x0000FF",   "caption lblzjSHOU(4) 31",
        "colour lblzjSHOU(5) 0x0000FF",   "caption lblzjSHOU(5) 56",
        "colour lblzjSHOU(6) 0x0000FF",   "caption lblzjSHOU(6) 77",
        "colour lblzjSHOU(7) 0x0000FF",   "caption lblzjSHOU(7) 151",
        "colour lblzjSHOU(8) 0x0000FF",   "caption lblzjSHOU(8) 10",
        "colour lblzjSHOU(9) 0x8000000F", "caption lblzjSHOU(9) 0",
    };
    EXPECT_EQ(cells.ops, expected);
    EXPECT_EQ(changes.BidChange, book.BidVolume);
    EXPECT_EQ(changes.AskChange, book.AskVolume);
}

// The second refresh of each case compares with FirstBook() as the previous book.
TEST(UpdateLevelChangesTest, SecondRefreshCases) {
    struct Case {
        const char* name;
        MarketBook book;
        int index;  // lblzjSHOU element
        std::string caption;
        OleColour colour;
        float change;  // in shares
    };
    MarketBook grown = FirstBook();
    grown.BidVolume[1] = 1500;
    // The best bid rises a tick to a new price; the old best is now level 2.
    const MarketBook upATick =
        Book(Levels(10.23f, 10.22f, 10.21f, 10.2f, 10.19f), Levels(800, 1300, 4500, 8800, 20000),
             FirstBook().AskPrice, FirstBook().AskVolume);
    MarketBook dropped = FirstBook();
    dropped.AskVolume[4] = 920;
    MarketBook gained = FirstBook();
    gained.BidVolume[5] = 3140;
    MarketBook huge = FirstBook();
    huge.BidVolume[1] = 52429848;
    MarketBook askDrop = FirstBook();
    askDrop.AskVolume[1] = 5500;

    const Case cases[] = {
        {"SamePriceGrows", grown, 0, "5", colours::kRed, 500},
        {"NewBestBidCountsWhole", upATick, 0, "8", colours::kRed, 800},
        {"OldBestFollowedByPrice", upATick, 1, "3", colours::kRed, 300},
        {"ShiftedLevelUnchanged", upATick, 4, "0", colours::kButtonFace, 0},
        // Less than half a lot, still green: the colour follows the shares.
        {"DropOfFortyShares", dropped, 8, "0", colours::kGreen, -40},
        {"GainOfFortyShares", gained, 4, "0", colours::kRed, 40},
        // 524288.48 lots, stored as 524288.5 in single precision before rounding.
        {"LotsInSinglePrecision", huge, 0, "524289", colours::kRed, 52428848},
        {"UnchangedLevel", dropped, 7, "0", colours::kButtonFace, 0},
        {"EmptyLevelStaysEmpty", dropped, 9, "0", colours::kButtonFace, 0},
        {"AskLevelOneDrop", askDrop, 5, "-1", colours::kGreen, -100},
    };
    PreviousBook previous;
    SavePreviousBook(FirstBook(), previous);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelChanges changes;
        RecordingCells cells;
        UpdateLevelChanges(c.book, previous, changes, cells);
        const Cell cell = ChangeCell(cells, c.index);
        EXPECT_EQ(cell.caption, c.caption);
        EXPECT_EQ(cell.colour, c.colour);
        const float change =
            c.index < 5 ? changes.BidChange[c.index + 1] : changes.AskChange[c.index - 4];
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(cells.ops.size(), 20u);
    }
}

// All five bid changes are worked out before any bid cell is written, and the bid cells are
// written before the ask changes: an overflow shows which side got its cells.
TEST(UpdateLevelChangesTest, SidesWorkedOutBeforeTheirCells) {
    PreviousBook previous;
    previous.PrevBidPrice = Levels(1, 2, 3, 4, 5);
    previous.PrevBidVolume = Levels(0, 0, 0, -3e38f, 0);
    previous.PrevAskPrice = previous.PrevBidPrice;
    previous.PrevAskVolume = previous.PrevBidVolume;
    const LevelArray prices = Levels(1, 2, 3, 4, 5);
    const LevelArray quiet = Levels(100, 200, 300, 400, 500);
    const LevelArray huge = Levels(100, 200, 300, 3e38f, 500);

    {
        SCOPED_TRACE("bid side overflows");
        LevelChanges changes;
        RecordingCells cells;
        EXPECT_THROW(
            UpdateLevelChanges(Book(prices, huge, prices, quiet), previous, changes, cells),
            RuntimeError);
        EXPECT_TRUE(cells.ops.empty());
        EXPECT_EQ(changes.BidChange[3], 300);
    }
    {
        SCOPED_TRACE("ask side overflows");
        LevelChanges changes;
        RecordingCells cells;
        try {
            UpdateLevelChanges(Book(prices, quiet, prices, huge), previous, changes, cells);
            FAIL() << "expected a runtime error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), 6);
        }
        ASSERT_EQ(cells.ops.size(), 10u);
        EXPECT_EQ(cells.ops.back(), "caption lblzjSHOU(4) 5");
    }
}

// A refresh that fails after its level changes does not save its book, so the next complete
// refresh spans two polls.
TEST(UpdateLevelChangesTest, FailedRefreshLeavesPreviousBook) {
    PreviousBook previous;
    LevelChanges changes;
    RecordingCells cells;

    MarketBook first = FirstBook();
    UpdateLevelChanges(first, previous, changes, cells);
    SavePreviousBook(first, previous);

    MarketBook failed = FirstBook();
    failed.BidVolume[1] = 1200;
    UpdateLevelChanges(failed, previous, changes, cells);
    EXPECT_EQ(ChangeCell(cells, 0).caption, "2");
    // ...the refresh ends here through its error exit: no SavePreviousBook.

    MarketBook next = FirstBook();
    next.BidVolume[1] = 1700;
    UpdateLevelChanges(next, previous, changes, cells);
    EXPECT_EQ(changes.BidChange[1], 700);
    EXPECT_EQ(ChangeCell(cells, 0).caption, "7");
    EXPECT_EQ(ChangeCell(cells, 0).colour, colours::kRed);
}

}  // namespace
}  // namespace duvanto
