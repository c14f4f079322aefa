#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tools/quote-sim/Market.h"

namespace duvanto::sim {
namespace {

TEST(Regime, NamesAndChangedParameters) {
    const MarketParams normal;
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
    for (const char* bad : {"", "calm", "busy:", "busy:size", "busy:size=0", "busy:size=-2",
                            "busy:size=abc", "busy:colour=3", "busy:limit=1e9"}) {
        EXPECT_FALSE(ParseRegime(bad)) << bad;
    }
}

// Shares traded and mean size of the orders shown, over half an hour from the open, summed
// over three seeds.
struct Flow {
    long long traded = 0;
    double meanShown = 0;
};

Flow RunHalfAnHour(const MarketParams& params) {
    Flow flow;
    long long shares = 0, orders = 0;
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
    return flow;
}

TEST(Regime, FlowAndSizesFollowTheParameters) {
    const Flow normal = RunHalfAnHour(*ParseRegime("normal"));
    const Flow busy = RunHalfAnHour(*ParseRegime("busy"));
    const Flow thin = RunHalfAnHour(*ParseRegime("thin"));
    const Flow large = RunHalfAnHour(*ParseRegime("normal:size=16"));
    EXPECT_GT(busy.traded, 2 * normal.traded);
    EXPECT_LT(thin.traded, normal.traded / 2);
    EXPECT_GT(large.meanShown, 2.5 * normal.meanShown);
}

}  // namespace
}  // namespace duvanto::sim
