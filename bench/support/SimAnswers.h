#pragma once

// Real-looking answers for the benchmarks: consecutive polls, 1.5 s apart, of a simulated
// session of one stock, as UTF-8 text, the form in which the fetcher hands an answer on.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"

namespace duvanto::bench {

// `symbol` as the simulator takes it ("sz002066", "sh600000"). The session starts `start`
// seconds into trading: by default at 10:30, an hour in, so that both sides hold five busy
// levels from the first poll; 0 starts at the open.
inline std::vector<std::string> SimulatedAnswers(const std::string& symbol, int polls,
                                                 uint64_t seed = 1, double start = 3600) {
    const auto spec = sim::ParseStockSpec(symbol);
    std::vector<std::string> answers;
    if (!spec) {
        return answers;
    }
    sim::Market market(*spec, seed, std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, start);
    answers.reserve(static_cast<std::size_t>(polls));
    for (int i = 0; i < polls; ++i) {
        market.advanceBy(1.5);
        answers.push_back(sim::RecordStatement(market.snapshot()));
    }
    return answers;
}

}  // namespace duvanto::bench
