// bench_idle [--seconds=S]: the cost of polling. Serves a simulated session of sz002066 (the
// window's default stock) on 127.0.0.1, the clock moving 1.5 s per request, runs the window
// program (startup_window --poll S) against it at the real 1500 ms interval, and reports the
// CPU time the program used while polling as a share of one core. Target: under 0.5 %.
// The server runs in this process, so its work is not counted against the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "tools/quote-sim/SimServer.h"

int main(int argc, char** argv) {
    double seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::atof(argv[i] + 10);
        } else {
            std::fprintf(stderr, "usage: bench_idle [--seconds=S]\n");
            return 2;
        }
    }
    if (!(seconds > 0)) {
        std::fprintf(stderr, "bench_idle: --seconds must be positive\n");
        return 2;
    }

    duvanto::sim::SimOptions options;
    options.port = 0;
    options.step = 1.5;
    options.start = 3600;  // 10:30, a busy book from the first poll
    duvanto::sim::SimServer server(options);

    std::vector<std::string> env{"DUVANTO_QUOTE_SERVICE=" + server.base()};
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        platform = "offscreen";
    }
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%g", seconds);
    const duvanto::bench::ChildRun run =
        duvanto::bench::RunChild(DUVANTO_STARTUP_WINDOW, {"--poll", secondsText}, env, true);

    double cpu = 0;
    double wall = 0;
    int refreshes = 0;
    int completed = 0;
    if (!run.ok ||
        std::sscanf(run.output.c_str(),
                    "cpu_seconds=%lf wall_seconds=%lf refreshes=%d completed=%d", &cpu, &wall,
                    &refreshes, &completed) != 4 ||
        !(wall > 0)) {
        std::fprintf(stderr, "bench_idle: the window program did not report (%s)\n",
                     run.output.c_str());
        return 1;
    }
    const double share = cpu / wall * 100;
    std::printf("Polling %s every 1500 ms for %.1f s, platform %s\n", server.base().c_str(), wall,
                platform);
    std::printf("  refreshes %d (%d completed), CPU %.1f ms while polling, %.2f ms per refresh\n",
                refreshes, completed, cpu * 1000, refreshes > 0 ? cpu * 1000 / refreshes : 0.0);
    std::printf("  whole process: CPU %.1f ms over %.1f s, peak resident %.1f MiB\n",
                run.cpuSeconds * 1000, run.wallSeconds, run.peakResidentMiB);
    std::printf("  share of one core while polling %8.3f %%   target < 0.5 %%  %s\n", share,
                share < 0.5 ? "met" : "NOT MET");
    return 0;
}
