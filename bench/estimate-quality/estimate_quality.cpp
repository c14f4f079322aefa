// Runs seeded simulator sessions through the program's refresh logic, without a window, and
// compares the order queue estimate at each shown level with the simulator's true queue: mean
// absolute error of the order count and of the front order's size, and the share of polls whose
// count is exact, beside the trivial baseline of one order holding the whole level.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "ui/logic/QuoteSession.h"

namespace {

using namespace duvanto;

using duvanto::testing::NullCells;

struct Tally {
    double levels = 0;          // level-polls measured
    double trueCount = 0;       // sum of true counts
    double noSlot = 0;          // levels that no slot tracked
    double overCapacity = 0;    // levels holding more orders than a size queue can (20)
    double countError[2] = {};  // [estimator, baseline] sum of |estimated - true| orders
    double frontError[2] = {};  // sum of |estimated - true| front size, lots
    double exact[2] = {};       // polls with the count exactly right
};

struct Estimate {
    double count = 0;
    double frontLots = 0;
};

// What the queue panel would show for a level: the first slot tracking its price, compared as
// single-precision numbers like the panel does; no slot gives no orders.
Estimate EstimateAt(const SideQueues& side, float price, bool& found) {
    for (int j = 1; j <= 5; ++j) {
        if (side.SlotPrice[j] == price) {
            found = true;
            const FIFOStack& sizes = *side.Queues[j];
            Estimate e;
            e.count = sizes.Count();
            if (sizes.Count() > 0)
                e.frontLots = ValueToDouble(sizes.Pop1(1)) / 100.0;
            return e;
        }
    }
    found = false;
    return {};
}

void Measure(Tally& t, const sim::ShownLevel& truth, const SideQueues& side) {
    if (truth.price == 0)
        return;  // no such level in the book
    const float price = ToSingle(testing::FormatMilli(truth.price * 10LL));
    bool found = false;
    const Estimate ours = EstimateAt(side, price, found);
    const Estimate baseline{1.0, truth.volume / 100.0};
    const double trueCount = static_cast<double>(truth.orders.size());
    const double trueFront = truth.orders.empty() ? 0 : truth.orders.front().shares / 100.0;
    t.levels += 1;
    t.trueCount += trueCount;
    t.noSlot += found ? 0 : 1;
    t.overCapacity += trueCount > 20 ? 1 : 0;
    const Estimate* both[2] = {&ours, &baseline};
    for (int k = 0; k < 2; ++k) {
        t.countError[k] += std::fabs(both[k]->count - trueCount);
        t.frontError[k] += std::fabs(both[k]->frontLots - trueFront);
        t.exact[k] += both[k]->count == trueCount ? 1 : 0;
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_estimate_quality [--seeds N] [--polls N] [--symbols LIST]\n"
                 "  --seeds N       sessions per stock, seeds 1..N (default 20)\n"
                 "  --polls N       polls per session (default 2000)\n"
                 "  --interval S    simulated seconds between polls (default 1.5)\n"
                 "  --symbols LIST  stocks as the simulator takes them (default sz002066)\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int seeds = 20;
    int polls = 2000;
    double interval = 1.5;
    std::string symbols = "sz002066";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--seeds") {
            seeds = std::atoi(value.c_str());
        } else if (arg == "--polls") {
            polls = std::atoi(value.c_str());
        } else if (arg == "--interval") {
            interval = std::atof(value.c_str());
        } else if (arg == "--symbols") {
            symbols = value;
        } else {
            return Usage();
        }
    }
    // Bounded: at most 1,000 sessions of 100,000 polls.
    if (seeds < 1 || seeds > 1000 || polls < 1 || polls > 100000 || !(interval > 0) ||
        interval > 3600) {
        return Usage();
    }
    std::vector<sim::StockSpec> stocks;
    for (const std::string& item : Split(symbols, ',')) {
        const auto spec = sim::ParseStockSpec(item);
        if (!spec)
            return Usage();
        stocks.push_back(*spec);
    }

    Tally tally[2][6];  // [bid, ask][level 1..5]
    long long refreshes = 0, errorExits = 0;
    NullCells cells;
    for (const sim::StockSpec& spec : stocks) {
        for (int seed = 1; seed <= seeds; ++seed) {
            sim::Market market(spec, static_cast<uint64_t>(seed),
                               std::chrono::sys_days{std::chrono::year{2024} / 3 / 15});
            QuoteSession session;
            session.Load(cells);
            for (int poll = 0; poll < polls; ++poll) {
                market.advanceBy(interval);
                const sim::Snapshot s = market.snapshot();
                ++refreshes;
                try {
                    session.ProcessResponse(sim::RecordStatement(s), cells);
                } catch (const RuntimeError&) {
                    // The refresh's one error exit: the state stays as the steps left it and
                    // the next poll carries on, as in the program.
                    ++errorExits;
                }
                for (int level = 1; level <= 5; ++level) {
                    Measure(tally[0][level], s.bid[level - 1], session.bid);
                    Measure(tally[1][level], s.ask[level - 1], session.ask);
                }
            }
            session.Unload();
        }
    }

    std::printf("Order queue estimate against the true queues: %s, %d seeds x %d polls of %g s\n",
                symbols.c_str(), seeds, polls, interval);
    std::printf("%lld refreshes, %lld ended through the error exit (%.2f %%)\n\n", refreshes,
                errorExits, 100.0 * errorExits / refreshes);
    std::printf(
        "| side | level | true orders | over 20 | no slot | count MAE est | count MAE base | "
        "front lots MAE est | front lots MAE base | count exact est | count exact base |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int side = 0; side < 2; ++side) {
        for (int level = 1; level <= 5; ++level) {
            const Tally& t = tally[side][level];
            if (t.levels == 0)
                continue;
            std::printf(
                "| %s | %d | %.1f | %.1f %% | %.1f %% | %.2f | %.2f | %.1f | %.1f | %.1f %% | "
                "%.1f %% |\n",
                side == 0 ? "bid" : "ask", level, t.trueCount / t.levels,
                100.0 * t.overCapacity / t.levels, 100.0 * t.noSlot / t.levels,
                t.countError[0] / t.levels, t.countError[1] / t.levels, t.frontError[0] / t.levels,
                t.frontError[1] / t.levels, 100.0 * t.exact[0] / t.levels,
                100.0 * t.exact[1] / t.levels);
        }
    }
    return 0;
}
