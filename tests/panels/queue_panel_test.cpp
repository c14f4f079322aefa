#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/OrderQueues.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/RecordingCells.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

using testing::RecordingCells;

LevelArray Levels(float l1, float l2, float l3, float l4, float l5) {
    return {0.0f, l1, l2, l3, l4, l5};
}

class QueuePanel : public ::testing::Test {
protected:
    void SetUp() override { LoadSide(side); }
    void TearDown() override { UnloadSide(side); }

    void Track(int slot, float price) { side.SlotPrice[slot] = price; }
    void Add(int slot, const Value& size, const std::string& time) {
        side.Queues[slot]->Push(size);
        side.Queues[slot + 5]->Push(Value(time));
    }

    SideQueues side;
    RecordingCells cells;
};

// Level 1: a full queue of twenty, level 2: three orders, level 3: an empty queue, level 4: a
// price no slot tracks, level 5: the price of level 3 again, also tracked by slot 5.
TEST_F(QueuePanel, BidSideWritesEachRowInOrder) {
    Track(1, 10.49f);
    Add(1, Value(500.0f), "14:03:12");
    Add(1, Value(1200.0f), "14:03:15");
    Add(1, Value(300.0f), "09:05:03");
    Track(2, 10.50f);
    // Sizes 150, 250, ... in lots 1.5, 2.5, ...: the "0" pattern rounds halves away from zero.
    Add(2, Value(int32_t{150}), "10:20:00");
    for (int k = 2; k <= 20; ++k) {
        Add(2, Value(50.0f + 100.0f * static_cast<float>(k)), "10:16:" + std::to_string(10 + k));
    }
    Track(3, 10.48f);
    Track(4, 10.40f);
    Add(4, Value(100.0f), "14:00:00");
    Track(5, 10.48f);
    Add(5, Value(900.0f), "14:00:00");

    ShowQueuePanel(BookSide::Bid, Levels(10.50f, 10.49f, 10.48f, 10.47f, 10.48f), side, cells);

    const std::vector<std::string> golden = {
        "caption lblBSHOU(0) ",    "caption Label3(0) ",      "caption lblBSHOU(1) ",
        "caption Label3(1) ",      "caption lblBSHOU(2) ",    "caption Label3(2) ",
        "caption lblBSHOU(3) ",    "caption Label3(3) ",      "caption lblBSHOU(4) ",
        "caption Label3(4) ",      "caption lblBSHOU(5) ",    "caption Label3(5) ",
        "caption lblBSHOU(6) ",    "caption Label3(6) ",      "caption lblBSHOU(7) ",
        "caption Label3(7) ",      "caption lblBSHOU(8) ",    "caption Label3(8) ",
        "caption lblBSHOU(9) ",    "caption Label3(9) ",      "caption Label1(36) 20",
        "caption lblBSHOU(0) 2",   "caption Label3(0) 10:20", "caption lblBSHOU(1) 3",
        "caption Label3(1) 10:16", "caption lblBSHOU(2) 4",   "caption Label3(2) 10:16",
        "caption lblBSHOU(3) 5",   "caption Label3(3) 10:16", "caption lblBSHOU(4) 6",
        "caption Label3(4) 10:16", "caption lblBSHOU(5) 7",   "caption Label3(5) 10:16",
        "caption lblBSHOU(6) 8",   "caption Label3(6) 10:16", "caption lblBSHOU(7) 9",
        "caption Label3(7) 10:16", "caption lblBSHOU(8) 10",  "caption Label3(8) 10:16",
        "caption lblBSHOU(9) 11",  "caption Label3(9) 10:16", "text Text7(0) ",
        "caption Label4(0) ",      "text Text7(1) ",          "caption Label4(1) ",
        "text Text7(2) ",          "caption Label4(2) ",      "text Text7(3) ",
        "caption Label4(3) ",      "text Text7(4) ",          "caption Label4(4) ",
        "text Text7(5) ",          "caption Label4(5) ",      "text Text7(6) ",
        "caption Label4(6) ",      "text Text7(7) ",          "caption Label4(7) ",
        "text Text7(8) ",          "caption Label4(8) ",      "text Text7(9) ",
        "caption Label4(9) ",      "caption Label1(37) 3",    "text Text7(0) 5",
        "caption Label4(0) 14:3",  "text Text7(1) 12",        "caption Label4(1) 14:3",
        "text Text7(2) 3",         "caption Label4(2) 9:5",   "text Text8(0) ",
        "text Text8(1) ",          "text Text8(2) ",          "text Text8(3) ",
        "text Text8(4) ",          "text Text8(5) ",          "text Text8(6) ",
        "text Text8(7) ",          "text Text8(8) ",          "text Text8(9) ",
        "caption Label1(38) 0",    "text Text10(0) ",         "text Text10(1) ",
        "text Text10(2) ",         "text Text10(3) ",         "text Text10(4) ",
        "text Text10(5) ",         "text Text10(6) ",         "text Text10(7) ",
        "text Text10(8) ",         "text Text10(9) ",         "caption Label1(40) 0",
    };
    EXPECT_EQ(cells.ops, golden);
    EXPECT_EQ(side.Queues[2]->Count(), 20);  // rendering reads only
}

