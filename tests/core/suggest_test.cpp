#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Suggest.h"

namespace duvanto {
namespace {

constexpr auto SH = StockMarket::Shanghai;
constexpr auto SZ = StockMarket::Shenzhen;

TEST(SuggestRequest, TheTypedTextIsEncodedIntoTheKey) {
    EXPECT_EQ(ComposeSuggestUrl(kSuggestServiceBase, " payh "),
              "https://suggest3.sinajs.cn/suggest/type=&key=payh&name=suggestdata");
    EXPECT_EQ(ComposeSuggestUrl("http://127.0.0.1:1/suggest/", "平安&x=1"),
              "http://127.0.0.1:1/suggest/type=&key=%E5%B9%B3%E5%AE%89%26x%3D1&name=suggestdata");
}

TEST(SuggestAnswer, AnAnswerInTheServicesFormGivesItsStocksInOrder) {
    // As the service answers "payh": A shares of both markets, a Hong Kong listing and an
    // open-end fund that this program cannot show, and a list that ends with ';'.
    const std::string text =
        "var suggestdata=\"payh,11,000001,sz000001,平安银行,,平安银行,99,1,ESG,,;"
        "payh,31,02318,hk02318,中国平安,,中国平安,99,1,,,;"
        "payh,21,960012,of960012,平安混合,,平安混合,99,1,,,;"
        "zgpa,11,601318,sh601318,中国平安,,中国平安,99,1,,,;"
        "hs300,22,510300,sh510300,沪深300ETF,,沪深300ETF,99,1,,,;\";\n";
    const SuggestAnswer answer = ParseSuggestAnswer(text);
    EXPECT_EQ(answer.error, SuggestError::None);
    EXPECT_EQ(answer.entries, (std::vector<StockEntry>{{SZ, "000001", "平安银行"},
                                                       {SH, "601318", "中国平安"},
                                                       {SH, "510300", "沪深300ETF"}}));
    EXPECT_EQ(answer.skipped, 2u);
    EXPECT_EQ(ParseSuggestAnswer("var suggestdata=\"\";").entries.size(), 0u);
    EXPECT_EQ(ParseSuggestAnswer("var suggestdata=\"\";").error, SuggestError::None);
}

TEST(SuggestAnswer, TheSimulatorsStatementReadsBack) {
    const std::vector<StockEntry> entries = {{SH, "600900", "长江电力"},
                                             {SZ, "159915", "创业板ETF"}};
    const SuggestAnswer answer = ParseSuggestAnswer(SuggestStatement(entries));
    EXPECT_EQ(answer.error, SuggestError::None);
    EXPECT_EQ(answer.entries, entries);
}

TEST(SuggestAnswer, HostileAnswersAreRefusedOrTheirBadRecordsLeftOut) {
    struct Row {
        const char* what;
        std::string text;
        SuggestError error;
        std::size_t entries;
    };
    const std::string good = "x,11,000001,sz000001,平安银行,,";
    std::string many = "var suggestdata=\"";
    for (int i = 0; i < 300; ++i) many += good + ";";
    many += "\";";
    const std::vector<Row> rows = {
        {"too large", "var suggestdata=\"" + std::string(kMaxSuggestAnswerBytes, 'a') + "\";",
         SuggestError::TooLarge, 0},
        {"GBK bytes not decoded", "var suggestdata=\"x,11,000001,sz000001,\xC6\xBD\xB0\xB2\";",
         SuggestError::NotText, 0},
        {"an HTML error page", "<html><body>502 Bad Gateway</body></html>",
         SuggestError::NotTheForm, 0},
        {"JSON", "{\"result\":[]}", SuggestError::NotTheForm, 0},
        {"a quote instead", "var hq_str_sz000001=\"平安银行,10.0\";", SuggestError::None, 0},
        {"unterminated", "var suggestdata=\"x,11,000001,sz000001,平安银行",
         SuggestError::NotTheForm, 0},
        {"a quote inside", "var suggestdata=\"a\"b\";", SuggestError::NotTheForm, 0},
        {"two statements", "var a=\"\";var b=\"\";", SuggestError::NotTheForm, 0},
        {"empty", "", SuggestError::NotTheForm, 0},
        {"symbol not its code", "var suggestdata=\"x,11,000001,sz000002,平安银行\";",
         SuggestError::None, 0},
        {"too few fields", "var suggestdata=\"x,11,000001,sz000001\";", SuggestError::None, 0},
        {"replacement characters", "var suggestdata=\"x,11,000001,sz000001,\xEF\xBF\xBD\";",
         SuggestError::None, 0},
        {"a control character", "var suggestdata=\"x,11,000001,sz000001,平安\x07银行\";",
         SuggestError::None, 0},
        {"the same stock 300 times", many, SuggestError::None, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SuggestAnswer answer = ParseSuggestAnswer(row.text);
        EXPECT_EQ(answer.error, row.error);
        EXPECT_EQ(answer.entries.size(), row.entries);
    }
}

}  // namespace
}  // namespace duvanto
