// The order-flow features' update per refresh, on 2400 consecutive polls (an hour) of a busy
// simulated market:
//   OrderFlow/Features     OuterInnerVolume::update and MyOrders::update with four orders of
//                          ours resting (placed afresh each time the polls start over);
//   OrderFlow/TradeAware   the trade-aware estimate's update on the same polls, for scale.
// Snapshots and records are made beforehand, so only the features run in the timed loop. The
// counter allocs_per_poll counts every operator new in the timed loop, divided by the polls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "bench/support/Allocations.h"
#include "bench/support/Ratios.h"
#include "core/MyOrders.h"
#include "core/OuterInnerVolume.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/TradeAwareEstimator.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"

namespace {

using namespace duvanto;

constexpr int kPolls = 2400;

struct Poll {
    QuoteFields fields;
    QuoteSnapshot snapshot;
};

const std::vector<Poll>& Polls() {
    static const std::vector<Poll> polls = [] {
        std::vector<Poll> out;
        sim::Market market(*sim::ParseStockSpec("sz002066"), 1,
                           std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 1800,
                           *sim::RegimeParams("busy"));
        for (int k = 0; k < kPolls; ++k) {
            market.advanceBy(1.5);
            const std::optional<QuoteFields> fields =
                ParseQuote(sim::RecordStatement(market.snapshot()));
            Poll p{*fields, {}};
            if (FillSnapshot(p.fields, "sz002066", p.snapshot))
                out.push_back(std::move(p));
        }
        return out;
    }();
    return polls;
}

void AllocationsPerPoll(benchmark::State& state, long long before) {
    state.counters["allocs_per_poll"] = bench::AllocationsPerIteration(before);
}

// Four orders at the two best levels of each side of `q`.
void PlaceFour(MyOrders& orders, const QuoteSnapshot& q) {
    orders.clear();
    orders.update(q);
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        orders.place({BookSide::Bid, q.bid[i].price, 500, true});
        orders.place({BookSide::Ask, q.ask[i].price, 500, true});
    }
}

void Features(benchmark::State& state) {
    const auto& polls = Polls();
    OuterInnerVolume volume;
    MyOrders orders;
    for (const Poll& p : polls) {
        volume.update(p.snapshot);
        orders.update(p.snapshot);
    }
    PlaceFour(orders, polls[0].snapshot);
    for (const Poll& p : polls) orders.update(p.snapshot);  // warm with the orders resting
    PlaceFour(orders, polls[0].snapshot);
    std::size_t i = 1;
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        volume.update(polls[i].snapshot);
        orders.update(polls[i].snapshot);
        benchmark::DoNotOptimize(orders.at(0).ahead);
        if (++i == polls.size()) {
            state.PauseTiming();
            PlaceFour(orders, polls[0].snapshot);
            i = 1;
            state.ResumeTiming();
        }
    }
    AllocationsPerPoll(state, before);
}

void TradeAware(benchmark::State& state) {
    const auto& polls = Polls();
    TradeAwareEstimator estimator;
    for (const Poll& p : polls) estimator.update(p.snapshot);
    std::size_t i = 0;
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        estimator.update(polls[i].snapshot);
        benchmark::DoNotOptimize(estimator.queueAt(BookSide::Bid, 1));
        i = (i + 1) % polls.size();
    }
    AllocationsPerPoll(state, before);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::TakeRounds(argc, argv, 5);
    bench::RegisterRounds(rounds, {{"OrderFlow/Features", Features},
                                   {"OrderFlow/TradeAware", TradeAware}});
    return bench::RunWithRatios(argc, argv, {{"OrderFlow/Features", "OrderFlow/TradeAware", 0}});
}
