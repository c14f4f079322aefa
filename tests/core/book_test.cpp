#include "core/Book.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// Levels 1..5 of one side; element 0 carries a marker so that a test sees it is left alone.
LevelArray Levels(float l1, float l2, float l3, float l4, float l5, float zero = 0) {
    return {zero, l1, l2, l3, l4, l5};
}

struct SideCase {
    const char* name;
    LevelArray price;
    LevelArray volume;
    LevelArray prevPrice;
    LevelArray prevVolume;
    LevelArray expected;  // elements 1..5
};

class SideChanges : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideChanges, MatchesLevelsByPrice) {
    const SideCase& c = GetParam();
    LevelArray change{};
    change[0] = -7;  // not a level: must stay
    ComputeSideChanges(c.price, c.volume, c.prevPrice, c.prevVolume, change);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(change[k], c.expected[k]) << "level " << k;
    }
    EXPECT_EQ(change[0], -7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideChanges,
    ::testing::Values(
        // No previous book: every priced level counts whole; an empty level matches a
        // previous empty level and changes by 0.
        SideCase{"FirstRefresh", Levels(10.22f, 10.21f, 10.2f, 0, 0),
                 Levels(1200, 300, 40000, 0, 0), Levels(0, 0, 0, 0, 0), Levels(0, 0, 0, 0, 0),
                 Levels(1200, 300, 40000, 0, 0)},
        SideCase{"SamePriceGrows", Levels(10.22f, 10.21f, 10.2f, 10.19f, 10.18f),
                 Levels(1500, 300, 400, 500, 600), Levels(10.22f, 10.21f, 10.2f, 10.19f, 10.18f),
                 Levels(1000, 300, 440, 500, 600), Levels(500, 0, -40, 0, 0)},
        // The best bid moves up a tick: level 1 is new and counts whole, and every old price
        // is followed to its new position; the price that fell off level 5 is not reported.
        SideCase{"BestBidUpATick", Levels(10.23f, 10.22f, 10.21f, 10.2f, 10.19f),
                 Levels(800, 1300, 300, 440, 500), Levels(10.22f, 10.21f, 10.2f, 10.19f, 10.18f),
                 Levels(1000, 300, 440, 500, 600), Levels(800, 300, 0, 0, 0)},
        // The best ask moves away: level prices shift down one position.
        SideCase{"LevelsShiftDown", Levels(10.24f, 10.25f, 10.26f, 10.27f, 10.28f),
                 Levels(700, 100, 900, 50, 2000), Levels(10.23f, 10.24f, 10.25f, 10.26f, 10.27f),
                 Levels(5600, 7700, 100, 900, 40), Levels(-7000, 0, 0, 10, 2000)},
        // Nothing is claimed: two levels at one price both compare with its first match.
        SideCase{"NothingClaimed", Levels(10.2f, 10.2f, 10.1f, 10.0f, 9.9f),
                 Levels(500, 700, 100, 100, 100), Levels(10.2f, 10.2f, 10.1f, 10.0f, 9.9f),
                 Levels(400, 9999, 100, 100, 100), Levels(100, 300, 0, 0, 0)},
        // Matching is exact in single precision: 10.2f and the nearest float above it differ.
        SideCase{"ExactPriceOnly", Levels(10.2f, 0, 0, 0, 0), Levels(500, 0, 0, 0, 0),
                 Levels(std::nextafter(10.2f, 11.0f), 0, 0, 0, 0), Levels(400, 0, 0, 0, 0),
                 Levels(500, 0, 0, 0, 0)},
        // Empty levels match the first previous level at price 0, whatever its volume.
        SideCase{"EmptyLevelMatchesFirstZeroPrice", Levels(10.2f, 0, 0, 0, 0),
                 Levels(100, 0, 0, 0, 0), Levels(10.2f, 10.1f, 0, 0, 0), Levels(100, 200, 30, 0, 0),
                 Levels(0, -30, -30, -30, -30)}),
    [](const ::testing::TestParamInfo<SideCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(SideChangesFault, OverflowingDifferenceRaisesSix) {
    const LevelArray price = Levels(10, 9, 8, 7, 6);
    const LevelArray volume = Levels(1, 3e38f, 1, 1, 1);
    const LevelArray prevVolume = Levels(0, -3e38f, 0, 0, 0);
    LevelArray change{};
    try {
        ComputeSideChanges(price, volume, price, prevVolume, change);
        FAIL() << "expected a runtime error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 6);
    }
    EXPECT_EQ(change[1], 1);  // levels before the fault are worked out
}

TEST(SavePreviousBookTest, CopiesLevelsOneToFiveAndNoTotals) {
    MarketBook book;
    book.BidPrice = Levels(10.22f, 10.21f, 10.2f, 10.19f, 10.18f);
    book.BidVolume = Levels(100, 200, 300, 400, 500, 1500);
    book.AskPrice = Levels(10.23f, 10.24f, 10.25f, 10.26f, 10.27f);
    book.AskVolume = Levels(600, 700, 800, 900, 1000, 4000);
    PreviousBook previous;
    previous.PrevBidVolume[0] = 11;
    previous.PrevAskVolume[0] = 22;

    SavePreviousBook(book, previous);

    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(previous.PrevBidPrice[k], book.BidPrice[k]) << k;
        EXPECT_EQ(previous.PrevBidVolume[k], book.BidVolume[k]) << k;
        EXPECT_EQ(previous.PrevAskPrice[k], book.AskPrice[k]) << k;
        EXPECT_EQ(previous.PrevAskVolume[k], book.AskVolume[k]) << k;
    }
    EXPECT_EQ(previous.PrevBidVolume[0], 11);
    EXPECT_EQ(previous.PrevAskVolume[0], 22);
}

}  // namespace
}  // namespace duvanto
