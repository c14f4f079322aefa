#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/RuntimeError.h"
#include "tests/support/RecordingCells.h"
#include "ui/logic/QuoteSession.h"

namespace duvanto {
namespace {

using testing::RecordingCells;

std::string Record(const std::vector<std::string>& fields, const std::string& symbol = "sz002066") {
    std::string r = "var hq_str_" + symbol + "=\"";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        r += (i ? "," : "") + fields[i];
    }
    return r + "\";\n";
}

std::vector<std::string> Fields(const std::string& time = "14:03:12") {
    return {"瑞泰科技", "10.20",   "10.15",       "10.31", "10.40", "10.10", "10.30",
            "10.31",    "1234500", "12734567.89", "1000",  "10.30", "2000",  "10.29",
            "3000",     "10.28",   "4000",        "10.27", "5000",  "10.26", "1500",
            "10.31",    "2500",    "10.32",       "3500",  "10.33", "4500",  "10.34",
            "5500",     "10.35",   "2026-12-22",  time,    "00"};
}

std::size_t FirstIndex(const std::vector<std::string>& ops, const std::string& prefix) {
    const auto it = std::find_if(ops.begin(), ops.end(),
                                 [&](const std::string& op) { return op.rfind(prefix, 0) == 0; });
    return static_cast<std::size_t>(it - ops.begin());
}

std::size_t LastIndex(const std::vector<std::string>& ops, const std::string& prefix) {
    for (std::size_t i = ops.size(); i-- > 0;) {
        if (ops[i].rfind(prefix, 0) == 0) {
            return i;
        }
    }
    return ops.size();
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.Load(cells);
        cells.ops.clear();
        cells.preset(CellArray::Label1, 53, "跌停价");
    }
    void TearDown() override { session.Unload(); }

    QuoteSession session;
    RecordingCells cells;
};

TEST(SessionLoad, SetsLevelFontsThenHidesQueueCells) {
    QuoteSession session;
    RecordingCells cells;
    session.Load(cells);
    ASSERT_EQ(cells.ops.size(), 20u + 100u);
    EXPECT_EQ(cells.ops[0], "font lblJIA(0) 11");
    EXPECT_EQ(cells.ops[1], "font lblSHOU(0) 11");
    EXPECT_EQ(cells.ops[19], "font lblSHOU(9) 11");
    EXPECT_EQ(cells.ops[20], "visible lblBSHOU(0) 0");
    EXPECT_EQ(cells.ops[29], "visible Text15(0) 0");
    EXPECT_EQ(cells.ops.back(), "visible Text15(9) 0");
    for (int j = 0; j <= 10; ++j) {
        ASSERT_TRUE(session.bid.Queues[static_cast<std::size_t>(j)]);
        ASSERT_TRUE(session.ask.Queues[static_cast<std::size_t>(j)]);
        EXPECT_EQ(session.bid.Queues[static_cast<std::size_t>(j)]->Count(), 0);
        EXPECT_EQ(session.bid.Queues[static_cast<std::size_t>(j)]->Size(), 20);
    }
    session.Unload();
    EXPECT_FALSE(session.bid.Queues[1]);
}

TEST(SessionLoad, ShowQueueColumnsNeverHides) {
    RecordingCells cells;
    QuoteSession::ShowQueueColumns(cells, 5);
    EXPECT_EQ(cells.ops.size(), 50u);
    EXPECT_EQ(cells.ops.front(), "visible lblBSHOU(0) 1");
    EXPECT_EQ(cells.ops.back(), "visible Text15(4) 1");
    EXPECT_EQ(std::count_if(cells.ops.begin(), cells.ops.end(),
                            [](const std::string& op) { return op.back() == '0'; }),
              0);
}

