#pragma once

// Side-by-side ratios for the benchmark programs. Absolute times drift on a shared machine, so
// every pair that has a target is registered in interleaved rounds (A1 B1 A2 B2 ...): a spell of
// slowness hits both sides of a round alike. The ratio of a pair is the median of its per-round
// ratios of CPU time per iteration; the spread is printed beside it.

#include <benchmark/benchmark.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace duvanto::bench {

// Each side names a family ("ParseQuote/Shenzhen": its CPU time per iteration) or a counter of
// a family ("Refresh/Paired:window_us": the counter's value as reported).
struct Ratio {
    std::string numerator;
    std::string denominator;  // the lower bound or baseline
    double limit = 0;         // target: the median ratio stays below this; 0 for no target
};

using BenchmarkBody = std::function<void(benchmark::State&)>;

// Registers each family as "<family>/round:<r>" for r = 1..rounds, round by round, so the
// families run interleaved. Unit: microseconds, which reads well for every pair here.
inline void RegisterRounds(int rounds,
                           const std::vector<std::pair<std::string, BenchmarkBody>>& families,
                           benchmark::TimeUnit unit = benchmark::kMicrosecond) {
    for (int r = 1; r <= rounds; ++r) {
        for (const auto& [family, body] : families) {
            const std::string name = family + "/round:" + std::to_string(r);
            benchmark::RegisterBenchmark(name.c_str(), body)->Unit(unit);
        }
    }
}

// Takes "--rounds=N" out of the arguments (before benchmark::Initialize sees them).
inline int TakeRounds(int& argc, char** argv, int fallback) {
    int rounds = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    return rounds;
}

inline bool StdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

// The console output as usual, then one line per ratio.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that a saved run reads cleanly.
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(StdoutIsTerminal() ? OO_Defaults : OO_Tabular),
          ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            std::string name = run.benchmark_name();
            if (const std::size_t at = name.find("/round:"); at != std::string::npos) {
                name.resize(at);
            }
            // Seconds per iteration; only ratios are printed, so the unit does not matter.
            const double perIteration =
                run.iterations > 0 ? run.cpu_accumulated_time / static_cast<double>(run.iterations)
                                   : run.cpu_accumulated_time;
            times_[name].push_back(perIteration);
            for (const auto& [counter, value] : run.counters) {
                times_[name + ":" + counter].push_back(value.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-62s %8s %8s %8s  %s\n", "ratio (of CPU times, or of counters)", "median",
                    "min", "max", "target");
        for (const Ratio& ratio : ratios_) {
            const auto& top = times_[ratio.numerator];
            const auto& bottom = times_[ratio.denominator];
            std::vector<double> per;
            for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i) {
                if (bottom[i] > 0) {
                    per.push_back(top[i] / bottom[i]);
                }
            }
            const std::string label = ratio.numerator + " / " + ratio.denominator;
            if (per.empty()) {
                std::printf("%-62s %8s\n", label.c_str(), "not run");
                continue;
            }
            std::sort(per.begin(), per.end());
            const double median = per.size() % 2
                                      ? per[per.size() / 2]
                                      : (per[per.size() / 2 - 1] + per[per.size() / 2]) / 2;
            std::string target = "-";
            if (ratio.limit > 0) {
                char text[48];
                std::snprintf(text, sizeof text, "< %g  %s", ratio.limit,
                              median < ratio.limit ? "met" : "NOT MET");
                target = text;
            }
            std::printf("%-62s %8.3f %8.3f %8.3f  %s\n", label.c_str(), median, per.front(),
                        per.back(), target.c_str());
        }
        std::fflush(stdout);
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, std::vector<double>> times_;
};

// The usual benchmark main with rounds and the ratio lines. Returns 0 whatever the ratios
// are: the figures are for reading, not a pass or fail.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace duvanto::bench
