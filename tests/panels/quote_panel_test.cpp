#include <map>
#include <optional>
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

// A record as the service sends it mid-afternoon: previous close 10.200, trade 10.230, a
// book with more ask than bid volume, one ask level of 150.5 lots.
std::vector<std::string> RecordTexts() {
    return {"瑞泰科技", "10.120",  "10.200",       "10.230",   "10.300", "10.020", "10.220",
            "10.230",   "2345600", "23876543.210", "12300",    "10.220", "4500",   "10.210",
            "8800",     "10.200",  "20000",        "10.190",   "3100",   "10.180", "5600",
            "10.230",   "7700",    "10.240",       "15050",    "10.250", "900",    "10.260",
            "40000",    "10.270",  "2024-03-15",   "14:59:57", "00"};
}

QuoteFields Record(const std::map<int, std::string>& overrides = {}) {
    std::vector<std::string> texts = RecordTexts();
    for (const auto& [index, text] : overrides) {
        texts.at(static_cast<std::size_t>(index)) = text;
    }
    return QuoteFields(std::move(texts));
}

// The window as it stands before the first refresh reaches the volume cell.
RecordingCells FreshWindow() {
    RecordingCells cells;
    cells.preset(CellArray::Label1, 53, "跌停价");
    return cells;
}

bool Wrote(const RecordingCells& cells, const std::string& opPrefix) {
    for (const std::string& op : cells.ops) {
        if (op.rfind(opPrefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(PriceChangeStepTest, TradeLessPreviousCloseInSinglePrecision) {
    EXPECT_EQ(PriceChangeStep(Record()), static_cast<float>(10.230 - 10.200));
    EXPECT_EQ(PriceChangeStep(Record({{2, "10.230"}})), 0.0f);
    EXPECT_EQ(PriceChangeStep(Record({{2, "10.500"}, {3, "9.450"}})),
              static_cast<float>(9.450 - 10.500));
}

// Before the first trade of the day the last price is 0 beside a real previous close: no
// change yet. A previous close of 0 is left to the panel, which reports it.
TEST(PriceChangeStepTest, NoTradeYetIsNoChange) {
    EXPECT_EQ(PriceChangeStep(Record({{2, "10.050"}, {3, "0.000"}})), 0.0f);
    EXPECT_EQ(PriceChangeStep(Record({{2, "10.050"}, {3, "0"}})), 0.0f);
    EXPECT_EQ(PriceChangeStep(Record({{2, "0.000"}, {3, "0.000"}})), 0.0f);
    EXPECT_EQ(PriceChangeStep(Record({{2, "-1.000"}, {3, "0.000"}})), 1.0f);
    EXPECT_EQ(PriceChangeStep(Record({{2, "10.050"}, {3, "0.001"}})),
              static_cast<float>(0.001 - 10.050));
}

TEST(PriceChangeStepTest, Faults) {
    struct Case {
        std::map<int, std::string> overrides;
        int code;
    };
    const Case cases[] = {
        {{{3, ""}}, 13},
        {{{2, "10.2x"}}, 13},
        {{{3, "3e38"}, {2, "-3e38"}}, 6},  // fits a double, not a single
    };
    for (const Case& c : cases) {
        try {
            PriceChangeStep(Record(c.overrides));
            ADD_FAILURE() << "expected error " << c.code;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
    std::vector<std::string> shortRecord = RecordTexts();
    shortRecord.resize(3);
    try {
        PriceChangeStep(QuoteFields(shortRecord));
        ADD_FAILURE() << "expected error 9";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 9);
    }
}

// One refresh of the whole panel, every operation in order, written out by hand.
TEST(ShowQuotePanelTest, GoldenSequenceOfFirstRefresh) {
    const QuoteFields fields = Record();
    RecordingCells cells = FreshWindow();
    MarketBook book;

    ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, "sz002066");

    const std::vector<std::string> expected = {
        "colour Label1(55) 0x0000FF", "caption Label1(55) 10.230",  "colour Label1(28) 0x0000FF",
        "caption Label1(28) 23456",  // placeholder reads as 0: the whole day in lots
        "colour Label1(46) 0x0000FF", "colour Label1(47) 0x0000FF", "caption Label1(46) 0.29%",
        "caption Label1(47) 0.03",    "caption Label1(31) 11.22",   "caption Label1(32) 9.18",
        "caption Label1(52) 10.18",   "caption Label1(53) 23456",   "caption Label1(54) 2387.65",
        "colour Label1(52) 0x0000FF", "colour Label1(53) 0x0000FF", "colour Label1(54) 0x0000FF",
        "colour Label1(48) 0x008000", "caption Label1(48) 10.120",  "caption Label1(49) 10.200",
        "colour Label1(50) 0x0000FF", "caption Label1(50) 10.300",  "colour Label1(51) 0x008000",
        "caption Label1(51) 10.020",  "colour lblJIA(0) 0x0000FF",  "caption lblJIA(0) 10.22",
        "caption lblSHOU(0) 123",     "colour lblJIA(1) 0x0000FF",  "caption lblJIA(1) 10.21",
        "caption lblSHOU(1) 45",
        "colour lblJIA(2) 0x008000",  // equal to the previous close
        "caption lblJIA(2) 10.2",     "caption lblSHOU(2) 88",      "colour lblJIA(3) 0x008000",
        "caption lblJIA(3) 10.19",    "caption lblSHOU(3) 200",     "colour lblJIA(4) 0x008000",
        "caption lblJIA(4) 10.18",    "caption lblSHOU(4) 31",      "colour lblJIA(5) 0x0000FF",
        "caption lblJIA(5) 10.23",    "caption lblSHOU(5) 56",      "colour lblJIA(6) 0x0000FF",
        "caption lblJIA(6) 10.24",    "caption lblSHOU(6) 77",      "colour lblJIA(7) 0x0000FF",
        "caption lblJIA(7) 10.25",
        "caption lblSHOU(7) 151",  // 150.5 lots, halves away from zero
        "colour lblJIA(8) 0x0000FF",  "caption lblJIA(8) 10.26",    "caption lblSHOU(8) 9",
        "colour lblJIA(9) 0x0000FF",  "caption lblJIA(9) 10.27",    "caption lblSHOU(9) 400",
        "caption Label1(29) 487",     "caption Label1(30) 693",     "caption Label1(34) -206",
        "caption Label1(35) -17.42%", "colour Label1(34) 0x008000", "colour Label1(35) 0x008000",
    };
    EXPECT_EQ(cells.ops, expected);

    const LevelArray bidPrice{0, 10.22f, 10.21f, 10.2f, 10.19f, 10.18f};
    const LevelArray bidVolume{48700, 12300, 4500, 8800, 20000, 3100};
    const LevelArray askPrice{0, 10.23f, 10.24f, 10.25f, 10.26f, 10.27f};
    const LevelArray askVolume{69250, 5600, 7700, 15050, 900, 40000};
    EXPECT_EQ(book.BidPrice, bidPrice);
    EXPECT_EQ(book.BidVolume, bidVolume);
    EXPECT_EQ(book.AskPrice, askPrice);
    EXPECT_EQ(book.AskVolume, askVolume);
}

// The current hand is the volume in lots less what Label1(53) still shows, rounded halves to
// even, and shown only when positive; its colour follows trade against best bid regardless.
TEST(ShowQuotePanelTest, CurrentHand) {
    struct Case {
        const char* name;
        std::string shownVolume;  // Label1(53) before the refresh
        std::map<int, std::string> overrides;
        std::optional<std::string> hand;  // nullopt: Label1(28) keeps "12"
        OleColour colour;
    };
    const Case cases[] = {
        {"SinceLastRefresh", "23000", {}, "456", colours::kRed},
        {"NoTradeKeepsCaption", "23456", {}, std::nullopt, colours::kRed},
        {"HalfLotToEvenDown", "23000", {{8, "2345650"}}, "456", colours::kRed},
        {"HalfLotToEvenUp", "23000", {{8, "2345750"}}, "458", colours::kRed},
        // The first refresh of a stock with less volume than the one shown before.
        {"NewStockSmallerVolume", "90000", {}, std::nullopt, colours::kRed},
        {"LeadingNumberOfCaption", " 23 000abc", {}, "456", colours::kRed},
        {"TradeAtBestBidIsGreen", "23000", {{6, "10.230"}}, "456", colours::kGreen},
        {"TradeBelowBestBidIsGreen", "23000", {{6, "10.240"}}, "456", colours::kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteFields fields = Record(c.overrides);
        RecordingCells cells;
        cells.preset(CellArray::Label1, 53, c.shownVolume);
        cells.preset(CellArray::Label1, 28, "12");
        MarketBook book;
        ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, "sz002066");
        EXPECT_EQ(cells.caption(CellArray::Label1, 28), c.hand.value_or("12"));
        EXPECT_EQ(Wrote(cells, "caption Label1(28) "), c.hand.has_value());
        EXPECT_EQ(cells.colours.at({CellArray::Label1, 28}), c.colour);
    }
}

// Cases where captions or colours hinge on an equality, a format or a condition. Only the
// cells a case names are checked; nullopt means the cell keeps its caption "old".
TEST(ShowQuotePanelTest, EdgeCases) {
    using Captions = std::map<std::pair<CellArray, int>, std::optional<std::string>>;
    using Colours = std::map<std::pair<CellArray, int>, OleColour>;
    const auto L = [](int i) { return std::pair{CellArray::Label1, i}; };
    const auto J = [](int i) { return std::pair{CellArray::lblJIA, i}; };
    const auto H = [](int i) { return std::pair{CellArray::lblSHOU, i}; };
    constexpr OleColour red = colours::kRed;
    constexpr OleColour green = colours::kGreen;

    struct Case {
        const char* name;
        std::map<int, std::string> overrides;
        Captions captions;
        Colours foreColours;
    };
    std::map<int, std::string> emptyBook;
    for (int n = 10; n <= 29; ++n) {
        emptyBook[n] = "0";
    }
    const Case cases[] = {
        {"TradeEqualsPreviousClose",
         {{3, "10.200"}},
         {{L(46), "0.00%"}, {L(47), "0"}},
         {{L(55), colours::kBrightGreen},
          {L(46), red},
          {L(47), red},
          {L(52), green},
          {L(53), green},
          {L(54), green}}},
        {"JustAbovePreviousClose",
         {{2, "9.990"}, {3, "10.010"}, {4, "10.010"}},
         {{L(55), "10.010"}, {L(50), "10.010"}, {L(47), "0.02"}, {L(46), "0.20%"}},
         {{L(55), red}, {L(50), red}, {L(46), red}, {L(52), red}}},
        {"TradeBelowPreviousClose",
         {{3, "10.100"}, {5, "10.100"}},
         {{L(47), "-0.1"}, {L(46), "-0.98%"}},
         {{L(55), colours::kBrightGreen},
          {L(46), green},
          {L(47), green},
          {L(51), green},
          {L(52), green},
          {L(53), green},
          {L(54), green}}},
        {"LimitPricesOfTen", {{2, "10.000"}}, {{L(31), "11.00"}, {L(32), "9.00"}}, {}},
        {"OpenAndHighEqualToClose",
         {{1, "10.200"}, {4, "10.20"}},
         {{L(48), "10.200"}, {L(50), "10.20"}},
         {{L(48), green}, {L(50), green}}},
        {"LevelPriceSingleToTextTradeVerbatim",
         {{3, "10.500"}, {11, "10.500"}, {21, "10.510"}},
         {{L(55), "10.500"}, {J(0), "10.5"}, {J(5), "10.51"}},
         {{J(0), red}}},
        {"NoVolumeYet",
         {{8, "0"}, {9, "0"}},
         {{L(52), std::nullopt}, {L(53), "0"}, {L(54), "0.00"}, {L(28), std::nullopt}},
         {}},
        {"BothSidesEmpty",
         emptyBook,
         {{L(29), "0"},
          {L(30), "0"},
          {L(34), "0"},
          {L(35), std::nullopt},
          {J(0), "0"},
          {H(0), "0"},
          {J(9), "0"}},
         {{L(34), red}, {L(35), red}, {J(0), green}, {J(9), green}}},
        {"BidOnlyBook",
         {{20, "0"}, {22, "0"}, {24, "0"}, {26, "0"}, {28, "0"}},
         {{L(30), "0"}, {L(34), "487"}, {L(35), "100.00%"}},
         {{L(34), red}, {L(35), red}}},
        // 524288.48 lots is stored as 524288.5 in single precision, which then rounds up.
        {"LevelLotsInSinglePrecision", {{10, "52428848"}}, {{H(0), "524289"}}, {}},
        // Near 2^30 singles are 128 apart: 2^30 + 100 shares is stored as 2^30 + 128.
        {"TotalsInSinglePrecision",
         {{10, "1073741824"}, {12, "100"}, {14, "0"}, {16, "0"}, {18, "0"}},
         {{H(0), "10737418"}, {H(1), "1"}, {L(29), "10737420"}},
         {{L(34), red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteFields fields = Record(c.overrides);
        RecordingCells cells;
        for (const auto& [cell, caption] : c.captions) {
            cells.preset(cell.first, cell.second, "old");
        }
        MarketBook book;
        ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, "sz002066");
        for (const auto& [cell, caption] : c.captions) {
            const std::string name = RecordingCells::name(cell.first, cell.second);
            EXPECT_EQ(cells.caption(cell.first, cell.second), caption.value_or("old")) << name;
            EXPECT_EQ(Wrote(cells, "caption " + name + " "), caption.has_value()) << name;
        }
        for (const auto& [cell, colour] : c.foreColours) {
            const std::string name = RecordingCells::name(cell.first, cell.second);
            ASSERT_TRUE(cells.colours.count(cell)) << name;
            EXPECT_EQ(cells.colours.at(cell), colour) << name;
        }
    }
}

// 涨停价 and 跌停价 by the stock's board, name and close, to its tick; 均价 to the tick as well.
// The writes stay where they were: right after the change cells.
TEST(ShowQuotePanelTest, LimitsAndAverageByBoard) {
    struct Case {
        const char* symbol;
        const char* name;
        const char* close;
        const char* turnover;  // of 2345600 shares
        const char* up;
        const char* down;
        const char* average;
    };
    const Case cases[] = {
        {"sz002066", "瑞泰科技", "10.050", "23667104.000", "11.06", "9.05", "10.09"},
        {"sz300750", "宁德时代", "180.500", "423380800.000", "216.60", "144.40", "180.50"},
        {"sh688981", "中芯国际", "88.880", "208476928.000", "106.66", "71.10", "88.88"},
        {"sz000005", "*ST星源", "2.010", "4714656.000", "2.11", "1.91", "2.01"},
        {"bj430047", "诺思兰德", "12.340", "28944704.000", "16.04", "8.64", "12.34"},
        // A fund: three decimals (跌停 3.032, not 3.03; 均价 3.706, not 3.71).
        {"sh510300", "沪深300ETF", "3.369", "8692559.040", "3.706", "3.032", "3.706"},
        {"sh000001", "上证指数", "3000.000", "7036800000.000", "—", "—", "3000.00"},
        {"sz301999", "N新股", "30.000", "70368000.000", "—", "—", "30.00"},
        {"", "瑞泰科技", "10.050", "23667104.000", "—", "—", "10.09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QuoteFields fields = Record({{0, c.name}, {2, c.close}, {9, c.turnover}});
        RecordingCells cells = FreshWindow();
        MarketBook book;
        ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, c.symbol);
        EXPECT_EQ(cells.caption(CellArray::Label1, 31), c.up);
        EXPECT_EQ(cells.caption(CellArray::Label1, 32), c.down);
        EXPECT_EQ(cells.caption(CellArray::Label1, 52), c.average);
    }
}

// A previous close of 0 divides by zero in the change percent: the refresh ends there, after
// the trade price, the current hand and the two change colours.
TEST(ShowQuotePanelTest, PreviousCloseZeroEndsAfterChangeColours) {
    const QuoteFields fields = Record({{2, "0"}});
    RecordingCells cells = FreshWindow();
    MarketBook book;
    try {
        ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, "sz002066");
        FAIL() << "expected a runtime error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 11);
    }
    const std::vector<std::string> expected = {
        "colour Label1(55) 0x0000FF", "caption Label1(55) 10.230",  "colour Label1(28) 0x0000FF",
        "caption Label1(28) 23456",   "colour Label1(46) 0x0000FF", "colour Label1(47) 0x0000FF",
    };
    EXPECT_EQ(cells.ops, expected);
    EXPECT_EQ(cells.caption(CellArray::Label1, 53), "跌停价");
}

// A field that is not a number ends the panel at its first use; what was written stays, and
// the book keeps the elements read before the fault.
TEST(ShowQuotePanelTest, BadFieldEndsAtItsFirstUse) {
    struct Case {
        const char* name;
        int field;
        std::string lastOp;  // the last operation before the fault
    };
    const Case cases[] = {
        {"BestBid", 6, "caption Label1(55) 10.230"},
        {"Volume", 8, "colour Label1(28) 0x0000FF"},
        {"Turnover", 9, "caption Label1(32) 9.18"},
        {"Open", 1, "colour Label1(54) 0x0000FF"},
        {"High", 4, "caption Label1(49) 10.200"},
        {"BidPrice3", 15, "caption Label1(51) 10.020"},
        {"AskVolume5", 28, "caption Label1(51) 10.020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteFields fields = Record({{c.field, "n/a"}});
        RecordingCells cells = FreshWindow();
        MarketBook book;
        const float priceChange = PriceChangeStep(fields);
        try {
            ShowQuotePanel(fields, priceChange, book, cells, true, "sz002066");
            ADD_FAILURE() << "expected a runtime error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), 13);
        }
        ASSERT_FALSE(cells.ops.empty());
        EXPECT_EQ(cells.ops.back(), c.lastOp);
    }

    // Field 15 is bid level 3's price: levels 1 and 2 and the volume of 3 are stored.
    MarketBook book;
    RecordingCells cells = FreshWindow();
    const QuoteFields fields = Record({{15, ""}});
    EXPECT_THROW(ShowQuotePanel(fields, PriceChangeStep(fields), book, cells, true, "sz002066"),
                 RuntimeError);
    const LevelArray bidPrice{0, 10.22f, 10.21f, 0, 0, 0};
    const LevelArray bidVolume{0, 12300, 4500, 8800, 0, 0};
    EXPECT_EQ(book.BidPrice, bidPrice);
    EXPECT_EQ(book.BidVolume, bidVolume);
    EXPECT_EQ(book.AskVolume, LevelArray{});
}

// The second of two refreshes takes its current hand from what the first showed.
TEST(ShowQuotePanelTest, SecondRefreshReadsBackVolumeCell) {
    RecordingCells cells = FreshWindow();
    MarketBook book;
    const QuoteFields first = Record();
    ShowQuotePanel(first, PriceChangeStep(first), book, cells, true, "sz002066");
    const QuoteFields second = Record({{8, "2350000"}, {9, "23921000"}});
    ShowQuotePanel(second, PriceChangeStep(second), book, cells, true, "sz002066");
    EXPECT_EQ(cells.caption(CellArray::Label1, 28), "44");
    EXPECT_EQ(cells.caption(CellArray::Label1, 53), "23500");
}

}  // namespace
}  // namespace duvanto
