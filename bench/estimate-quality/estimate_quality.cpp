// Runs seeded simulator sessions through the program's refresh logic, without a window, and
// compares three estimates of the orders queued at each shown level with the simulator's true
// queue: the trivial baseline of one order holding the whole level, the queue panel's estimate
// and the trade-aware estimate. For each: mean absolute error of the order count and of the
// front order's size (lots), and the share of polls whose count, and whose front size, is
// exact. One table per market regime, and a summary of the averages over levels 1-5.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/RuntimeError.h"
#include "core/TradeAwareEstimator.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "ui/logic/QuoteSession.h"

namespace {

using namespace duvanto;

using duvanto::testing::NullCells;

// The three estimates compared, in the order of the table's columns (base / spec / trade).
enum Estimator { kBaseline = 0, kSpecified = 1, kTradeAware = 2, kEstimators = 3 };

struct Tally {
    double levels = 0;                    // level-polls measured
    double trueCount = 0;                 // sum of true counts
    double countError[kEstimators] = {};  // sum of |estimated - true| orders
    double frontError[kEstimators] = {};  // sum of |estimated - true| front size, lots
    double countExact[kEstimators] = {};  // polls with the count exactly right
    double frontExact[kEstimators] = {};  // polls with the front size exactly right

    void add(const Tally& o) {
        levels += o.levels;
        trueCount += o.trueCount;
        for (int k = 0; k < kEstimators; ++k) {
            countError[k] += o.countError[k];
            frontError[k] += o.frontError[k];
            countExact[k] += o.countExact[k];
            frontExact[k] += o.frontExact[k];
        }
    }
};

struct Estimate {
    double count = 0;
    double frontShares = 0;
};

// What the queue panel would show for a level: the first slot tracking its price, compared as
// single-precision numbers like the panel does; no slot gives no orders.
Estimate SpecifiedAt(const SideQueues& side, float price) {
    const int j = TrackingSlot(side, price);
    if (j == 0)
        return {};
    const FIFOStack& sizes = *side.Queues[static_cast<std::size_t>(j)];
    Estimate e;
    e.count = sizes.Count();
    if (sizes.Count() > 0)
        e.frontShares = ValueToDouble(sizes.Pop1(1));
    return e;
}

Estimate TradeAwareAt(const TradeAwareEstimator& estimator, QueueSide side, int level) {
    const OrderRun* run = estimator.QueueAt(side, level);
    if (!run)
        return {};
    Estimate e;
    e.count = run->Count();
    e.frontShares = run->Count() > 0 ? static_cast<double>(run->At(0)) : 0.0;
    return e;
}

void Measure(Tally& t, const sim::ShownLevel& truth, const Estimate (&estimates)[kEstimators]) {
    const double trueCount = static_cast<double>(truth.orders.size());
    const double trueFront =
        truth.orders.empty() ? 0 : static_cast<double>(truth.orders.front().shares);
    t.levels += 1;
    t.trueCount += trueCount;
    for (int k = 0; k < kEstimators; ++k) {
        t.countError[k] += std::fabs(estimates[k].count - trueCount);
        t.frontError[k] += std::fabs(estimates[k].frontShares - trueFront) / 100.0;
        t.countExact[k] += estimates[k].count == trueCount ? 1 : 0;
        t.frontExact[k] += estimates[k].frontShares == trueFront ? 1 : 0;
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_estimate_quality [--seeds N] [--polls N] [--interval S]\n"
                 "                              [--symbols LIST] [--regimes LIST]\n"
                 "  --seeds N       sessions per stock and regime, seeds 1..N (default 20)\n"
                 "  --polls N       polls per session (default 2000)\n"
                 "  --interval S    simulated seconds between polls (default 1.5)\n"
                 "  --symbols LIST  stocks as the simulator takes them (default sz002066)\n"
                 "  --regimes LIST  market regimes (default normal,thin,busy); each a name or a\n"
                 "                  name with changed parameters, busy:size=8:rest=60 (keys\n"
                 "                  limit, marketable, rest, size, sigma)\n");
    return 2;
}

struct RegimeResult {
    std::string name;
    Tally tally[2][6];  // [bid, ask][level 1..5]
    long long refreshes = 0, errorExits = 0;
};

RegimeResult RunRegime(const std::string& regime, const sim::MarketParams& params,
                       const std::vector<sim::StockSpec>& stocks, int seeds, int polls,
                       double interval) {
    RegimeResult r;
    r.name = regime;
    NullCells cells;
    for (const sim::StockSpec& spec : stocks) {
        for (int seed = 1; seed <= seeds; ++seed) {
            sim::Market market(spec, static_cast<uint64_t>(seed),
                               std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 0, params);
            QuoteSession session;
            session.Load(cells);
            for (int poll = 0; poll < polls; ++poll) {
                market.advanceBy(interval);
                const sim::Snapshot s = market.snapshot();
                ++r.refreshes;
                try {
                    session.processResponse(sim::RecordStatement(s), cells);
                } catch (const RuntimeError&) {
                    // The refresh's one error exit: the next poll carries on, as in the program.
                    ++r.errorExits;
                }
                for (int side = 0; side < 2; ++side) {
                    const auto& shown = side == 0 ? s.bid : s.ask;
                    const SideQueues& queues = side == 0 ? session.bid : session.ask;
                    for (int level = 1; level <= 5; ++level) {
                        const sim::ShownLevel& truth = shown[static_cast<std::size_t>(level - 1)];
                        if (truth.price == 0)
                            continue;  // no such level in the book
                        const float price = ToSingle(testing::FormatMilli(truth.price * 10LL));
                        const Estimate estimates[kEstimators] = {
                            {1.0, static_cast<double>(truth.volume)},
                            SpecifiedAt(queues, price),
                            TradeAwareAt(session.tradeAware(), static_cast<QueueSide>(side), level),
                        };
                        Measure(r.tally[side][level], truth, estimates);
                    }
                }
            }
            session.Unload();
        }
    }
    return r;
}

void PrintRegime(const RegimeResult& r) {
    std::printf("\n### %s: %lld refreshes, %lld through the error exit\n\n", r.name.c_str(),
                r.refreshes, r.errorExits);
    std::printf(
        "| side | level | true orders | count MAE base / spec / trade | front lots MAE base / "
        "spec / trade | count exact base / spec / trade | front exact base / spec / trade |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int side = 0; side < 2; ++side) {
        for (int level = 1; level <= 5; ++level) {
            const Tally& t = r.tally[side][level];
            if (t.levels == 0)
                continue;
            const double n = t.levels;
            std::printf(
                "| %s | %d | %.1f | %.2f / %.2f / %.2f | %.1f / %.1f / %.1f | %.1f / %.1f / "
                "%.1f %% | %.1f / %.1f / %.1f %% |\n",
                side == 0 ? "bid" : "ask", level, t.trueCount / n, t.countError[0] / n,
                t.countError[1] / n, t.countError[2] / n, t.frontError[0] / n, t.frontError[1] / n,
                t.frontError[2] / n, 100 * t.countExact[0] / n, 100 * t.countExact[1] / n,
                100 * t.countExact[2] / n, 100 * t.frontExact[0] / n, 100 * t.frontExact[1] / n,
                100 * t.frontExact[2] / n);
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    int seeds = 20;
    int polls = 2000;
    double interval = 1.5;
    std::string symbols = "sz002066";
    std::string regimes = "normal,thin,busy";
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
        } else if (arg == "--regimes") {
            regimes = value;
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
    std::vector<std::pair<std::string, sim::MarketParams>> chosen;
    for (const std::string& name : Split(regimes, ',')) {
        const auto params = sim::ParseRegime(name);
        if (!params)
            return Usage();
        chosen.emplace_back(name, *params);
    }

    std::printf("Order queue estimates against the true queues: %s, %d seeds x %d polls of %g s\n",
                symbols.c_str(), seeds, polls, interval);
    std::vector<RegimeResult> results;
    for (const auto& [name, params] : chosen) {
        results.push_back(RunRegime(name, params, stocks, seeds, polls, interval));
        PrintRegime(results.back());
    }

    // Averages over levels 1-5 of each side (each level weighs the same), and the ratios of the
    // trade-aware estimate to the queue panel's ("spec").
    std::printf("\n### Summary: mean over levels 1-5 of each side\n\n");
    std::printf(
        "| regime | side | count MAE spec | count MAE trade | ratio | front lots MAE spec | "
        "front lots MAE trade | ratio | count exact spec / trade | front exact spec / trade |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const RegimeResult& r : results) {
        for (int side = 0; side < 2; ++side) {
            double count[kEstimators] = {}, front[kEstimators] = {};
            double cExact[kEstimators] = {}, fExact[kEstimators] = {};
            int levels = 0;
            for (int level = 1; level <= 5; ++level) {
                const Tally& t = r.tally[side][level];
                if (t.levels == 0)
                    continue;
                ++levels;
                for (int k = 0; k < kEstimators; ++k) {
                    count[k] += t.countError[k] / t.levels;
                    front[k] += t.frontError[k] / t.levels;
                    cExact[k] += t.countExact[k] / t.levels;
                    fExact[k] += t.frontExact[k] / t.levels;
                }
            }
            if (levels == 0)
                continue;
            std::printf(
                "| %s | %s | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %.1f / %.1f %% | %.1f / "
                "%.1f %% |\n",
                r.name.c_str(), side == 0 ? "bid" : "ask", count[1] / levels, count[2] / levels,
                count[2] / count[1], front[1] / levels, front[2] / levels, front[2] / front[1],
                100 * cExact[1] / levels, 100 * cExact[2] / levels, 100 * fExact[1] / levels,
                100 * fExact[2] / levels);
        }
    }
    return 0;
}
