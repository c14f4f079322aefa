#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/RecordingCells.h"
#include "panels/Panels.h"
#include "panels/QuoteSession.h"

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
    QuoteSession::showQueueColumns(cells, 5);
    EXPECT_EQ(cells.ops.size(), 50u);
    EXPECT_EQ(cells.ops.front(), "visible lblBSHOU(0) 1");
    EXPECT_EQ(cells.ops.back(), "visible Text15(4) 1");
    EXPECT_EQ(std::count_if(cells.ops.begin(), cells.ops.end(),
                            [](const std::string& op) { return op.back() == '0'; }),
              0);
}

TEST_F(SessionTest, FullRefreshRunsTheStepsInOrder) {
    ASSERT_TRUE(session.processResponse(Record(Fields()), cells));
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
    EXPECT_FALSE(session.processResponse("var hq_str_sz000000=\"\";\n", cells));
    EXPECT_TRUE(cells.ops.empty());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(session.bid.LevelMatched[static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(session.ask.SlotMatched[static_cast<std::size_t>(i)], 0);
    }
    // Elements 0 and 6..10 are left alone.
    EXPECT_EQ(session.bid.LevelMatched[0], -1);
    EXPECT_EQ(session.ask.SlotMatched[6], -1);
}

// The kept state of a session, for comparing before and after a refresh.
std::string State(const QuoteSession& s) {
    std::string out;
    const auto add = [&](const LevelArray& a) {
        for (const float v : a) out += std::to_string(v) + " ";
        out += "| ";
    };
    add(s.book.BidPrice), add(s.book.BidVolume), add(s.book.AskPrice), add(s.book.AskVolume);
    add(s.previous.PrevBidPrice), add(s.previous.PrevBidVolume), add(s.previous.PrevAskVolume);
    add(s.changes.BidChange), add(s.changes.AskChange);
    for (const SideQueues* side : {&s.bid, &s.ask}) {
        for (std::size_t j = 1; j <= 10; ++j) {
            const FIFOStack& q = *side->Queues[j];
            out += std::to_string(q.Count()) + "@" + std::to_string(q.Head()) + ":";
            for (int16_t k = 1; k <= q.Count(); ++k) out += ValueToText(q.Item(k)) + ",";
            out += " ";
        }
        for (std::size_t j = 0; j <= 10; ++j) {
            out += std::to_string(side->SlotPrice[j]) + "/" +
                   std::to_string(side->LevelMatched[j]) + "/" +
                   std::to_string(side->SlotMatched[j]) + " ";
        }
    }
    return out;
}

TEST_F(SessionTest, AFaultRaisesItsErrorAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<std::string()> text;
        int error;
    };
    const std::vector<Case> cases = {
        {"31 fields",
         [] {
             auto f = Fields();
             f.resize(31);
             return Record(f);
         },
         9},
        {"trade price not a number",
         [] {
             auto f = Fields();
             f[3] = "--";
             return Record(f);
         },
         13},
        {"previous close not a number",
         [] {
             auto f = Fields();
             f[2] = "";
             return Record(f);
         },
         13},
        {"HTML page", [] { return std::string("<html>403 Forbidden</html>"); }, 13},
        {"ask volume not a number",
         [] {
             auto f = Fields();
             f[20] = "x";
             return Record(f);
         },
         13},
        {"bad quote time", [] { return Record(Fields("later")); }, 13},
        {"an hour past 23", [] { return Record(Fields("25:99:99")); }, 13},
        {"bid volume overflows a single",
         [] {
             auto f = Fields("14:03:15");
             f[10] = "1e308";
             return Record(f);
         },
         6},
        {"previous close of 0",
         [] {
             auto f = Fields("14:03:15");
             f[2] = "0.000";
             return Record(f);
         },
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuoteSession s;
        RecordingCells rc;
        s.Load(rc);
        auto first = Fields("14:03:09");
        first[10] = "700";
        ASSERT_TRUE(s.processResponse(Record(first), rc));
        rc.ops.clear();
        const std::string before = State(s);
        try {
            s.processResponse(c.text(), rc);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.error);
        }
        // Not a cell, a colour or the title, and not the book, the queues or the flags.
        EXPECT_EQ(rc.ops, std::vector<std::string>());
        EXPECT_EQ(State(s), before);
        s.Unload();
    }
}

TEST_F(SessionTest, AFailedRefreshLeavesNoOrderWithItsBadTime) {
    ASSERT_TRUE(session.processResponse(Record(Fields()), cells));
    auto bad = Fields("14:03:15");
    bad[10] = "1500";  // bid level 1 grows by 500
    bad[31] = "not a time";
    EXPECT_THROW(session.processResponse(Record(bad), cells), RuntimeError);
    EXPECT_FLOAT_EQ(session.previous.PrevBidVolume[1], 1000.0f);
    EXPECT_EQ(session.bid.LevelMatched[1], 0);
    EXPECT_EQ(session.bid.Queues[1]->Count(), 1);

    // The order of the failed refresh never joined, so the next good record shows it as new.
    auto next = Fields("14:03:18");
    next[10] = "1500";
    cells.ops.clear();
    ASSERT_TRUE(session.processResponse(Record(next), cells));
    EXPECT_EQ(session.bid.Queues[1]->Count(), 2);
    EXPECT_EQ(cells.caption(CellArray::Label3, 1), "14:3");
}