TEST_F(QueuePanel, AskRowsUseTheirOwnCells) {
    struct Row {
        int level;
        CellArray entries;
        std::optional<CellArray> times;
        int countLabel;
    };
    const std::vector<Row> rows = {
        {1, CellArray::Text15, CellArray::Label2, 41},
        {2, CellArray::Text11, CellArray::Label5, 42},
        {3, CellArray::Text12, std::nullopt, 43},
        {4, CellArray::Text13, std::nullopt, 44},
        {5, CellArray::Text14, std::nullopt, 45},
    };
    const LevelArray price = Levels(10.51f, 10.52f, 10.53f, 10.54f, 10.55f);
    for (const Row& row : rows) {
        SCOPED_TRACE("ask level " + std::to_string(row.level));
        SideQueues ask;
        LoadSide(ask);
        ask.SlotPrice[3] = price[row.level];
        ask.Queues[3]->Push(Value(-250.0f));
        ask.Queues[8]->Push(Value("14:03:12"));
        RecordingCells out;
        ShowQueuePanel(BookSide::Ask, price, ask, out);

        EXPECT_EQ(out.ops.size(), row.times ? 23u : 12u);
        EXPECT_EQ(out.caption(CellArray::Label1, row.countLabel), "1");
        EXPECT_EQ(out.caption(row.entries, 0), "-3");  // -2.5 lots, half away from zero
        EXPECT_EQ(out.caption(row.entries, 9), "");
        for (const std::string& op : out.ops) {
            const bool entryCell =
                op.rfind("text " + std::string(ArrayName(row.entries)) + "(", 0) == 0;
            const bool timeCell =
                row.times &&
                op.rfind("caption " + std::string(ArrayName(*row.times)) + "(", 0) == 0;
            const bool countCell =
                op.rfind("caption " + RecordingCells::name(CellArray::Label1, row.countLabel) + " ",
                         0) == 0;
            EXPECT_TRUE(entryCell || timeCell || countCell) << op;
        }
        if (row.times) {
            EXPECT_EQ(out.caption(*row.times, 0), "14:3");
        }
        UnloadSide(ask);
    }
}

TEST_F(QueuePanel, ATimeThatIsNoTimeOfDayEndsTheStepAfterTheSizeIsWritten) {
    Track(1, 10.50f);
    Add(1, Value(500.0f), "not a time");
    Track(2, 10.49f);
    Add(2, Value(700.0f), "14:03:12");
    try {
        ShowQueuePanel(BookSide::Bid, Levels(10.50f, 10.49f, 0, 0, 0), side, cells);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 13);
    }
    ASSERT_FALSE(cells.ops.empty());
    EXPECT_EQ(cells.ops.back(), "caption lblBSHOU(0) 5");
    EXPECT_EQ(cells.caption(CellArray::Label1, 37), "");  // level 2 not reached
}

}  // namespace
}  // namespace duvanto
