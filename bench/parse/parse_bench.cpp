// ParseQuote against the least any parser must do: one pass over the first statement that
// finds the record (the last "=" before the first ";") and counts its commas. Both read the
// same cycle of 256 simulated answers per market, so the branches see changing field widths.
// Paired/<market> runs the two in turn within each iteration: the steadier ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/Ratios.h"
#include "bench/support/SimAnswers.h"
#include "core/QuoteParser.h"

namespace {

using duvanto::bench::Ratio;

constexpr int kAnswers = 256;

const std::vector<std::string>& Answers(const std::string& symbol) {
    static std::vector<std::string> shenzhen =
        duvanto::bench::SimulatedAnswers("sz002066", kAnswers);
    static std::vector<std::string> shanghai =
        duvanto::bench::SimulatedAnswers("sh600000", kAnswers);
    return symbol == "sh600000" ? shanghai : shenzhen;
}

// The lower bound: fields = commas + 1 of the record after the last "=" of the first statement.
std::size_t CountRecordCommas(std::string_view text) {
    std::size_t commas = 0;
    for (const char c : text) {
        if (c == ';') {
            break;
        }
        if (c == '=') {
            commas = 0;
        } else if (c == ',') {
            ++commas;
        }
    }
    return commas;
}

void ParseQuoteRun(benchmark::State& state, const std::string& symbol) {
    const auto& answers = Answers(symbol);
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string& text = answers[i];
        auto fields = duvanto::ParseQuote(text);
        benchmark::DoNotOptimize(fields);
        bytes += text.size();
        i = (i + 1) % answers.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BaselineRun(benchmark::State& state, const std::string& symbol) {
    const auto& answers = Answers(symbol);
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string& text = answers[i];
        benchmark::DoNotOptimize(text.data());
        std::size_t commas = CountRecordCommas(text);
        benchmark::DoNotOptimize(commas);
        bytes += text.size();
        i = (i + 1) % answers.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Both in turn within each iteration, each over the whole cycle of answers (some 50 to 100 µs
// a turn, so the clock reads cost nothing): a spell of slowness weighs on both alike.
// Counters: nanoseconds per record of each.
void PairedRun(benchmark::State& state, const std::string& symbol) {
    const auto& answers = Answers(symbol);
    std::chrono::steady_clock::duration inParse{};
    std::chrono::steady_clock::duration inBound{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& text : answers) {
            auto fields = duvanto::ParseQuote(text);
            benchmark::DoNotOptimize(fields);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const std::string& text : answers) {
            benchmark::DoNotOptimize(text.data());
            std::size_t commas = CountRecordCommas(text);
            benchmark::DoNotOptimize(commas);
        }
        const auto t2 = std::chrono::steady_clock::now();
        inParse += t1 - t0;
        inBound += t2 - t1;
    }
    const double records =
        static_cast<double>(state.iterations()) * static_cast<double>(answers.size());
    const auto perRecord = [records](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / records;
    };
    state.counters["parse_ns"] = perRecord(inParse);
    state.counters["bound_ns"] = perRecord(inBound);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = duvanto::bench::TakeRounds(argc, argv, 5);
    std::vector<std::pair<std::string, duvanto::bench::BenchmarkBody>> families;
    std::vector<Ratio> ratios;
    for (const std::string market : {"Shenzhen", "Shanghai"}) {
        const std::string symbol = market == "Shenzhen" ? "sz002066" : "sh600000";
        families.emplace_back("ParseQuote/" + market,
                              [symbol](benchmark::State& s) { ParseQuoteRun(s, symbol); });
        families.emplace_back("FindRecordCountCommas/" + market,
                              [symbol](benchmark::State& s) { BaselineRun(s, symbol); });
        families.emplace_back("Paired/" + market,
                              [symbol](benchmark::State& s) { PairedRun(s, symbol); });
        ratios.push_back({"ParseQuote/" + market, "FindRecordCountCommas/" + market, 2.0});
        ratios.push_back({"Paired/" + market + ":parse_ns", "Paired/" + market + ":bound_ns", 2.0});
    }
    duvanto::bench::RegisterRounds(rounds, families, benchmark::kNanosecond);
    return duvanto::bench::RunWithRatios(argc, argv, std::move(ratios));
}
