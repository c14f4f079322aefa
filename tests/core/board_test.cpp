#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/Convert.h"

namespace duvanto {
namespace {

constexpr auto SH = StockMarket::Shanghai;
constexpr auto SZ = StockMarket::Shenzhen;
constexpr auto BJ = StockMarket::Beijing;

struct LimitRow {
    StockMarket market;
    const char* code;
    const char* name;
    const char* close;  // as the record's field 2 carries it
    const char* up;     // "" where the day has no limit
    const char* down;
};

TEST(PriceLimits, ByBoardNameAndCloseRoundedHalfUpToTheTick) {
    const std::vector<LimitRow> rows = {
        // Main boards, ±10 %: 9.99 x 1.1 = 10.989 -> 10.99, x 0.9 = 8.991 -> 8.99.
        {SH, "600000", "浦发银行", "9.990", "10.99", "8.99"},
        {SZ, "000001", "平安银行", "10.000", "11.00", "9.00"},
        {SZ, "002066", "瑞泰科技", "10.050", "11.06", "9.05"},  // 11.055 and 9.045: halves up
        {SZ, "003816", "中国广核", "3.150", "3.47", "2.84"},    // 3.465 and 2.835
        {SH, "605499", "东鹏饮料", "1.050", "1.16", "0.95"},    // 1.155 and 0.945
        // Risk warning on the main boards, ±5 %.
        {SH, "600077", "ST宋都", "1.230", "1.29", "1.17"},   // 1.2915 and 1.1685
        {SZ, "000005", "*ST星源", "2.010", "2.11", "1.91"},  // 2.1105 and 1.9095
        {SZ, "000004", "S*ST国华", "10.000", "10.50", "9.50"},
        // ChiNext and STAR, ±20 %, risk warning or not.
        {SZ, "300750", "宁德时代", "180.500", "216.60", "144.40"},
        {SZ, "301236", "软通动力", "45.670", "54.80", "36.54"},   // 54.804 and 36.536
        {SZ, "300002", "ST神州", "4.130", "4.96", "3.30"},        // 4.956 and 3.304
        {SH, "688981", "中芯国际", "88.880", "106.66", "71.10"},  // 106.656 and 71.104
        {SH, "689009", "九号公司", "50.020", "60.02", "40.02"},   // 60.024 and 40.016
        // Beijing, ±30 %.
        {BJ, "430047", "诺思兰德", "12.340", "16.04", "8.64"},   // 16.042 and 8.638
        {BJ, "830799", "艾融软件", "25.050", "32.57", "17.54"},  // 32.565 and 17.535
        {BJ, "920002", "万达轴承", "40.000", "52.00", "28.00"},
        // Funds and ETFs, ±10 % at 0.001: 3.369 x 1.1 = 3.7059 -> 3.706; 1.005 x 0.9 = 0.9045.
        {SH, "510300", "沪深300ETF", "3.369", "3.706", "3.032"},
        {SZ, "159919", "300ETF", "1.005", "1.106", "0.905"},
        {SH, "563300", "中证2000", "0.995", "1.095", "0.896"},  // 1.0945 and 0.8955
        {SH, "501018", "南方原油", "1.234", "1.357", "1.111"},  // 1.3574 and 1.1106
        {SZ, "161725", "白酒基金", "0.815", "0.897", "0.734"},  // 0.8965 and 0.7335
        // Funds of 20 % stocks: the STAR range, and by name elsewhere.
        {SH, "588000", "科创50ETF", "1.005", "1.206", "0.804"},
        {SZ, "159915", "创业板ETF", "2.115", "2.538", "1.692"},
        // No limit: indexes, a new listing, an unknown board, no close.
        {SH, "000001", "上证指数", "3000.000", "", ""},
        {SZ, "399001", "深证成指", "10000.000", "", ""},
        {BJ, "899050", "北证50", "1000.000", "", ""},
        {SZ, "301999", "N新股", "30.000", "", ""},
        {SH, "688999", "C新股", "30.000", "", ""},
        {SH, "900901", "云赛B股", "0.500", "", ""},
        {SZ, "123001", "蓝标转债", "120.000", "", ""},
        {SZ, "000001", "平安银行", "0.000", "", ""},
    };
    for (const LimitRow& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " " + row.name + " " + row.close);
        const auto limits = LimitsFor(row.market, row.code, row.name, *ReadThousandths(row.close));
        if (*row.up == '\0') {
            EXPECT_FALSE(limits.has_value());
            continue;
        }
        ASSERT_TRUE(limits.has_value());
        EXPECT_EQ(FormatThousandths(limits->up, limits->decimals), row.up);
        EXPECT_EQ(FormatThousandths(limits->down, limits->decimals), row.down);
    }
}

// The main boards keep the figures the summary showed before: the close times 1.1 and 0.9 in
// double precision, "0.00". Every close from 0.01 to 3000.00 gives the same text both ways.
TEST(PriceLimits, MainBoardEqualsTheCloseTimesOnePointOneFormattedForEveryCent) {
    long compared = 0;
    std::vector<std::string> differing;
    for (long cents = 1; cents <= 300000; ++cents) {
        char close[32];
        std::snprintf(close, sizeof close, "%ld.%02ld0", cents / 100, cents % 100);
        const double v = ToDouble(close);
        const auto limits = LimitsFor(SH, "600000", "浦发银行", *ReadThousandths(close));
        ASSERT_TRUE(limits.has_value()) << close;
        const std::string up = FormatThousandths(limits->up, 2);
        const std::string down = FormatThousandths(limits->down, 2);
        if (up != Format00(CheckedMul(v, 1.1)) || down != Format00(CheckedMul(v, 0.9))) {
            differing.push_back(close);
        }
        ++compared;
    }
    EXPECT_EQ(compared, 300000);
    EXPECT_TRUE(differing.empty()) << differing.size() << " closes differ, first " << differing[0];
}

TEST(PriceLimits, FundsShowThreeDecimalsSharesTwo) {
    EXPECT_EQ(PriceDecimals(SH, "510300"), 3);
    EXPECT_EQ(PriceDecimals(SZ, "159915"), 3);
    EXPECT_EQ(PriceDecimals(SH, "588000"), 3);
    EXPECT_EQ(PriceDecimals(SZ, "161725"), 3);
    EXPECT_EQ(PriceDecimals(SZ, "300750"), 2);
    EXPECT_EQ(PriceDecimals(SH, "000001"), 2);
    EXPECT_EQ(FormatThousandths(3706, 3), "3.706");
    EXPECT_EQ(FormatThousandths(3706, 2), "3.71");
    EXPECT_EQ(FormatThousandths(5, 2), "0.01");
    EXPECT_EQ(FormatThousandths(4, 2), "0.00");
    EXPECT_EQ(FormatThousandths(-1234, 3), "-1.234");
}

TEST(MarketFromCode, UnambiguousPrefixesAndTheAmbiguousIndex) {
    struct Row {
        const char* code;
        std::optional<StockMarket> market;
    };
    const std::vector<Row> rows = {
        {"600000", SH},
        {"601398", SH},
        {"603288", SH},
        {"605499", SH},
        {"688981", SH},
        {"689009", SH},
        {"510300", SH},
        {"588000", SH},
        {"563300", SH},
        {"501018", SH},
        {"113050", SH},
        {"900901", SH},
        {"001979", SZ},
        {"002066", SZ},
        {"003816", SZ},
        {"300750", SZ},
        {"301236", SZ},
        {"399001", SZ},
        {"159915", SZ},
        {"161725", SZ},
        {"123001", SZ},
        {"200002", SZ},
        {"430047", BJ},
        {"830799", BJ},
        {"873223", BJ},
        {"920002", BJ},
        {"899050", BJ},
        // 000xxx: 000001 is 上证指数 in Shanghai and 平安银行 in Shenzhen.
        {"000001", std::nullopt},
        {"000300", std::nullopt},
        {"000858", std::nullopt},
        // Not a code, or a prefix no market is told by.
        {"", std::nullopt},
        {"60000", std::nullopt},
        {"6000000", std::nullopt},
        {"60000a", std::nullopt},
        {" 600000", std::nullopt},
        {"131810", std::nullopt},
        {"019547", std::nullopt},
        {"999999", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(MarketFromCode(row.code), row.market);
    }
}

TEST(MarketFromCode, ABoardIsReadInTheMarketOfTheCode) {
    EXPECT_EQ(BoardOf(SZ, "000001"), Board::MainBoard);
    EXPECT_EQ(BoardOf(SH, "000001"), Board::Index);
    EXPECT_EQ(BoardOf(SH, "300750"), Board::Unknown);
    EXPECT_EQ(BoardOf(SZ, "600000"), Board::Unknown);
}

}  // namespace
}  // namespace duvanto
