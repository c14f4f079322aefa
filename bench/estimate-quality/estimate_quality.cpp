// Runs seeded simulator sessions through the program's refresh logic, without a window, and
// compares estimates of the orders queued at each shown level with the simulator's true queue:
// the trivial baseline of one order holding the whole level (base), the queue panel's estimate
// (spec) and the trade-aware estimate (new); with --before=PROGRAM also the trade-aware estimate
// of an earlier build of this bench (old), run beside this one over the same sessions. For each:
// mean absolute error of the order count and of the front order's size (lots), and the share of
// polls whose count, and whose front size, is exact.
//
// Every market of the simulator's family (or those named) runs on two disjoint sets of seeds:
// the first is the one to look at while working on an estimate, the second the one to check
// on. Sessions start at a time of the day drawn from their seed (by default anywhere from 10:00
// on, so the first quote shows deep queues never seen). The error in shares is dominated by a
// few large orders, so beside the means over all polls the summary gives the median over the
// seeds of each seed's error, over the five levels of both sides and over level 1 alone (where
// a trader's own order waits), and lists the markets worst first.
//
// --emit prints the trade-aware estimate's errors as lines for an --before run of a later
// build to read: "E market first-seed index count5 front5 count1 front1" per seed and "A ..."
// (index "all") over all polls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Convert.h"
#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "core/TradeAwareEstimator.h"
#include "core/Value.h"
#include "panels/QuoteSession.h"
#include "tests/support/NullCells.h"
#include "tools/options/Options.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/Rng.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"

#if defined(__unix__)
#include "bench/support/Spawn.h"
#endif

namespace {

using namespace duvanto;

using duvanto::testing::NullCells;

// The estimates measured here, in the order of the per-level table's columns.
enum Estimator { kBaseline = 0, kSpecified = 1, kNew = 2, kEstimators = 3 };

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

Estimate NewAt(const TradeAwareEstimator& estimator, BookSide side, int level) {
    const OrderRun* run = estimator.queueAt(side, level);
    if (!run)
        return {};
    return {static_cast<double>(run->count()),
            run->count() > 0 ? static_cast<double>(run->at(0)) : 0.0};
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

// Errors of one estimate: count and front over the five levels and over level 1.
struct Errors {
    double count5 = 0, front5 = 0, count1 = 0, front1 = 0;
};

// Mean over the shown levels of both sides (each level weighs the same), levels 1 to `last`.
Errors MeansOf(const LevelTallies& tallies, int estimator) {
    Errors e;
    for (const int last : {5, 1}) {
        double count = 0, front = 0;
        int levels = 0;
        for (int side = 0; side < 2; ++side) {
            for (int level = 1; level <= last; ++level) {
                const Tally& t = tallies[side][level];
                if (t.levels == 0)
                    continue;
                ++levels;
                count += t.countError[estimator] / t.levels;
                front += t.frontError[estimator] / t.levels;
            }
        }
        (last == 5 ? e.count5 : e.count1) = levels ? count / levels : 0;
        (last == 5 ? e.front5 : e.front1) = levels ? front / levels : 0;
    }
    return e;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Errors MedianOf(const std::vector<Errors>& perSeed) {
    std::vector<double> c5, f5, c1, f1;
    for (const Errors& e : perSeed) {
        c5.push_back(e.count5);
        f5.push_back(e.front5);
        c1.push_back(e.count1);
        f1.push_back(e.front1);
    }
    return {Median(c5), Median(f5), Median(c1), Median(f1)};
}

int Usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: bench_estimate_quality [--seeds N] [--sets LIST] [--polls N]\n"
                 "                              [--interval S] [--start open|mid]\n"
                 "                              [--symbols LIST] [--regimes LIST]\n"
                 "                              [--before PROGRAM] [--levels] [--emit]\n"
                 "  --seeds N       sessions per stock, market and seed set (default 20)\n"
                 "  --sets LIST     first seed of each set (default 1,1001: seeds 1..N, the set\n"
                 "                  to work on, and 1001..1000+N, the set to check on)\n"
                 "  --polls N       polls per session (default 2000)\n"
                 "  --interval S    simulated seconds between polls (default 1.5)\n"
                 "  --start open    every session starts at 09:30; mid (default) at a time drawn\n"
                 "                  from its seed, from 10:00 to as late as its polls allow\n"
                 "  --symbols LIST  stocks as the simulator takes them (default sz002066)\n"
                 "  --regimes LIST  markets (default the simulator's family); each a name or a\n"
                 "                  name with changed parameters, busy:size=8:rest=60 (keys\n"
                 "                  limit, marketable, rest, size, sigma, tail, publish, round,\n"
                 "                  fleeting, from, step); classic-normal, classic-thin,\n"
                 "                  classic-busy: the first simulator's market\n"
                 "  --before P      an earlier build of this bench, run beside it on the same\n"
                 "                  sessions: its trade-aware estimate is the old column\n"
                 "  --levels        the per-level tables of every market and set as well\n"
                 "  --emit          lines for --before (see the source)\n");
    return 2;
}

struct Run {
    std::string regime;
    uint64_t firstSeed = 0;
    LevelTallies tally{};
    std::vector<Errors> perSeed[kEstimators];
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
              const std::vector<sim::StockSpec>& stocks, uint64_t firstSeed, int seeds, int polls,
              double interval, bool mid) {
    Run r;
    r.regime = regime;
    r.firstSeed = firstSeed;
    NullCells cells;
    for (const sim::StockSpec& spec : stocks) {
        for (uint64_t seed = firstSeed; seed < firstSeed + static_cast<uint64_t>(seeds); ++seed) {
            sim::Market market(spec, seed, std::chrono::sys_days{std::chrono::year{2024} / 3 / 15},
                               StartOf(seed, mid, polls, interval), params);
            QuoteSession session;
            session.Load(cells);
            LevelTallies seedTally{};
            for (int poll = 0; poll < polls; ++poll) {
                market.advanceBy(interval);
                const sim::Snapshot s = market.snapshot();
                const std::string text = sim::RecordStatement(s);
                ++r.refreshes;
                try {
                    session.processResponse(text, cells);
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
                            NewAt(session.tradeAware(), static_cast<BookSide>(side), level),
                        };
                        Measure(seedTally[side][level], truth, estimates);
                    }
                }
            }
            session.Unload();
            for (int side = 0; side < 2; ++side) {
                for (int level = 1; level <= 5; ++level)
                    r.tally[side][level].add(seedTally[side][level]);
            }
            for (int k = 0; k < kEstimators; ++k) r.perSeed[k].push_back(MeansOf(seedTally, k));
        }
    }
    return r;
}

