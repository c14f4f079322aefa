// watch_window --poll SECONDS [--ca FILE] [--watch FILE]: the program as its main sets it up,
// which presses Start once its first frame is out and polls the quote service
// (DUVANTO_QUOTE_SERVICE) for SECONDS; with --watch, the 自选股 window open on the symbols of
// FILE (one per line), polling them every 3 s beside it. Prints what the polling cost:
//   cpu_seconds=<user + system> wall_seconds=<elapsed> refreshes=<ended> list_polls=<n>
//   list_requests=<n> peak_kib=<its peak resident memory> rss_kib=<resident at the end>

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/startup/FirstFrame.h"
#include "bench/support/PollOptions.h"
#include "feed/RefreshController.h"
#include "tests/support/ProcessUsage.h"
#include "watchlist/WatchDesk.h"

namespace {

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"): the process's own figures since its
// exec, which its parent's rusage would mix with the parent's size at the fork.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0 && line.size() > std::strlen(key) && line[std::strlen(key)] == ':')
            return std::atol(line.c_str() + std::strlen(key) + 1);
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto options = duvanto::bench::ReadPollOptions(argc, argv, "watch_window");
    const double pollSeconds = options ? options->pollSeconds : 0;
    duvanto::RefreshSettings settings;
    std::vector<std::string> symbols;
    if (options) {
        settings.trustedCaFile = options->caFile;
        if (!options->watchFile.isEmpty()) {
            // The bench's own file of symbols, written by its parent.
            QFile file(options->watchFile);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                std::fprintf(stderr, "watch_window: cannot read %s\n", qPrintable(options->watchFile));
                return 2;
            }
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.trimmed().isEmpty()) symbols.push_back(line.trimmed().toStdString());
        }
    }
    if (!(pollSeconds > 0)) {
        std::fprintf(stderr, "usage: watch_window --poll SECONDS [--ca FILE] [--watch FILE]\n");
        return 2;
    }

    QApplication app(argc, argv);
    duvanto::SetUpApplication(app);
    duvanto::Program program(settings);
    duvanto::gkMain& window = program.window();

    int refreshes = 0;
    double cpuAtStart = 0;
    int pollsAtStart = 0;
    int requestsAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
    QObject::connect(&program.feed().controller(), &duvanto::RefreshController::refreshEnded, &app,
                     [&](bool) { ++refreshes; });
    duvanto::watch::WatchFeed& feed = program.watchlist().feed();
    duvanto::bench::FirstFrame firstFrame(window, [&] {
        cpuAtStart = duvanto::testing::ProcessCpuSeconds();
        wallAtStart = std::chrono::steady_clock::now();
        pollsAtStart = feed.polls();
        requestsAtStart = feed.requests();
        program.feed().controller().start();
        QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(pollSeconds * 1000)),
                           &app, &QCoreApplication::quit);
    });
    duvanto::StartOptions start;
    start.watch = symbols;
    start.openWatch = !symbols.empty();
    program.start(start);
    const int status = app.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
    std::printf("cpu_seconds=%.6f wall_seconds=%.6f refreshes=%d list_polls=%d list_requests=%d "
                "peak_kib=%ld rss_kib=%ld\n",
                duvanto::testing::ProcessCpuSeconds() - cpuAtStart, wall, refreshes,
                feed.polls() - pollsAtStart, feed.requests() - requestsAtStart, StatusKiB("VmHWM"),
                StatusKiB("VmRSS"));
    return status;
}
