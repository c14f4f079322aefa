/*
 * Checks the two steps from a typed stock code to a request: ComposeStockSymbol trims spaces and
 * puts sh or sz in front, and ComposeQuoteRequest appends the symbol, percent-encoded, to the base
 * address. The symbol itself keeps its raw characters, since encoding belongs to the second step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QuoteRequest.h"

namespace duvanto {
namespace {

TEST(QuoteRequest, SymbolAndAddress) {
    // Spaces at the ends are trimmed, but a tab or an inner space stays and becomes %09 or %20.
    // Encoding works on UTF-8 bytes, so a Chinese character gives three escapes, and a line break
    // becomes %0D%0A and remains part of the address.
    struct Case {
        bool shanghai;
        std::string code;
        std::string symbol;
        std::string url;
    } cases[] = {
        {false, "002066", "sz002066", "http://q/list=sz002066"},
        {true, "  600000  ", "sh600000", "http://q/list=sh600000"},
        {true, "", "sh", "http://q/list=sh"},
        {false, "00 2066", "sz00 2066", "http://q/list=sz00%202066"},
        {false, "1/../x?y=1#z", "sz1/../x?y=1#z", "http://q/list=sz1%2F..%2Fx%3Fy%3D1%23z"},
        {false, "1\r\nHost: evil", "sz1\r\nHost: evil", "http://q/list=sz1%0D%0AHost%3A%20evil"},
        {false, "平安", "sz平安", "http://q/list=sz%E5%B9%B3%E5%AE%89"},
        {false, "\t1", "sz\t1", "http://q/list=sz%091"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string symbol = ComposeStockSymbol(c.shanghai, c.code);
        EXPECT_EQ(symbol, c.symbol);
        EXPECT_EQ(ComposeQuoteRequest("http://q/list=", symbol).url, c.url);
    }
}

TEST(QuoteRequest, MethodHeadersAndBody) {
    const QuoteRequest r = ComposeQuoteRequest(kQuoteServiceBase, "sz002066");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://hq.sinajs.cn/list=sz002066");
    EXPECT_TRUE(r.body.empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"accept-language", "zh-cn"},
        {"accept", "text/html"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Referer", "https://finance.sina.com.cn/"},
    };
    // Compares the pairs as a list, so the order and the letter case of the names count too.
    EXPECT_EQ(r.headers, expected);
}

}  // namespace
}  // namespace duvanto