std::string SetName(uint64_t firstSeed, int seeds) {
    return std::to_string(firstSeed) + "-" +
           std::to_string(firstSeed + static_cast<uint64_t>(seeds) - 1);
}

void PrintLevels(const Run& r, int seeds) {
    std::printf("\n#### %s, seeds %s: %lld refreshes, %lld through the error exit\n\n",
                r.regime.c_str(), SetName(r.firstSeed, seeds).c_str(), r.refreshes, r.errorExits);
    std::printf(
        "| side | level | true orders | count MAE base / spec / new | front lots MAE base / spec / "
        "new | count exact spec / new | front exact spec / new | count bias spec / new |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int side = 0; side < 2; ++side) {
        for (int level = 1; level <= 5; ++level) {
            const Tally& t = r.tally[side][level];
            if (t.levels == 0)
                continue;
            const double n = t.levels;
            std::printf(
                "| %s | %d | %.1f | %.2f / %.2f / %.2f | %.1f / %.1f / %.1f | %.1f / %.1f %% | "
                "%.1f / %.1f %% | %+.2f / %+.2f |\n",
                side == 0 ? "bid" : "ask", level, t.trueCount / n, t.countError[0] / n,
                t.countError[1] / n, t.countError[2] / n, t.frontError[0] / n, t.frontError[1] / n,
                t.frontError[2] / n, 100 * t.countExact[1] / n, 100 * t.countExact[2] / n,
                100 * t.frontExact[1] / n, 100 * t.frontExact[2] / n, t.countBias[1] / n,
                t.countBias[2] / n);
        }
    }
}

// The old column: what an earlier build emitted, by market, first seed and "all" or index.
using Emitted = std::map<std::string, Errors>;

std::string EmitKey(const std::string& regime, uint64_t firstSeed, const std::string& which) {
    return regime + " " + std::to_string(firstSeed) + " " + which;
}

Emitted ParseEmitted(const std::string& text) {
    Emitted out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag, regime, which;
        uint64_t first = 0;
        Errors e;
        if (!(in >> tag >> regime >> first >> which >> e.count5 >> e.front5 >> e.count1 >>
              e.front1) ||
            (tag != "E" && tag != "A"))
            continue;
        out[EmitKey(regime, first, which)] = e;
    }
    return out;
}

// The ratio of the trade-aware estimate's error to the queue panel's; 0 over 0 is 1 (no worse).
double Ratio(double estimate, double specified) {
    if (specified > 0)
        return estimate / specified;
    return estimate > 0 ? HUGE_VAL : 1.0;
}

struct Row {
    Errors spec, old, now;
    bool haveOld = false;
};

double Worst(const Row& row) {
    return std::max({Ratio(row.now.count5, row.spec.count5), Ratio(row.now.front5, row.spec.front5),
                     Ratio(row.now.count1, row.spec.count1),
                     Ratio(row.now.front1, row.spec.front1)});
}

}  // namespace

