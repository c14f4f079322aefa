// Runs seeded simulator sessions through the program's refresh logic, without a window, and
// compares four estimates of the orders queued at each shown level with the simulator's true
// queue: the trivial baseline of one order holding the whole level, the queue panel's estimate,
// the trade-aware estimate as it was before it learnt to hold on other markets (a frozen copy,
// "old") and the trade-aware estimate ("new"). For each: mean absolute error of the order count
// and of the front order's size (lots), and the share of polls whose count, and whose front size,
// is exact.
//
// Every regime runs on two disjoint sets of seeds: the first is the one to look at while
// working on an estimate, the second the one to report. Sessions start at a time of the day
// drawn from their seed (by default anywhere from 10:00 on, so the first quote shows deep queues
// never seen). The error in shares is dominated by a few large orders, so beside the means over
// all polls the summary gives the median over the seeds of each seed's error.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/estimate-quality/PreviousEstimator.h"
#include "core/Convert.h"
#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "core/TradeAwareEstimator.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/Rng.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "panels/QuoteSession.h"

namespace {

using namespace duvanto;

using duvanto::testing::NullCells;

// The estimates compared, in the order of the table's columns (base / spec / old / new).
enum Estimator { kBaseline = 0, kSpecified = 1, kOld = 2, kNew = 3, kEstimators = 4 };

struct Tally {
    double levels = 0;                    // level-polls measured
    double trueCount = 0;                 // sum of true counts
    double countError[kEstimators] = {};  // sum of |estimated - true| orders
    double frontError[kEstimators] = {};  // sum of |estimated - true| front size, lots
    double countExact[kEstimators] = {};  // polls with the count exactly right
    double frontExact[kEstimators] = {};  // polls with the front size exactly right
    double countBias[kEstimators] = {};   // sum of estimated - true orders

    void add(const Tally& o) {
        levels += o.levels;
        trueCount += o.trueCount;
        for (int k = 0; k < kEstimators; ++k) {
            countError[k] += o.countError[k];
            frontError[k] += o.frontError[k];
            countExact[k] += o.countExact[k];
            frontExact[k] += o.frontExact[k];
            countBias[k] += o.countBias[k];
        }
    }
};

using LevelTallies = Tally[2][6];  // [bid, ask][level 1..5]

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

Estimate NewAt(const TradeAwareEstimator& estimator, QueueSide side, int level) {
    const OrderRun* run = estimator.queueAt(side, level);
    if (!run)
        return {};
    return {static_cast<double>(run->count()),
            run->count() > 0 ? static_cast<double>(run->at(0)) : 0.0};
}

Estimate OldAt(const previous::TradeAwareEstimator& estimator, int side, int level) {
    const previous::OrderRun* run =
        estimator.QueueAt(static_cast<previous::QueueSide>(side), level);
    if (!run)
        return {};
    return {static_cast<double>(run->Count()),
            run->Count() > 0 ? static_cast<double>(run->At(0)) : 0.0};
}

void Measure(Tally& t, const sim::ShownLevel& truth, const Estimate (&estimates)[kEstimators]) {
    const double trueCount = static_cast<double>(truth.orders.size());
    const double trueFront =
        truth.orders.empty() ? 0 : static_cast<double>(truth.orders.front().shares);
    t.levels += 1;
    t.trueCount += trueCount;
    for (int k = 0; k < kEstimators; ++k) {
        t.countError[k] += std::fabs(estimates[k].count - trueCount);
        t.countBias[k] += estimates[k].count - trueCount;
        t.frontError[k] += std::fabs(estimates[k].frontShares - trueFront) / 100.0;
        t.countExact[k] += estimates[k].count == trueCount ? 1 : 0;
        t.frontExact[k] += estimates[k].frontShares == trueFront ? 1 : 0;
    }
}

// Mean over the shown levels of both sides (each level weighs the same) of one measure.
struct LevelMeans {
    double count[kEstimators] = {};
    double front[kEstimators] = {};
    double countExact[kEstimators] = {};
    double frontExact[kEstimators] = {};
};

LevelMeans MeansOf(const LevelTallies& tallies) {
    LevelMeans m;
    int levels = 0;
    for (int side = 0; side < 2; ++side) {
        for (int level = 1; level <= 5; ++level) {
            const Tally& t = tallies[side][level];
            if (t.levels == 0)
                continue;
            ++levels;
            for (int k = 0; k < kEstimators; ++k) {
                m.count[k] += t.countError[k] / t.levels;
                m.front[k] += t.frontError[k] / t.levels;
                m.countExact[k] += t.countExact[k] / t.levels;
                m.frontExact[k] += t.frontExact[k] / t.levels;
            }
        }
    }
    for (int k = 0; k < kEstimators && levels > 0; ++k) {
        m.count[k] /= levels;
        m.front[k] /= levels;
        m.countExact[k] /= levels;
        m.frontExact[k] /= levels;
    }
    return m;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_estimate_quality [--seeds N] [--sets LIST] [--polls N]\n"
                 "                              [--interval S] [--start open|mid]\n"
                 "                              [--symbols LIST] [--regimes LIST]\n"
                 "  --seeds N       sessions per stock, regime and seed set (default 20)\n"
                 "  --sets LIST     first seed of each set (default 1,1001: seeds 1..N, the set\n"
                 "                  to work on, and 1001..1000+N, the set to report)\n"
                 "  --polls N       polls per session (default 2000)\n"
                 "  --interval S    simulated seconds between polls (default 1.5)\n"
                 "  --start open    every session starts at 09:30; mid (default) at a time drawn\n"
                 "                  from its seed, from 10:00 to as late as its polls allow\n"
                 "  --symbols LIST  stocks as the simulator takes them (default sz002066)\n"
                 "  --regimes LIST  market regimes (default normal,thin,busy); each a name or a\n"
                 "                  name with changed parameters, busy:size=8:rest=60 (keys\n"
                 "                  limit, marketable, rest, size, sigma, tail, publish);\n"
                 "                  classic-normal, classic-thin, classic-busy: the first\n"
                 "                  simulator's market\n");
    return 2;
}

