// The layout tables read against the design a second way: rows that must line up, columns
// that must repeat, captions whose designed width follows their characters.

#include "panels/Layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace duvanto::layout {
namespace {

const Cell& At(CellArray array, int index) {
    const Cell* cell = FindCell(array, index);
    if (cell == nullptr)
        throw std::out_of_range(CellObjectName(array, index));
    return *cell;
}

TEST(LayoutTables, EveryArrayHasItsElements) {
    const struct {
        CellArray array;
        std::size_t size;
    } expected[] = {
        {CellArray::Label1, 60},    {CellArray::lblJIA, 11},   {CellArray::lblSHOU, 10},
        {CellArray::lblzjSHOU, 10}, {CellArray::lblBSHOU, 10}, {CellArray::Text7, 10},
        {CellArray::Text8, 10},     {CellArray::Text9, 10},    {CellArray::Text10, 10},
        {CellArray::Text11, 10},    {CellArray::Text12, 10},   {CellArray::Text13, 10},
        {CellArray::Text14, 10},    {CellArray::Text15, 10},   {CellArray::Label2, 10},
        {CellArray::Label3, 10},    {CellArray::Label4, 10},   {CellArray::Label5, 10},
        {CellArray::Label6, 1},
    };
    ASSERT_EQ(CellTables().size(), std::size(expected));
    for (const auto& [array, size] : expected) {
        EXPECT_EQ(CellsOf(array).size(), size) << ArrayName(array);
    }
    EXPECT_EQ(FindCell(CellArray::Label1, 60), nullptr);
    EXPECT_EQ(FindCell(CellArray::Label6, -1), nullptr);
}

// Each book row: its caption cell and the price, lots and change cells of its level share one
// top, in the columns at 240, 840, 1680 and 2400.
TEST(LayoutTables, BookRowsLineUp) {
    const struct {
        const char* row;
        int captionCell;  // Label1 element
        const char* caption;
        int top;
        int level;  // element of lblJIA, lblSHOU, lblzjSHOU
    } rows[] = {
        {"ask 5", 11, "卖五：", 1320, 9}, {"ask 4", 10, "卖四：", 1680, 8},
        {"ask 3", 9, "卖三：", 2160, 7},  {"ask 2", 8, "卖二：", 2640, 6},
        {"ask 1", 3, "卖一：", 3120, 5},  {"bid 1", 2, "买一：", 4080, 0},
        {"bid 2", 5, "买二：", 4560, 1},  {"bid 3", 4, "买三：", 5040, 2},
        {"bid 4", 6, "买四：", 5520, 3},  {"bid 5", 7, "买五：", 6000, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const Cell& caption = At(CellArray::Label1, r.captionCell);
        EXPECT_EQ(caption.caption, r.caption);
        EXPECT_EQ(caption.left, 240);
        EXPECT_EQ(caption.top, r.top);
        const struct {
            CellArray array;
            int left;
            const char* caption;
        } columns[] = {{CellArray::lblJIA, 840, "买卖价"},
                       {CellArray::lblSHOU, 1680, "买卖手"},
                       {CellArray::lblzjSHOU, 2400, "增减手"}};
        for (const auto& column : columns) {
            const Cell& cell = At(column.array, r.level);
            EXPECT_EQ(cell.left, column.left) << ArrayName(column.array);
            EXPECT_EQ(cell.top, r.top) << ArrayName(column.array);
            EXPECT_EQ(cell.caption, column.caption) << ArrayName(column.array);
            EXPECT_EQ(cell.width, 540);
            EXPECT_EQ(cell.height, 180);
        }
    }
    // The header row and the last-trade row.
    EXPECT_EQ(At(CellArray::lblJIA, 10).left, 720);
    EXPECT_EQ(At(CellArray::lblJIA, 10).top, 1080);
    EXPECT_EQ(At(CellArray::lblJIA, 10).caption, "挂单价");
    for (const int cell : {16, 55, 21, 28}) EXPECT_EQ(At(CellArray::Label1, cell).top, 3600);
}

// Each queue row: ten entry cells (and, for the first two levels of each side, ten time
// labels above them) in columns 3360 + 720 k, and a count label at 10560.
TEST(LayoutTables, QueueRowsRepeatTheirColumns) {
    const struct {
        const char* row;
        CellArray entries;
        int top;
        int width;
        int height;
        std::optional<CellArray> times;
        int timesTop;
        int countCell;
        int countTop;
    } rows[] = {
        {"ask 5", CellArray::Text14, 1200, 615, 375, {}, 0, 45, 1200},
        {"ask 4", CellArray::Text13, 1680, 615, 375, {}, 0, 44, 1800},
        {"ask 3", CellArray::Text12, 2160, 615, 375, {}, 0, 43, 2160},
        {"ask 2", CellArray::Text11, 2760, 615, 375, CellArray::Label5, 2520, 42, 2640},
        {"ask 1", CellArray::Text15, 3360, 615, 270, CellArray::Label2, 3120, 41, 3120},
        {"bid 1", CellArray::lblBSHOU, 4080, 540, 180, CellArray::Label3, 3840, 36, 4200},
        {"bid 2", CellArray::Text7, 4560, 615, 375, CellArray::Label4, 4320, 37, 4680},
        {"bid 3", CellArray::Text8, 5040, 615, 375, {}, 0, 38, 5160},
        {"bid 4", CellArray::Text9, 5520, 615, 375, {}, 0, 39, 5640},
        {"bid 5", CellArray::Text10, 6000, 615, 375, {}, 0, 40, 6120},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        for (int k = 0; k <= 9; ++k) {
            const Cell& entry = At(r.entries, k);
            EXPECT_EQ(entry.left, 3360 + 720 * k);
            EXPECT_EQ(entry.top, r.top);
            EXPECT_EQ(entry.width, r.width);
            EXPECT_EQ(entry.height, r.height);
            EXPECT_EQ(entry.caption, r.entries == CellArray::lblBSHOU
                                         ? std::string("买一手")
                                         : std::string(ArrayName(r.entries)));
            if (r.times) {
                const Cell& time = At(*r.times, k);
                EXPECT_EQ(time.left, entry.left);
                EXPECT_EQ(time.top, r.timesTop);
                EXPECT_EQ(time.caption, ArrayName(*r.times));
            }
        }
        const Cell& count = At(CellArray::Label1, r.countCell);
        EXPECT_EQ(count.left, 10560);
        EXPECT_EQ(count.top, r.countTop);
        EXPECT_EQ(count.caption, "笔数");
    }
}

// In the summary band each value stands on its caption's row, to the right of the caption.
TEST(LayoutTables, SummaryValuesFollowTheirCaptions) {
    const struct {
        int caption;
        int value;
        int top;
    } pairs[] = {
        {23, 52, 120}, {19, 31, 120}, {18, 46, 120}, {24, 29, 120},  {33, 35, 120},  {20, 32, 360},
        {17, 47, 360}, {27, 30, 360}, {26, 34, 360}, {13, 48, 480},  {14, 50, 480},  {22, 53, 480},
        {12, 49, 720}, {15, 51, 720}, {25, 54, 720}, {16, 55, 3600}, {21, 28, 3600},
    };
    for (const auto& p : pairs) {
        const Cell& caption = At(CellArray::Label1, p.caption);
        const Cell& value = At(CellArray::Label1, p.value);
        SCOPED_TRACE(std::string(caption.caption));
        EXPECT_EQ(caption.top, p.top);
        EXPECT_EQ(value.top, p.top);
        EXPECT_GT(value.left, caption.left);
    }
    EXPECT_EQ(At(CellArray::Label1, 34).foreColour, std::optional<OleColour>(0x80000017u));
    EXPECT_FALSE(At(CellArray::Label1, 35).foreColour.has_value());
}

// A Label1 element is 180 high and 180 wide per full-width character of its caption, 90 per
// half-width one; the two vendor labels carry their designed widths and take their captions
// from the vendor settings.
TEST(LayoutTables, Label1WidthsFollowTheirCaptions) {
    for (const Cell& cell : CellsOf(CellArray::Label1)) {
        SCOPED_TRACE(cell.index);
        EXPECT_EQ(cell.height, 180);
        if (cell.index == 1 || cell.index == 59)
            continue;
        EXPECT_EQ(cell.vendor, VendorText::None);
        EXPECT_FALSE(cell.caption.empty());
        EXPECT_EQ(cell.width, DesignedCaptionWidth(cell.caption));
    }
    EXPECT_EQ(At(CellArray::Label1, 1).vendor, VendorText::PhoneLabel);
    EXPECT_EQ(At(CellArray::Label1, 1).width, 2340);
    EXPECT_EQ(At(CellArray::Label1, 59).vendor, VendorText::UpdateLabel);
    EXPECT_EQ(At(CellArray::Label1, 59).width, 2430);

    EXPECT_EQ(DesignedCaptionWidth("笔数"), 360);
    EXPECT_EQ(DesignedCaptionWidth("委买合计："), 900);
    EXPECT_EQ(DesignedCaptionWidth("ver 0.9"), 630);
    EXPECT_EQ(DesignedCaptionWidth(""), 0);
}

TEST(LayoutTables, VersionLabelFont) {
    const Cell& version = At(CellArray::Label6, 0);
    EXPECT_EQ(version.caption, "ver 0.9");
    EXPECT_EQ(version.font.face, kSongTi);
    EXPECT_EQ(version.font.points, 12);
    EXPECT_TRUE(version.font.bold);
    EXPECT_EQ(version.font.charset, 134);
}

TEST(LayoutTables, OneMarketOptionSelectedAtStart) {
    int options = 0;
    int selected = 0;
    for (const InputControl& control : InputControlTable()) {
        if (control.kind != ControlKind::OptionButton)
            continue;
        ++options;
        if (control.selected) {
            ++selected;
            EXPECT_EQ(control.caption, "SZ");
        }
    }
    EXPECT_EQ(options, 2);
    EXPECT_EQ(selected, 1);
}

TEST(LayoutTables, TwipsToPixels) {
    const struct {
        int twips;
        int pixels;
    } cases[] = {{0, 0},  {7, 0},   {8, 1},      {15, 1},     {22, 1},      {23, 2},
                 {-7, 0}, {-8, -1}, {-600, -40}, {-960, -64}, {12435, 829}, {6735, 449}};
    for (const auto& c : cases) EXPECT_EQ(Pixels(c.twips), c.pixels) << c.twips;
}

TEST(LayoutTables, ObjectNames) {
    EXPECT_EQ(CellObjectName(CellArray::Label1, 53), "Label1_53");
    EXPECT_EQ(CellObjectName(CellArray::lblJIA, 0), "lblJIA_0");
    EXPECT_EQ(CellObjectName(CellArray::Label6, 0), "Label6_0");
    std::vector<std::string> names;
    for (const InputControl& control : InputControlTable()) {
        names.push_back(ControlObjectName(control));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Command1", "Command2", "Check1", "Text3_0", "Option1_0",
                                        "Option1_1", "Command3_0", "Command3_1", "Command3_2"}));
}

}  // namespace
}  // namespace duvanto::layout
