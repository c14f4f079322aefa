#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RuntimeError.h"
#include "tests/support/NullCells.h"
#include "panels/QuoteSession.h"

namespace duvanto {
namespace {

std::string Record(const std::vector<std::string>& fields) {
    std::string r = "var hq_str_sz002066=\"";
    for (std::size_t i = 0; i < fields.size(); ++i) r += (i ? "," : "") + fields[i];
    return r + "\";\n";
}

// Best bid 10.30 with `bestBid` shares; the rest of the book fixed.
std::vector<std::string> Fields(const std::string& bestBid, const std::string& time) {
    return {"瑞泰科技", "10.20",   "10.15",       "10.31", "10.40", "10.10", "10.30",
            "10.31",    "1234500", "12734567.89", bestBid, "10.30", "2000",  "10.29",
            "3000",     "10.28",   "4000",        "10.27", "5000",  "10.26", "1500",
            "10.31",    "2500",    "10.32",       "3500",  "10.33", "4500",  "10.34",
            "5500",     "10.35",   "2026-12-22",  time,    "00"};
}

std::vector<int64_t> BestBid(const QuoteSession& session) {
    const OrderRun* run = session.tradeAware().queueAt(BookSide::Bid, 1);
    return run ? run->sizes() : std::vector<int64_t>{};
}

TEST(SessionTradeAware, FedByCompletedRefreshesOnly) {
    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    EXPECT_TRUE(BestBid(session).empty());
    session.processResponse(Record(Fields("1000", "10:00:00")), cells);
    EXPECT_EQ(BestBid(session), (std::vector<int64_t>{1000}));

    // A refresh that fails on a field the panels convert never reaches the estimate.
    std::vector<std::string> broken = Fields("1500", "10:00:01");
    broken[12] = "x";
    EXPECT_THROW(session.processResponse(Record(broken), cells), RuntimeError);
    EXPECT_EQ(BestBid(session), (std::vector<int64_t>{1000}));

    session.processResponse(Record(Fields("1500", "10:00:03")), cells);
    EXPECT_EQ(BestBid(session), (std::vector<int64_t>{1000, 500}));
    session.restartTradeAware();
    EXPECT_TRUE(BestBid(session).empty());
    session.Unload();
}

TEST(SessionTradeAware, StartsAfreshWithAnotherStock) {
    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    session.processResponse(Record(Fields("1000", "10:00:00")), "sz002066", cells);
    session.processResponse(Record(Fields("1500", "10:00:03")), "sz002066", cells);
    ASSERT_EQ(BestBid(session), (std::vector<int64_t>{1000, 500}));
    // The same name and figures under another code: still another stock.
    session.processResponse(Record(Fields("1500", "10:00:06")), "sz000002", cells);
    EXPECT_EQ(BestBid(session), (std::vector<int64_t>{1500}));
    session.Unload();
}

}  // namespace
}  // namespace duvanto