struct Run {
    std::string regime;
    uint64_t firstSeed = 0;
    LevelTallies tally{};
    std::vector<LevelMeans> perSeed;
    long long refreshes = 0, errorExits = 0;
};

// Session seconds at which a seed's session starts: from 10:00 (half an hour of trading has
// built the book) to the latest start that leaves room for its polls.
double StartOf(uint64_t seed, bool mid, int polls, double interval) {
    if (!mid)
        return 0;
    const double latest = sim::kSessionSeconds - polls * interval;
    if (latest <= 1800)
        return 0;
    sim::Rng rng(seed * 0x9E3779B97F4A7C15ULL + 17);
    return 1800 + rng.uniform() * (latest - 1800);
}

Run RunRegime(const std::string& regime, const sim::MarketParams& params,
              const std::vector<sim::StockSpec>& stocks, uint64_t firstSeed, int seeds,
              int polls, double interval, bool mid) {
    Run r;
    r.regime = regime;
    r.firstSeed = firstSeed;
    NullCells cells;
    for (const sim::StockSpec& spec : stocks) {
        for (uint64_t seed = firstSeed; seed < firstSeed + static_cast<uint64_t>(seeds); ++seed) {
            sim::Market market(spec, seed,
                               std::chrono::sys_days{std::chrono::year{2024} / 3 / 15},
                               StartOf(seed, mid, polls, interval), params);
            QuoteSession session;
            session.Load(cells);
            previous::TradeAwareEstimator old;
            LevelTallies seedTally{};
            for (int poll = 0; poll < polls; ++poll) {
                market.advanceBy(interval);
                const sim::Snapshot s = market.snapshot();
                const std::string text = sim::RecordStatement(s);
                ++r.refreshes;
                try {
                    if (session.processResponse(text, cells))
                        old.Update(*ParseQuote(text));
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
                            OldAt(old, side, level),
                            NewAt(session.tradeAware(), static_cast<QueueSide>(side), level),
                        };
                        Measure(seedTally[side][level], truth, estimates);
                    }
                }
            }
            session.Unload();
            for (int side = 0; side < 2; ++side) {
                for (int level = 1; level <= 5; ++level) r.tally[side][level].add(seedTally[side][level]);
            }
            r.perSeed.push_back(MeansOf(seedTally));
        }
    }
    return r;
}

std::string SetName(const Run& r, int seeds) {
    return "seeds " + std::to_string(r.firstSeed) + "-" +
           std::to_string(r.firstSeed + static_cast<uint64_t>(seeds) - 1);
}

