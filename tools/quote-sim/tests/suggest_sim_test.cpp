#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "core/Suggest.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {
namespace {

std::vector<std::string> Suggested(const SimServer& server, const std::string& typed) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    const std::string url = ComposeSuggestUrl(server.suggestBase(), typed);
    const auto res = client.Get(url.substr(url.find("/suggest/")));
    if (!res) {
        ADD_FAILURE() << "no answer for " << typed;
        return {};
    }
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/javascript; charset=GBK");
    const SuggestAnswer answer = ParseSuggestAnswer(testing::GbkToUtf8(res->body));
    EXPECT_EQ(answer.error, SuggestError::None);
    EXPECT_EQ(answer.skipped, 0u);
    std::vector<std::string> symbols;
    for (const StockEntry& e : answer.entries)
        symbols.push_back(std::string(SymbolPrefix(e.market)) + e.code + " " + e.name);
    return symbols;
}

TEST(SimSuggest, AnswersTheSuggestionFormForItsOwnStocks) {
    SimOptions o;
    o.port = 0;
    o.stocks.clear();
    for (const char* spec : {"sz000001:平安银行:10.50", "sh600900:长江电力:28.00",
                             "sh600132:重庆啤酒:60.00", "sz300750:宁德时代:180.50"}) {
        o.stocks.push_back(*ParseStockSpec(spec));
    }
    const SimServer server(o);
    struct Row {
        const char* typed;
        std::vector<std::string> symbols;
    };
    const std::vector<Row> rows = {
        {"0000", {"sz000001 平安银行"}}, {"600", {"sh600132 重庆啤酒", "sh600900 长江电力"}},
        {"payh", {"sz000001 平安银行"}}, {"cjdl", {"sh600900 长江电力"}},
        {"zjdl", {"sh600900 长江电力"}}, {"cqpj", {"sh600132 重庆啤酒"}},
        {"zqpj", {"sh600132 重庆啤酒"}}, {"宁德", {"sz300750 宁德时代"}},
        {"啤酒", {"sh600132 重庆啤酒"}}, {"nothing", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(Suggested(server, row.typed), row.symbols);
    }
}

}  // namespace
}  // namespace duvanto::sim
