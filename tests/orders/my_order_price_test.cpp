// The price check of 我的委托: within the day's limits of the stock's board, to its tick.

#include <gtest/gtest.h>

#include <QString>

#include "core/QuoteSnapshot.h"
#include "orders/MyOrderDialog.h"

namespace duvanto::orders {
namespace {

// My orders take a price within the day's limits of the stock's board, to its tick.
TEST(MyOrderPrice, WithinTheDaysLimitsToTheTick) {
    struct Case {
        const char* symbol;
        const char* name;
        int64_t prevClose;  // thousandths
        long long price;    // thousandths
        bool refused;
    };
    const Case cases[] = {
        {"sz300750", "宁德时代", 180500, 216600, false},  // ChiNext's limit up, ±20 %
        {"sz300750", "宁德时代", 180500, 216610, true},
        {"sz300750", "宁德时代", 180500, 144400, false},
        {"sz300750", "宁德时代", 180500, 144390, true},
        {"sz300750", "宁德时代", 180500, 198560, false},  // past the ±10 % of old, allowed
        {"sz002066", "瑞泰科技", 10050, 11060, false},
        {"sz002066", "瑞泰科技", 10050, 11070, true},
        {"sz002066", "瑞泰科技", 10050, 10005, true},     // a share's price off the cent
        {"sz000004", "*ST国华", 10000, 10510, true},      // ±5 %
        {"sh510300", "沪深300ETF", 3369, 3706, false},    // a fund: to 0.001
        {"sh510300", "沪深300ETF", 3369, 3707, true},
        {"sz301999", "N新股", 30000, 90000, false},       // no limit on its first days
    };
    for (const Case& c : cases) {
        QuoteSnapshot quote;
        quote.symbol = c.symbol;
        quote.name = c.name;
        quote.prevClose = c.prevClose;
        EXPECT_EQ(!MyOrderDialog::PriceRefusal(quote, c.price).isEmpty(), c.refused)
            << c.symbol << " " << c.price;
    }
    QuoteSnapshot catl;
    catl.symbol = "sz300750";
    catl.name = "宁德时代";
    catl.prevClose = 180500;
    EXPECT_EQ(MyOrderDialog::PriceRefusal(catl, 216610),
              QStringLiteral("价格 216.61 超出今日涨跌停范围（跌停 144.40，涨停 216.60）"));
}

}  // namespace
}  // namespace duvanto::orders