TEST_F(SessionTest, FullRefreshRunsTheStepsInOrder) {
    ASSERT_TRUE(session.ProcessResponse(Record(Fields()), cells));
    const auto& ops = cells.ops;
    ASSERT_FALSE(ops.empty());
    // The caption comes first, then the quote panel, the level changes, the bid queues, the
    // ask queues.
    EXPECT_EQ(ops.front(),
              "window           股票名称：瑞泰科技     日期：2026-12-22   时间：14:03:12");
    EXPECT_LT(LastIndex(ops, "caption lblSHOU("), FirstIndex(ops, "colour lblzjSHOU("));
    EXPECT_LT(LastIndex(ops, "caption lblzjSHOU("), FirstIndex(ops, "caption lblBSHOU("));
    EXPECT_LT(LastIndex(ops, "caption Label1(40)"), FirstIndex(ops, "text Text15("));
    // The book was saved and the flags cleared.
    EXPECT_FLOAT_EQ(session.previous.PrevBidPrice[1], 10.30f);
    EXPECT_FLOAT_EQ(session.previous.PrevAskVolume[5], 5500.0f);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(session.bid.LevelMatched[static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(session.ask.SlotMatched[static_cast<std::size_t>(i)], 0);
    }
    EXPECT_EQ(cells.caption(CellArray::Label1, 36), "1");
    EXPECT_EQ(cells.caption(CellArray::lblBSHOU, 0), "10");
    EXPECT_EQ(cells.caption(CellArray::Label3, 0), "14:3");
}

TEST_F(SessionTest, EmptyRecordChangesNothingButClearsTheFlags) {
    for (int i = 0; i <= 10; ++i) {
        session.bid.LevelMatched[static_cast<std::size_t>(i)] = -1;
        session.ask.SlotMatched[static_cast<std::size_t>(i)] = -1;
    }
    EXPECT_FALSE(session.ProcessResponse("var hq_str_sz000000=\"\";\n", cells));
    EXPECT_TRUE(cells.ops.empty());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(session.bid.LevelMatched[static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(session.ask.SlotMatched[static_cast<std::size_t>(i)], 0);
    }
    // Elements 0 and 6..10 are left alone.
    EXPECT_EQ(session.bid.LevelMatched[0], -1);
    EXPECT_EQ(session.ask.SlotMatched[6], -1);
}

TEST_F(SessionTest, FaultsEndTheRefreshWhereTheyOccur) {
    struct Case {
        const char* what;
        std::function<std::string()> text;
        int error;
        bool captionSet;
    };
    const std::vector<Case> cases = {
        {"31 fields",
         [] {
             auto f = Fields();
             f.resize(31);
             return Record(f);
         },
         9, false},
        {"trade price not a number",
         [] {
             auto f = Fields();
             f[3] = "--";
             return Record(f);
         },
         13, false},
        {"previous close not a number",
         [] {
             auto f = Fields();
             f[2] = "";
             return Record(f);
         },
         13, false},
        {"HTML page", [] { return std::string("<html>403 Forbidden</html>"); }, 13, false},
        {"ask volume not a number",
         [] {
             auto f = Fields();
             f[20] = "x";
             return Record(f);
         },
         13, true},
        {"bad quote time", [] { return Record(Fields("later")); }, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuoteSession s;
        RecordingCells rc;
        s.Load(rc);
        rc.ops.clear();
        try {
            s.ProcessResponse(c.text(), rc);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.error);
        }
        EXPECT_EQ(!rc.windowCaption.empty(), c.captionSet);
        // The previous book is only saved by a complete refresh.
        EXPECT_EQ(s.previous.PrevBidPrice[1], 0.0f);
        s.Unload();
    }
}

TEST_F(SessionTest, AFailedRefreshLeavesFlagsSetAndThePreviousBook) {
    ASSERT_TRUE(session.ProcessResponse(Record(Fields()), cells));
    auto bad = Fields("14:03:15");
    bad[10] = "1500";  // bid level 1 grows by 500
    bad[31] = "not a time";
    EXPECT_THROW(session.ProcessResponse(Record(bad), cells), RuntimeError);
    EXPECT_FLOAT_EQ(session.previous.PrevBidVolume[1], 1000.0f);
    // The failure came in the bid queue panel, after the bid side's passes set its flags.
    EXPECT_EQ(session.bid.LevelMatched[1], -1);

    // The bad time text joined the queue with the order, so every refresh that shows that
    // order fails in the same place until it leaves the first ten of the queue.
    auto next = Fields("14:03:18");
    next[10] = "1500";
    EXPECT_THROW(session.ProcessResponse(Record(next), cells), RuntimeError);
    EXPECT_FLOAT_EQ(session.previous.PrevBidVolume[1], 1000.0f);
}

TEST_F(SessionTest, TheNextCompleteRefreshComparesWithTheLastCompleteBook) {
    ASSERT_TRUE(session.ProcessResponse(Record(Fields()), cells));
    auto bad = Fields("14:03:15");
    bad[10] = "1500";
    bad[22] = "x";  // ask level 2 volume: the refresh ends inside the quote panel
    EXPECT_THROW(session.ProcessResponse(Record(bad), cells), RuntimeError);
    auto next = Fields("14:03:18");
    next[10] = "1700";
    ASSERT_TRUE(session.ProcessResponse(Record(next), cells));
    EXPECT_FLOAT_EQ(session.changes.BidChange[1], 700.0f);
    EXPECT_EQ(cells.caption(CellArray::lblzjSHOU, 0), "7");
    EXPECT_EQ(cells.caption(CellArray::Label1, 36), "2");
}

}  // namespace
}  // namespace duvanto
