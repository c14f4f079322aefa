// Runs seeded simulator sessions and scores, per market regime:
//
// 1. The split of each poll interval's volume between taker buys and sells (SplitTrades on the
//    quotes as the program reads them) against the true taker side, as the share of the volume
//    placed on the right side, weighted by volume; beside it the quote rule (the whole
//    interval to the buyers when the last price is above the previous quote's mid, to the
//    sellers when below; by the previous last price when on it).
//    The true side: the simulator's own count of the shares each taker side traded, read from
//    the same published quotes the program polls (on the realistic market a quote is published
//    every 3 s, so some polls see no interval at all).
// 2. The shares ahead of an order of ours (MyOrders, a hypothetical order, whose shares are in
//    no quote) against the truth: the shares of the orders at its price that were in the book
//    when it was placed and still are, while that price is among the five shown; beside it the
//    naive rule (every share that leaves the level, fills and cancellations alike, leaves from
//    ahead; every new share joins behind). Mean absolute error in shares over the polls from
//    placement until the true queue ahead has emptied (or --follow polls have passed).
//    One order is placed every --every polls at a seeded side and level 1-5.
//
// Every market of the simulator's family (or those named) runs on two disjoint sets of seeds,
// the first to work on, the second to check on; sessions start at 09:30 or (--start mid) at a
// time drawn from the seed from 10:00 on. Beside the ratio over all polls the table gives the
// median over the seeds of each seed's ratio, and lists the markets worst first.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/Lot.h"
#include "core/MyOrders.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeSplit.h"
#include "tools/options/Options.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/Rng.h"
#include "tools/quote-sim/SimRecord.h"

