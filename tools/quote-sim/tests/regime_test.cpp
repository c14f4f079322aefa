#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tools/quote-sim/Market.h"

namespace duvanto::sim {
namespace {

TEST(Regime, NamesAndChangedParameters) {
    const MarketParams normal = *ParseRegime("normal");
    const auto busy = ParseRegime("busy");
    ASSERT_TRUE(busy);
    EXPECT_DOUBLE_EQ(busy->limitRate, 2.5 * normal.limitRate);
    EXPECT_DOUBLE_EQ(busy->marketableRate, 2.5 * normal.marketableRate);
    EXPECT_DOUBLE_EQ(busy->cancelPerOrder, normal.cancelPerOrder);
    const auto changed = ParseRegime("thin:size=8:rest=60:sigma=0.5");
    ASSERT_TRUE(changed);
    EXPECT_DOUBLE_EQ(changed->limitRate, RegimeParams("thin")->limitRate);
    EXPECT_DOUBLE_EQ(changed->sizeMedianLots, 8);
    EXPECT_DOUBLE_EQ(changed->cancelPerOrder, 1.0 / 60);
    EXPECT_DOUBLE_EQ(changed->sizeSigma, 0.5);
    EXPECT_FALSE(ParseRegime("classic-normal")->realistic);
    EXPECT_TRUE(ParseRegime("normal")->realistic);
    // Shares from 0 to 1, whole ticks.
    const auto shares = ParseRegime("normal:round=0:fleeting=1:step=4:from=5");
    ASSERT_TRUE(shares);
    EXPECT_DOUBLE_EQ(shares->roundShare, 0);
    EXPECT_DOUBLE_EQ(shares->quickCancelShare, 1);
    EXPECT_EQ(shares->priceStep, 4);
    EXPECT_DOUBLE_EQ(shares->sizeFromLots, 5);
    // Every member of the family is a realistic market by its name.
    for (const auto& [name, text] : MarketFamily()) {
        const auto byName = RegimeParams(name);
        ASSERT_TRUE(byName) << name;
        EXPECT_TRUE(byName->realistic) << name;
        EXPECT_TRUE(ParseRegime(text)) << text;
    }
    for (const char* bad :
         {"", "calm", "classic-", "classic-calm", "classic-sparse", "busy:", "busy:size",
          "busy:size=0", "busy:size=-2", "busy:size=abc", "busy:colour=3", "busy:limit=1e9",
          "busy:round=1.5", "busy:fleeting=-0.1", "busy:step=2.5", "busy:step=0"}) {
        EXPECT_FALSE(ParseRegime(bad)) << bad;
    }
}

// Shares traded and mean size of the orders shown, over half an hour from the open, summed
// over three seeds.
struct Flow {
    long long traded = 0;
    double meanShown = 0;
    double ordersPerLevel = 0;
};

Flow RunHalfAnHour(const MarketParams& params) {
    Flow flow;
    long long shares = 0, orders = 0, levels = 0;
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        Market market(*ParseStockSpec("sz002066"), seed,
                      std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 0, params);
        const long long start = market.snapshot().volume;
        for (int k = 0; k < 1200; ++k) {
            market.advanceBy(1.5);
            if (k % 100 != 99)
                continue;
            const Snapshot s = market.snapshot();
            for (const auto* side : {&s.bid, &s.ask}) {
                for (const ShownLevel& level : *side) {
                    levels += level.orders.empty() ? 0 : 1;
                    for (const Order& o : level.orders) {
                        shares += o.shares;
                        ++orders;
                    }
                }
            }
        }
        flow.traded += market.snapshot().volume - start;
    }
    flow.meanShown = static_cast<double>(shares) / static_cast<double>(orders);
    flow.ordersPerLevel = static_cast<double>(orders) / static_cast<double>(levels);
    return flow;
}

TEST(Regime, FlowAndSizesFollowTheParameters) {
    for (const std::string market : {"", "classic-"}) {
        const Flow normal = RunHalfAnHour(*ParseRegime(market + "normal"));
        const Flow busy = RunHalfAnHour(*ParseRegime(market + "busy"));
        const Flow thin = RunHalfAnHour(*ParseRegime(market + "thin"));
        EXPECT_GT(busy.traded, 2 * normal.traded) << market;
        EXPECT_LT(thin.traded, normal.traded / 2) << market;
    }
    const Flow classic = RunHalfAnHour(*ParseRegime("classic-normal"));
    EXPECT_GT(RunHalfAnHour(*ParseRegime("classic-normal:size=16")).meanShown,
              2.5 * classic.meanShown);
    // A heavier tail, larger orders.
    const Flow realistic = RunHalfAnHour(*ParseRegime("normal"));
    EXPECT_GT(RunHalfAnHour(*ParseRegime("normal:tail=0.8")).meanShown, 2 * realistic.meanShown);
    // A sparse book: fewer, larger orders a level.
    const Flow sparse = RunHalfAnHour(*RegimeParams("sparse"));
    EXPECT_LT(sparse.ordersPerLevel, 5);
    EXPECT_GT(realistic.ordersPerLevel, 3 * sparse.ordersPerLevel);
    EXPECT_GT(sparse.meanShown, 2 * realistic.meanShown);
}

}  // namespace
}  // namespace duvanto::sim