int main(int argc, char* argv[]) {
    int seeds = 20;
    int polls = 2000;
    double interval = 1.5;
    bool mid = true;
    bool emit = false;
    bool levels = false;
    std::string symbols = "sz002066";
    std::string regimes;
    std::string sets = "1,1001";
    std::string before;
    std::vector<std::string> passOn;  // the options an earlier build is run with
    // Each value taken is also handed on to an earlier build, --before itself excepted.
    const auto keep = [&passOn](const char* name, std::function<void(const std::string&)> take) {
        return [&passOn, name, take](const std::string& value) {
            passOn.insert(passOn.end(), {name, value});
            take(value);
            return options::Verdict{};
        };
    };
    const auto whole = [](int& field) {
        return [&field](const std::string& value) { field = std::atoi(value.c_str()); };
    };
    const auto text = [](std::string& field) {
        return [&field](const std::string& value) { field = value; };
    };
    options::Parser parser("bench_estimate_quality", "");
    parser.value("--seeds", keep("--seeds", whole(seeds)))
        .value("--sets", keep("--sets", text(sets)))
        .value("--polls", keep("--polls", whole(polls)))
        .value("--interval",
               keep("--interval",
                    [&interval](const std::string& value) { interval = std::atof(value.c_str()); }))
        .value("--start",
               [&mid, &passOn](const std::string& value) {
                   if (value != "open" && value != "mid")
                       return options::Verdict("bad start " + value + " (open or mid)");
                   mid = value == "mid";
                   passOn.insert(passOn.end(), {"--start", value});
                   return options::Verdict{};
               })
        .value("--symbols", keep("--symbols", text(symbols)))
        .value("--regimes", keep("--regimes", text(regimes)))
        .value("--before",
               [&before](const std::string& value) {
                   before = value;
                   return options::Verdict{};
               })
        .flag("--levels", [&levels] { levels = true; })
        .flag("--emit", [&emit] { emit = true; });
    switch (parser.parse(argc, argv, std::cerr)) {
        case options::Parser::Outcome::Help:
            Usage(stdout);
            return 0;
        case options::Parser::Outcome::Fault:
            return Usage();
        case options::Parser::Outcome::Run:
            break;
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
    if (regimes.empty()) {
        for (const auto& [name, regime] : sim::MarketFamily())
            chosen.emplace_back(name, *sim::ParseRegime(regime));
    } else {
        for (const std::string& name : Split(regimes, ',')) {
            const auto params = sim::ParseRegime(name);
            if (!params)
                return Usage();
            chosen.emplace_back(name, *params);
        }
    }

    // The earlier build runs the same sessions in its own process meanwhile.
    std::string beforeOutput;
    bool beforeOk = before.empty();
    std::thread beforeRun;
    if (!before.empty()) {
#if defined(__unix__)
        passOn.push_back("--emit");
        beforeRun = std::thread([&] {
            const bench::ChildRun run = bench::RunChild(before, passOn, {}, true);
            beforeOk = run.ok;
            beforeOutput = run.output;
        });
#else
        std::fprintf(stderr, "--before needs a POSIX system\n");
        return 2;
#endif
    }

    if (!emit) {
        std::printf(
            "Order queue estimates against the true queues: %s, %d seeds per set x %d polls of "
            "%g s, sessions starting %s\n",
            symbols.c_str(), seeds, polls, interval, mid ? "from 10:00 on" : "at 09:30");
    }
    std::vector<Run> runs;
    for (const auto& [name, params] : chosen) {
        for (const uint64_t first : firstSeeds) {
            runs.push_back(RunRegime(name, params, stocks, first, seeds, polls, interval, mid));
            const Run& r = runs.back();
            if (emit) {
                const Errors all = MeansOf(r.tally, kNew);
                std::printf("A %s %llu all %.6f %.6f %.6f %.6f\n", name.c_str(),
                            static_cast<unsigned long long>(first), all.count5, all.front5,
                            all.count1, all.front1);
                for (std::size_t k = 0; k < r.perSeed[kNew].size(); ++k) {
                    const Errors& e = r.perSeed[kNew][k];
                    std::printf("E %s %llu %zu %.6f %.6f %.6f %.6f\n", name.c_str(),
                                static_cast<unsigned long long>(first), k, e.count5, e.front5,
                                e.count1, e.front1);
                }
            } else if (levels) {
                PrintLevels(r, seeds);
            }
            std::fflush(stdout);
        }
    }
    if (beforeRun.joinable())
        beforeRun.join();
    if (emit)
        return 0;
    const Emitted old = ParseEmitted(beforeOutput);
    if (!beforeOk || (!before.empty() && old.empty()))
        std::printf("\nThe earlier build (%s) gave no figures: no old column.\n", before.c_str());

    // Per market and set: the mean over all polls and the median of the seeds' own means.
    struct MarketRows {
        std::string regime;
        std::vector<std::pair<std::string, Row>> rows;  // label, figures
        double worst = 0;
    };
    std::vector<MarketRows> markets;
    for (const Run& r : runs) {
        if (markets.empty() || markets.back().regime != r.regime)
            markets.push_back({r.regime, {}, 0});
        MarketRows& m = markets.back();
        Row mean{MeansOf(r.tally, kSpecified), {}, MeansOf(r.tally, kNew), false};
        Row median{MedianOf(r.perSeed[kSpecified]), {}, MedianOf(r.perSeed[kNew]), false};
        const auto all = old.find(EmitKey(r.regime, r.firstSeed, "all"));
        if (all != old.end()) {
            mean.old = all->second;
            mean.haveOld = true;
            std::vector<Errors> perSeed;
            for (std::size_t k = 0; k < r.perSeed[kNew].size(); ++k) {
                const auto e = old.find(EmitKey(r.regime, r.firstSeed, std::to_string(k)));
                if (e != old.end())
                    perSeed.push_back(e->second);
            }
            median.old = MedianOf(perSeed);
            median.haveOld = perSeed.size() == r.perSeed[kNew].size();
        }
        const std::string set = SetName(r.firstSeed, seeds);
        m.rows.emplace_back(set + " | mean", mean);
        m.rows.emplace_back(set + " | seed median", median);
        m.worst = std::max({m.worst, Worst(mean), Worst(median)});
    }
    std::stable_sort(markets.begin(), markets.end(),
                     [](const MarketRows& a, const MarketRows& b) { return a.worst > b.worst; });

    // The ratios of the trade-aware estimate's error to the queue panel's, worst market first.
    std::printf(
        "\n#### Trade-aware ÷ queue panel's error, worst market first (levels 1-5 of both sides; "
        "level 1 of both sides)\n\n");
    std::printf("| market | seeds | | count 1-5 | front 1-5 | count L1 | front L1 |%s\n",
                old.empty() ? "" : " old: count 1-5 | front 1-5 | count L1 | front L1 |");
    std::printf("|---|---|---|---:|---:|---:|---:|%s\n", old.empty() ? "" : "---:|---:|---:|---:|");
    for (const MarketRows& m : markets) {
        for (const auto& [label, row] : m.rows) {
            std::printf(
                "| %s | %s | %.2f | %.2f | %.2f | %.2f |", m.regime.c_str(), label.c_str(),
                Ratio(row.now.count5, row.spec.count5), Ratio(row.now.front5, row.spec.front5),
                Ratio(row.now.count1, row.spec.count1), Ratio(row.now.front1, row.spec.front1));
            if (!old.empty() && row.haveOld) {
                std::printf(" %.2f | %.2f | %.2f | %.2f |", Ratio(row.old.count5, row.spec.count5),
                            Ratio(row.old.front5, row.spec.front5),
                            Ratio(row.old.count1, row.spec.count1),
                            Ratio(row.old.front1, row.spec.front1));
            } else if (!old.empty()) {
                std::printf(" | | | |");
            }
            std::printf("\n");
        }
    }

    // The errors themselves.
    std::printf("\n#### Errors (orders; front order's size in lots): spec / old / new\n\n");
    std::printf("| market | seeds | | count 1-5 | front 1-5 | count L1 | front L1 |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    auto cell = [](double spec, double earlier, bool haveOld, double now, const char* format) {
        char joined[96];
        char o[32] = "-";
        if (haveOld)
            std::snprintf(o, sizeof o, format, earlier);
        char s[32], n[32];
        std::snprintf(s, sizeof s, format, spec);
        std::snprintf(n, sizeof n, format, now);
        std::snprintf(joined, sizeof joined, "%s / %s / %s", s, o, n);
        return std::string(joined);
    };
    for (const MarketRows& m : markets) {
        for (const auto& [label, row] : m.rows) {
            std::printf(
                "| %s | %s | %s | %s | %s | %s |\n", m.regime.c_str(), label.c_str(),
                cell(row.spec.count5, row.old.count5, row.haveOld, row.now.count5, "%.2f").c_str(),
                cell(row.spec.front5, row.old.front5, row.haveOld, row.now.front5, "%.1f").c_str(),
                cell(row.spec.count1, row.old.count1, row.haveOld, row.now.count1, "%.2f").c_str(),
                cell(row.spec.front1, row.old.front1, row.haveOld, row.now.front1, "%.1f").c_str());
        }
    }
    long long refreshes = 0, errorExits = 0;
    for (const Run& r : runs) {
        refreshes += r.refreshes;
        errorExits += r.errorExits;
    }
    std::printf("\n%lld refreshes, %lld through the error exit\n", refreshes, errorExits);
    return 0;
}