namespace {

using namespace duvanto;

// The quote as the program reads it: the statement the service sends, parsed.
bool FromStatement(const sim::Snapshot& s, QuoteSnapshot& q) {
    const std::optional<QuoteFields> fields = ParseQuote(sim::RecordStatement(s));
    return fields && FillSnapshot(*fields, s.symbol, q);
}

struct Tracked {
    int id = 0;
    BookSide side = BookSide::Bid;
    int price = 0;           // cents
    double placedAt = 0;     // session clock
    int polls = 0;           // since placement
    double naive = 0;        // the naive rule's shares ahead
    int64_t naiveLast = -1;  // the level's volume when last shown, for the naive rule
    bool done = false;
};

struct RegimeResult {
    std::string name;
    int firstSeed = 1;
    double volume = 0, splitRight = 0, quoteRight = 0;
    double aheadPolls = 0, modelError = 0, naiveError = 0;
    long long orders = 0;
    std::vector<double> seedRatios;  // each seed's model / naive error
};

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Session seconds at which a seed's session starts: 09:30, or from 10:00 (half an hour of
// trading has built the book) to the latest start that leaves room for its polls.
double StartOf(int seed, bool mid, int polls, double interval) {
    if (!mid)
        return 0;
    const double latest = sim::kSessionSeconds - polls * interval;
    if (latest <= 1800)
        return 0;
    sim::Rng rng(static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL + 17);
    return 1800 + rng.uniform() * (latest - 1800);
}

const sim::ShownLevel* LevelAt(const sim::Snapshot& s, BookSide side, int price) {
    const auto& levels = side == BookSide::Bid ? s.bid : s.ask;
    for (const sim::ShownLevel& l : levels) {
        if (l.price == price && l.volume > 0)
            return &l;
    }
    return nullptr;
}

RegimeResult RunRegime(const std::string& name, const sim::MarketParams& params,
                       const sim::StockSpec& spec, int firstSeed, int seeds, int polls,
                       double interval, int every, int follow, bool mid) {
    RegimeResult r;
    r.name = name;
    r.firstSeed = firstSeed;
    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const double modelBefore = r.modelError, naiveBefore = r.naiveError;
        sim::Market market(spec, static_cast<uint64_t>(seed),
                           std::chrono::sys_days{std::chrono::year{2024} / 3 / 15},
                           StartOf(seed, mid, polls, interval), params);
        sim::Rng placement(1000 + static_cast<uint64_t>(seed));
        MyOrders orders;
        std::vector<Tracked> tracked;
        QuoteSnapshot before, now;
        sim::Snapshot shown = market.snapshot();
        FromStatement(shown, before);
        int64_t takerBought = shown.takerBought, takerSold = shown.takerSold;
        orders.update(before);
        for (int poll = 1; poll <= polls; ++poll) {
            // The true taker sides of this interval: the simulator's own count of who took
            // liquidity, between the two quotes the program sees.
            market.advanceBy(interval);
            const sim::Snapshot published = market.snapshot();
            const int64_t trueBuy = published.takerBought - takerBought;
            const int64_t trueSell = published.takerSold - takerSold;
            takerBought = published.takerBought;
            takerSold = published.takerSold;
            const sim::Snapshot truth = market.snapshot();
            if (!FromStatement(truth, now))
                continue;
            const TradeSplit split = SplitTrades(before, now);
            const double total = static_cast<double>(trueBuy + trueSell);
            r.volume += total;
            r.splitRight += static_cast<double>(std::min(split.buyShares, trueBuy) +
                                                std::min(split.sellShares, trueSell));
            // The quote rule.
            if (total > 0) {
                const int64_t mid2 = before.bid[0].price + before.ask[0].price;
                const bool haveMid = before.bid[0].price > 0 && before.ask[0].price > 0;
                const bool buy =
                    haveMid && 2 * now.last != mid2 ? 2 * now.last > mid2 : now.last > before.last;
                r.quoteRight += static_cast<double>(buy ? trueBuy : trueSell);
            }

            // Orders: the model, the naive rule, the truth.
            orders.update(now);
            for (Tracked& o : tracked) {
                if (o.done)
                    continue;
                ++o.polls;
                const auto& was = o.side == BookSide::Bid ? before.bid : before.ask;
                const auto& is = o.side == BookSide::Bid ? now.bid : now.ask;
                const int64_t price = o.price * 10LL;
                int64_t fills = 0, prevVolume = -1, volume = -1;
                for (int k = 0; k < 5; ++k) {
                    if (was[static_cast<std::size_t>(k)].price == price) {
                        fills = split.fillsAt(o.side, k);
                        prevVolume = was[static_cast<std::size_t>(k)].volume;
                    }
                    if (is[static_cast<std::size_t>(k)].price == price)
                        volume = is[static_cast<std::size_t>(k)].volume;
                }
                if (volume >= 0) {
                    const int64_t base = prevVolume >= 0 ? prevVolume : o.naiveLast;
                    const int64_t left =
                        (prevVolume >= 0 ? fills : 0) +
                        std::max<int64_t>(0, -(volume - base + (prevVolume >= 0 ? fills : 0)));
                    o.naive = std::max(0.0, o.naive - static_cast<double>(left));
                    o.naiveLast = volume;
                }
                const sim::ShownLevel* level = LevelAt(truth, o.side, o.price);
                const MyOrder* mine = orders.find(o.id);
                if (!level || !mine || !mine->aheadKnown) {
                    // Not shown: the truth cannot be read; a price inside the shown range and
                    // absent holds nothing, so the queue ahead has emptied.
                    const auto& levels = o.side == BookSide::Bid ? truth.bid : truth.ask;
                    const int fifth = levels[4].price;
                    const bool empty =
                        fifth == 0 || (o.side == BookSide::Bid ? o.price > fifth : o.price < fifth);
                    if (empty || o.polls >= follow) {
                        o.done = true;
                        orders.cancel(o.id);
                    }
                    continue;
                }
                double ahead = 0;
                for (const sim::Order& order : level->orders) {
                    if (order.arrival <= o.placedAt)
                        ahead += static_cast<double>(order.shares);
                }
                r.aheadPolls += 1;
                r.modelError += std::fabs(static_cast<double>(mine->aheadShares()) - ahead);
                r.naiveError += std::fabs(o.naive - ahead);
                if (ahead == 0 || o.polls >= follow) {
                    o.done = true;
                    orders.cancel(o.id);
                }
            }
            if (poll % every == 0) {
                const BookSide side = placement.chance(0.5) ? BookSide::Bid : BookSide::Ask;
                const auto& levels = side == BookSide::Bid ? truth.bid : truth.ask;
                const int k = static_cast<int>(placement.below(5));
                const sim::ShownLevel& level = levels[static_cast<std::size_t>(k)];
                if (level.price > 0 && level.volume > 0) {
                    const std::optional<int> id =
                        orders.place({side, level.price * 10LL, 5 * kLot, false});
                    if (id) {
                        Tracked o;
                        o.id = *id;
                        o.side = side;
                        o.price = level.price;
                        o.placedAt = truth.clock;
                        o.naive = static_cast<double>(level.volume);
                        o.naiveLast = level.volume;
                        tracked.push_back(o);
                        ++r.orders;
                    }
                }
            }
            std::swap(before, now);
        }
        if (r.naiveError > naiveBefore)
            r.seedRatios.push_back((r.modelError - modelBefore) / (r.naiveError - naiveBefore));
    }
    return r;
}

int Usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: bench_order_flow_quality [--seeds N] [--sets LIST] [--polls N]\n"
                 "                                [--interval S] [--every N] [--follow N]\n"
                 "                                [--start open|mid] [--symbol SYMBOL]\n"
                 "                                [--regimes LIST]\n"
                 "  --seeds N      sessions per market and seed set (default 20)\n"
                 "  --sets LIST    first seed of each set (default 1,1001)\n"
                 "  --polls N      polls per session (default 2000)\n"
                 "  --interval S   simulated seconds between polls (default 1.5)\n"
                 "  --every N      an order of ours every N polls (default 25)\n"
                 "  --follow N     polls an order is followed at most (default 400)\n"
                 "  --start open   sessions start at 09:30 (default); mid: from 10:00 on\n"
                 "  --symbol S     the stock, as the simulator takes it (default sz002066)\n"
                 "  --regimes LIST markets as the simulator takes them (default its family)\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int seeds = 20, polls = 2000, every = 25, follow = 400;
    double interval = 1.5;
    bool mid = false;
    std::string symbol = "sz002066", regimes, sets = "1,1001";
    const auto whole = [](int& field) {
        return [&field](const std::string& value) {
            field = std::atoi(value.c_str());
            return options::Verdict{};
        };
    };
    const auto text = [](std::string& field) {
        return [&field](const std::string& value) {
            field = value;
            return options::Verdict{};
        };
    };
    options::Parser parser("bench_order_flow_quality", "");
    parser.value("--seeds", whole(seeds))
        .value("--sets", text(sets))
        .value("--polls", whole(polls))
        .value("--interval",
               [&interval](const std::string& value) {
                   interval = std::atof(value.c_str());
                   return options::Verdict{};
               })
        .value("--every", whole(every))
        .value("--follow", whole(follow))
        .value("--start",
               [&mid](const std::string& value) {
                   if (value != "open" && value != "mid")
                       return options::Verdict("bad start " + value + " (open or mid)");
                   mid = value == "mid";
                   return options::Verdict{};
               })
        .value("--symbol", text(symbol))
        .value("--regimes", text(regimes));
    switch (parser.parse(argc, argv, std::cerr)) {
        case options::Parser::Outcome::Help:
            Usage(stdout);
            return 0;
        case options::Parser::Outcome::Fault:
            return Usage();
        case options::Parser::Outcome::Run:
            break;
    }
    // Bounded work: at most 1,000 sessions of 100,000 polls per set.
    if (seeds < 1 || seeds > 1000 || polls < 1 || polls > 100000 || !(interval > 0) ||
        interval > 3600 || every < 1 || follow < 1) {
        return Usage();
    }
    std::vector<int> firstSeeds;
    for (const std::string& item : Split(sets, ',')) {
        char* end = nullptr;
        const long first = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || first < 1 || first > 1'000'000'000L ||
            firstSeeds.size() >= 8)
            return Usage();
        firstSeeds.push_back(static_cast<int>(first));
    }
    const auto spec = sim::ParseStockSpec(symbol);
    if (!spec)
        return Usage();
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
    std::printf(
        "Order flow against the simulator's truth: %s, %d seeds per set x %d polls of %g s, "
        "sessions starting %s\n\n",
        symbol.c_str(), seeds, polls, interval, mid ? "from 10:00 on" : "at 09:30");
    std::vector<RegimeResult> results;
    for (const auto& [name, params] : chosen) {
        for (const int first : firstSeeds) {
            results.push_back(
                RunRegime(name, params, *spec, first, seeds, polls, interval, every, follow, mid));
        }
    }
    // Worst market first, by the larger of its sets' ratios (over all polls, or the median).
    auto ratio = [](const RegimeResult& r) {
        return r.naiveError > 0 ? r.modelError / r.naiveError : 0.0;
    };
    std::vector<std::pair<double, std::string>> order;
    for (const RegimeResult& r : results) {
        const double worst = std::max(ratio(r), Median(r.seedRatios));
        auto it = std::find_if(order.begin(), order.end(),
                               [&](const auto& o) { return o.second == r.name; });
        if (it == order.end())
            order.emplace_back(worst, r.name);
        else
            it->first = std::max(it->first, worst);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf(
        "| market | seeds | volume | split right | quote rule right | orders | polls | "
        "ahead MAE model | ahead MAE naive | ratio | seed median ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [worst, name] : order) {
        for (const RegimeResult& r : results) {
            if (r.name != name)
                continue;
            const double v = std::max(r.volume, 1.0), n = std::max(r.aheadPolls, 1.0);
            std::printf(
                "| %s | %d-%d | %.0f | %.2f %% | %.2f %% | %lld | %.0f | %.0f | %.0f | %.2f "
                "| %.2f |\n",
                r.name.c_str(), r.firstSeed, r.firstSeed + seeds - 1, r.volume,
                100 * r.splitRight / v, 100 * r.quoteRight / v, r.orders, r.aheadPolls,
                r.modelError / n, r.naiveError / n, ratio(r), Median(r.seedRatios));
        }
    }
    return 0;
}
