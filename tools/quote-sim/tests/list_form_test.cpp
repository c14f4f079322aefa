// The simulator as a watchlist uses it: many stocks in one request of the list form, each its own
// market, read back through the watchlist's own reading of an answer.

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <string>
#include <vector>

#include "core/QuoteRequest.h"
#include "core/Watchlist.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {
namespace {

TEST(ListForm, FiveHundredStocksInOneRequestEachItsOwnMarketAndName) {
    SimOptions options;
    options.port = 0;
    options.seed = 11;
    options.step = 3;
    options.stocks.clear();
    watch::Watchlist list;
    for (int i = 0; i < 500; ++i) {
        const std::string symbol = (i % 2 ? "sz" : "sh") + std::to_string(600000 + i);
        options.stocks.push_back(*ParseStockSpec(symbol + ":股票" + std::to_string(i) + ":10.00"));
        ASSERT_EQ(list.add(symbol), watch::AddResult::Added);
    }
    options.suspended = {"sh600010"};
    ASSERT_TRUE(list.add("sz999999") == watch::AddResult::Added);  // not simulated
    SimServer server(options);

    const std::vector<std::string> symbols = list.symbols();
    const std::vector<QuoteRequest> requests = ComposeListRequests(server.base(), symbols);
    ASSERT_EQ(requests.size(), 1u);
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(20, 0);
    const std::string target = requests[0].url.substr(requests[0].url.find("/list="));
    // Two polls: the markets move between them.
    std::vector<std::size_t> changed;
    watch::PollOutcome outcome;
    for (int poll = 0; poll < 2; ++poll) {
        auto res = client.Post(target, "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        changed.clear();
        outcome = list.apply(testing::GbkToUtf8(res->body), symbols, poll * 3000, changed);
    }
    EXPECT_EQ(outcome.quoted, 500u);
    EXPECT_EQ(outcome.noSuchCode, 1u);
    EXPECT_EQ(outcome.unreadable + outcome.missing + outcome.foreign, 0u);

    std::set<std::string> names;
    std::set<std::string> books;  // own seeds: no two stocks show the same book
    for (std::size_t i = 0; i < 500; ++i) {
        names.insert(list.text(i, watch::Column::Name));
        books.insert(list.text(i, watch::Column::VolumeLots) + "/" +
                     list.text(i, watch::Column::Bid1) + "/" + list.text(i, watch::Column::Ask1) +
                     "/" + list.text(i, watch::Column::TurnoverWan));
    }
    EXPECT_EQ(names.size(), 500u);
    EXPECT_EQ(list.text(7, watch::Column::Name), "股票7");
    EXPECT_GT(books.size(), 450u);
    EXPECT_EQ(list.stale(10), watch::Stale::Suspended);
    EXPECT_EQ(list.text(10, watch::Column::Last), "10.00");
    EXPECT_EQ(list.text(10, watch::Column::VolumeLots), "0");
    EXPECT_EQ(list.text(500, watch::Column::Name), "无此代码");
}

}  // namespace
}  // namespace duvanto::sim
