#include <gtest/gtest.h>

#include <string>

#include "core/QuotePlausibility.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {
namespace {

QuoteSnapshot Quote(int64_t prevClose, int64_t last) {
    QuoteSnapshot q;
    q.prevClose = prevClose;
    q.last = q.open = q.high = q.low = last;
    for (int i = 0; i < QuoteSnapshot::kLevels && last > 0; ++i) {
        q.bid[static_cast<std::size_t>(i)].price = last - 10 * (i + 1);
        q.ask[static_cast<std::size_t>(i)].price = last + 10 * (i + 1);
    }
    return q;
}

TEST(ImplausibleQuote, SetsAsideOnlyWhatNoQuoteCanHold) {
    const struct {
        const char* what;
        QuoteSnapshot quote;
        const char* field;  // nullptr: a quote that can be real
        const char* text;
    } cases[] = {
        {"a limit-up day", Quote(10'050, 11'060), nullptr, nullptr},
        {"a new listing at four times its price", Quote(10'000, 40'000), nullptr, nullptr},
        {"no trade yet", Quote(10'050, 0), nullptr, nullptr},
        {"a price of 99999999999.999", Quote(10'050, 99'999'999'999'999), "最新价", "超出昨收 10.050 的十倍"},
        {"99999 beside a previous close of 0.001", Quote(1, 99'999'000), "最新价", "超出昨收 0.001"},
        {"a price beside a previous close of 0", Quote(0, 10'050), "最新价", "昨收为 0.000"},
        {"a price under a tenth", Quote(10'050, 1'000), "最新价", "十分之一"},
    };
    for (const auto& c : cases) {
        const auto doubt = ImplausibleQuote(c.quote);
        if (!c.field) {
            EXPECT_FALSE(doubt) << c.what << ": " << QuoteDoubtText(*doubt);
            continue;
        }
        ASSERT_TRUE(doubt) << c.what;
        EXPECT_EQ(doubt->field, c.field) << c.what;
        EXPECT_NE(QuoteDoubtText(*doubt).find(c.text), std::string::npos)
            << c.what << ": " << QuoteDoubtText(*doubt);
    }
    // One level alone is enough: the queue view would draw it.
    QuoteSnapshot level = Quote(10'050, 10'060);
    level.ask[4].price = 999'999'000;
    ASSERT_TRUE(ImplausibleQuote(level));
    EXPECT_EQ(ImplausibleQuote(level)->field, "卖五价");
}

}  // namespace
}  // namespace duvanto