// A completed refresh writes what the steps write when they run straight on the window, in
// the same order, reading back what the window shows.
TEST_F(SessionTest, ACompletedRefreshWritesExactlyWhatTheStepsWrite) {
    QuoteSession direct;
    RecordingCells directCells;
    direct.Load(directCells);
    directCells.preset(CellArray::Label1, 53, "跌停价");
    const std::vector<std::vector<std::string>> records = [] {
        auto a = Fields("14:03:12");
        auto b = Fields("14:03:15");
        b[8] = "1244500";
        b[10] = "1600";
        b[20] = "900";
        auto c = Fields("14:03:18");
        c[8] = "1250000";
        c[11] = "10.31";
        c[13] = "10.30";
        return std::vector<std::vector<std::string>>{a, b, c};
    }();
    for (const auto& fields : records) {
        cells.ops.clear();
        directCells.ops.clear();
        ASSERT_TRUE(session.processResponse(Record(fields), cells));

        const QuoteFields parsed = *ParseQuote(Record(fields));
        const float change = PriceChangeStep(parsed);
        directCells.setWindowCaption(QuoteCaption(parsed));
        ShowQuotePanel(parsed, change, direct.book, directCells);
        UpdateLevelChanges(direct.book, direct.previous, direct.changes, directCells);
        UpdateOrderQueues(direct.bid, direct.book.BidPrice, direct.changes.BidChange,
                          std::string(QuoteTime(parsed)));
        ShowQueuePanel(BookSide::Bid, direct.book.BidPrice, direct.bid, directCells);
        UpdateOrderQueues(direct.ask, direct.book.AskPrice, direct.changes.AskChange,
                          std::string(QuoteTime(parsed)));
        ShowQueuePanel(BookSide::Ask, direct.book.AskPrice, direct.ask, directCells);
        SavePreviousBook(direct.book, direct.previous);
        ClearMatchFlags(direct.bid, direct.ask);

        EXPECT_EQ(cells.ops, directCells.ops);
        EXPECT_EQ(State(session), State(direct));
    }
    direct.Unload();
}

// The first record of another stock starts from nothing of the old one, as after Load.
TEST_F(SessionTest, AnotherStockStartsAsAfterLoad) {
    ASSERT_TRUE(session.processResponse(Record(Fields("14:03:12")), "sz002066", cells));
    auto later = Fields("14:03:15");
    later[8] = "1300000";
    later[10] = "1800";
    ASSERT_TRUE(session.processResponse(Record(later), "sz002066", cells));
    EXPECT_EQ(session.symbol(), "sz002066");

    auto other = Fields("10:00:00");
    other[0] = "浦发银行";
    other[8] = "87654321";
    other[10] = "2500";
    cells.ops.clear();
    ASSERT_TRUE(session.processResponse(Record(other, "sh600000"), "sh600000", cells));

    QuoteSession fresh;
    RecordingCells freshCells;
    fresh.Load(freshCells);
    freshCells.preset(CellArray::Label1, 53, "跌停价");
    freshCells.ops.clear();
    ASSERT_TRUE(fresh.processResponse(Record(other, "sh600000"), "sh600000", freshCells));
    EXPECT_EQ(cells.ops, freshCells.ops);
    EXPECT_EQ(State(session), State(fresh));
    EXPECT_EQ(session.symbol(), "sh600000");
    EXPECT_EQ(cells.caption(CellArray::Label1, 28), "876543");
    fresh.Unload();
}

TEST_F(SessionTest, TheNextCompleteRefreshComparesWithTheLastCompleteBook) {
    ASSERT_TRUE(session.processResponse(Record(Fields()), cells));
    auto bad = Fields("14:03:15");
    bad[10] = "1500";
    bad[22] = "x";  // ask level 2 volume: the refresh ends inside the quote panel
    EXPECT_THROW(session.processResponse(Record(bad), cells), RuntimeError);
    auto next = Fields("14:03:18");
    next[10] = "1700";
    ASSERT_TRUE(session.processResponse(Record(next), cells));
    EXPECT_FLOAT_EQ(session.changes.BidChange[1], 700.0f);
    EXPECT_EQ(cells.caption(CellArray::lblzjSHOU, 0), "7");
    EXPECT_EQ(cells.caption(CellArray::Label1, 36), "2");
}

}  // namespace
}  // namespace duvanto
