// bench_startup [--runs N]: starts the window program (startup_window), the same with its
// companion window open (startup_window --companion) and the bare baseline window
// (startup_bare) N times each, interleaved and rotating which goes first, each until its first
// frame (the companion's, when open) is drawn and it quits; reports the medians of the time from
// start to quit, of the CPU time and of the peak resident memory, and the ratios to the
// baseline. One warm-up run of each is not counted. The platform is offscreen unless
// QT_QPA_PLATFORM names another.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "tools/options/Options.h"

namespace {

using duvanto::bench::ChildRun;
using duvanto::bench::Median;
using duvanto::bench::RunChild;

struct Series {
    const char* label;
    std::string program;
    std::vector<std::string> args;
    std::vector<double> wall, cpu, rss;
    int failures = 0;

    void add(const ChildRun& run) {
        if (!run.ok) {
            ++failures;
            return;
        }
        wall.push_back(run.wallSeconds * 1000);
        cpu.push_back(run.cpuSeconds * 1000);
        rss.push_back(run.peakResidentMiB);
    }
};

void PrintRatio(const char* what, double ours, double base, double limit) {
    const double ratio = base > 0 ? ours / base : 0;
    std::printf("  %-28s %8.3f   target < %g  %s\n", what, ratio, limit,
                ratio < limit ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    duvanto::options::Parser parser("bench_startup", "");
    parser.value("--runs", [&runs](const std::string& value) {
        runs = std::max(1, std::atoi(value.c_str()));
        return duvanto::options::Verdict{};
    });
    const auto outcome = parser.parse(argc, argv, std::cerr);
    if (outcome != duvanto::options::Parser::Outcome::Run) {
        const bool help = outcome == duvanto::options::Parser::Outcome::Help;
        std::fprintf(help ? stdout : stderr, "usage: bench_startup [--runs=N]\n");
        return help ? 0 : 2;
    }
    std::vector<std::string> env;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        platform = "offscreen";
    }

    Series bare{"bare window", DUVANTO_STARTUP_BARE, {}, {}, {}, {}};
    Series ours{"duvanto window", DUVANTO_STARTUP_WINDOW, {}, {}, {}, {}};
    Series withCompanion{
        "duvanto + companion", DUVANTO_STARTUP_WINDOW, {"--companion"}, {}, {}, {}};
    // Warm-up: libraries and fonts into the page cache.
    for (const Series* s : {&bare, &ours, &withCompanion})
        RunChild(s->program, s->args, env, false);
    for (int i = 0; i < runs; ++i) {
        // The order rotates, so no program always runs first.
        Series* order[3] = {&bare, &ours, &withCompanion};
        std::rotate(order, order + i % 3, order + 3);
        for (Series* s : order) s->add(RunChild(s->program, s->args, env, false));
    }

    std::printf("Start-up to first frame and quit: %d runs each, interleaved, platform %s\n", runs,
                platform);
    std::printf("  %-28s %14s %14s %18s %9s\n", "", "median wall ms", "median CPU ms",
                "median peak RSS MiB", "failures");
    for (const Series* s : {&bare, &ours, &withCompanion}) {
        std::printf("  %-28s %14.1f %14.1f %18.1f %9d\n", s->label, Median(s->wall), Median(s->cpu),
                    Median(s->rss), s->failures);
    }
    std::printf("ratio duvanto / bare\n");
    PrintRatio("start to quit (wall)", Median(ours.wall), Median(bare.wall), 1.1);
    PrintRatio("peak resident memory", Median(ours.rss), Median(bare.rss), 1.1);
    std::printf("  %-28s %8.3f   (no target)\n", "CPU time",
                Median(bare.cpu) > 0 ? Median(ours.cpu) / Median(bare.cpu) : 0.0);
    PrintRatio("peak memory, companion open", Median(withCompanion.rss), Median(bare.rss), 1.3);
    std::printf("  %-28s %8.3f   (no target)\n", "start to quit, companion open",
                Median(bare.wall) > 0 ? Median(withCompanion.wall) / Median(bare.wall) : 0.0);
    return bare.failures + ours.failures + withCompanion.failures == 0 ? 0 : 1;
}
