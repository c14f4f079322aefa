// The trade-aware estimate's update per refresh, on 2400 consecutive polls (an hour) of a busy
// simulated market, beside the queue panel's estimate (both sides' UpdateOrderQueues and the
// flag reset) on the same polls:
//   Estimate/TradeAware   TradeAwareEstimator::update on the refresh's snapshot;
//   Estimate/Specified    the queue panel's estimator on the same refreshes' book arrays.
// Records are parsed, their snapshots filled and the book arrays computed beforehand, so only the estimators run in
// the timed loop. Each run first goes once through all polls (warm); the counter allocs_per_poll
// counts every operator new in the timed loop, divided by the polls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/Allocations.h"
#include "bench/support/Ratios.h"
#include "core/Book.h"
#include "core/OrderQueues.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/RuntimeError.h"
#include "core/TradeAwareEstimator.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "panels/QuoteSession.h"

namespace {

using namespace duvanto;

constexpr int kPolls = 2400;

// One poll as both estimators take it.
struct Poll {
    QuoteFields fields;
    QuoteSnapshot snapshot;
    MarketBook book;
    LevelChanges changes;
};

const std::vector<Poll>& Polls() {
    static const std::vector<Poll> polls = [] {
        std::vector<Poll> out;
        sim::Market market(*sim::ParseStockSpec("sz002066"), 1,
                           std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 1800,
                           *sim::RegimeParams("busy"));
        testing::NullCells cells;
        QuoteSession session;
        session.Load(cells);
        for (int k = 0; k < kPolls; ++k) {
            market.advanceBy(1.5);
            const std::string text = sim::RecordStatement(market.snapshot());
            try {
                if (!session.processResponse(text, cells))
                    continue;
            } catch (const RuntimeError&) {
                continue;
            }
            QuoteFields fields = *ParseQuote(text);
            QuoteSnapshot snapshot;
            if (!FillSnapshot(fields, "sz002066", snapshot))
                continue;
            out.push_back({std::move(fields), std::move(snapshot), session.book, session.changes});
        }
        session.Unload();
        return out;
    }();
    return polls;
}

void AllocationsPerPoll(benchmark::State& state, long long before) {
    state.counters["allocs_per_poll"] = bench::AllocationsPerIteration(before);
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

void Specified(benchmark::State& state) {
    const auto& polls = Polls();
    SideQueues bid, ask;
    LoadSide(bid);
    LoadSide(ask);
    auto step = [&](const Poll& p) {
        const std::string now(QuoteTime(p.fields));
        UpdateOrderQueues(bid, p.book.BidPrice, p.changes.BidChange, now);
        UpdateOrderQueues(ask, p.book.AskPrice, p.changes.AskChange, now);
        ClearMatchFlags(bid, ask);
    };
    for (const Poll& p : polls) step(p);
    std::size_t i = 0;
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        step(polls[i]);
        benchmark::DoNotOptimize(bid.Queues[1].get());
        i = (i + 1) % polls.size();
    }
    AllocationsPerPoll(state, before);
    UnloadSide(bid);
    UnloadSide(ask);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::TakeRounds(argc, argv, 5);
    bench::RegisterRounds(rounds,
                          {{"Estimate/TradeAware", TradeAware}, {"Estimate/Specified", Specified}});
    return bench::RunWithRatios(argc, argv, {{"Estimate/TradeAware", "Estimate/Specified", 0}});
}