void PrintLevels(const Run& r, int seeds) {
    std::printf("\n#### %s, %s: %lld refreshes, %lld through the error exit\n\n", r.regime.c_str(),
                SetName(r, seeds).c_str(), r.refreshes, r.errorExits);
    std::printf(
        "| side | level | true orders | count MAE base / spec / old / new | front lots MAE base / "
        "spec / old / new | count exact spec / old / new | front exact spec / old / new | count bias old / new |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int side = 0; side < 2; ++side) {
        for (int level = 1; level <= 5; ++level) {
            const Tally& t = r.tally[side][level];
            if (t.levels == 0)
                continue;
            const double n = t.levels;
            std::printf(
                "| %s | %d | %.1f | %.2f / %.2f / %.2f / %.2f | %.1f / %.1f / %.1f / %.1f | "
                "%.1f / %.1f / %.1f %% | %.1f / %.1f / %.1f %% | %+.2f / %+.2f |\n",
                side == 0 ? "bid" : "ask", level, t.trueCount / n, t.countError[0] / n,
                t.countError[1] / n, t.countError[2] / n, t.countError[3] / n, t.frontError[0] / n,
                t.frontError[1] / n, t.frontError[2] / n, t.frontError[3] / n,
                100 * t.countExact[1] / n, 100 * t.countExact[2] / n, 100 * t.countExact[3] / n,
                100 * t.frontExact[1] / n, 100 * t.frontExact[2] / n, 100 * t.frontExact[3] / n,
                t.countBias[2] / n, t.countBias[3] / n);
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    int seeds = 20;
    int polls = 2000;
    double interval = 1.5;
    bool mid = true;
    std::string symbols = "sz002066";
    std::string regimes = "normal,thin,busy";
    std::string sets = "1,1001";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--seeds") {
            seeds = std::atoi(value.c_str());
        } else if (arg == "--sets") {
            sets = value;
        } else if (arg == "--polls") {
            polls = std::atoi(value.c_str());
        } else if (arg == "--interval") {
            interval = std::atof(value.c_str());
        } else if (arg == "--start") {
            if (value != "open" && value != "mid")
                return Usage();
            mid = value == "mid";
        } else if (arg == "--symbols") {
            symbols = value;
        } else if (arg == "--regimes") {
            regimes = value;
        } else {
            return Usage();
        }
    }
    // Bounded: at most 1,000 sessions of 100,000 polls per set.
    if (seeds < 1 || seeds > 1000 || polls < 1 || polls > 100000 || !(interval > 0) ||
        interval > 3600) {
        return Usage();
    }
    std::vector<uint64_t> firstSeeds;
    for (const std::string& item : Split(sets, ',')) {
        char* end = nullptr;
        const unsigned long long first = std::strtoull(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || first > 1'000'000'000ULL || firstSeeds.size() >= 8)
            return Usage();
        firstSeeds.push_back(first);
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

    std::printf(
        "Order queue estimates against the true queues: %s, %d seeds per set x %d polls of %g s, "
        "sessions starting %s\n",
        symbols.c_str(), seeds, polls, interval, mid ? "from 10:00 on" : "at 09:30");
    std::vector<Run> runs;
    for (const auto& [name, params] : chosen) {
        for (const uint64_t first : firstSeeds) {
            runs.push_back(RunRegime(name, params, stocks, first, seeds, polls, interval, mid));
            PrintLevels(runs.back(), seeds);
        }
    }

    // Means over levels 1-5 of both sides (each level weighs the same), over all polls and, per
    // seed, the median of the seeds' own means; and the ratios to the queue panel's estimate.
    std::printf("\n#### Summary: levels 1-5 of both sides, old and new trade-aware estimate\n\n");
    std::printf(
        "| regime | seeds | | count MAE spec | old | new | old / spec | new / spec | front lots "
        "MAE spec | old | new | old / spec | new / spec |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Run& r : runs) {
        const LevelMeans all = MeansOf(r.tally);
        LevelMeans median;
        for (int k = 0; k < kEstimators; ++k) {
            std::vector<double> count, front;
            for (const LevelMeans& m : r.perSeed) {
                count.push_back(m.count[k]);
                front.push_back(m.front[k]);
            }
            median.count[k] = Median(count);
            median.front[k] = Median(front);
        }
        const std::pair<const char*, const LevelMeans*> rows[] = {{"mean", &all},
                                                                  {"seed median", &median}};
        for (const auto& [what, m] : rows) {
            std::printf(
                "| %s | %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.2f | "
                "%.2f |\n",
                r.regime.c_str(), SetName(r, seeds).c_str(), what, m->count[kSpecified],
                m->count[kOld], m->count[kNew], m->count[kOld] / m->count[kSpecified],
                m->count[kNew] / m->count[kSpecified], m->front[kSpecified], m->front[kOld],
                m->front[kNew], m->front[kOld] / m->front[kSpecified],
                m->front[kNew] / m->front[kSpecified]);
        }
    }
    return 0;
}
