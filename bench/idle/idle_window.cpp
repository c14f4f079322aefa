// idle_window --poll SECONDS [--ca FILE]: the program as its main sets it up (Qt's
// translations, the review desk with its companion's feeds, the alerts), which presses Start once its first frame is out, polls the quote
// service (DUVANTO_QUOTE_SERVICE) for SECONDS and prints what the polling cost:
//   cpu_seconds=<user + system> wall_seconds=<elapsed> refreshes=<ended> completed=<normal ends>
// --ca trusts that PEM file of certificate authorities in place of the system's bundle file,
// as the tests' setting does, so that it can poll a local TLS server.

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/Program.h"
#include "bench/startup/FirstFrame.h"
#include "bench/support/PollOptions.h"
#include "tests/support/ProcessUsage.h"


int main(int argc, char* argv[]) {
    const auto options = duvanto::bench::ReadPollOptions(argc, argv, "idle_window");
    const double pollSeconds = options ? options->pollSeconds : 0;
    duvanto::RefreshSettings settings;
    if (options)
        settings.trustedCaFile = options->caFile;
    if (!(pollSeconds > 0)) {
        std::fprintf(stderr, "usage: idle_window --poll SECONDS [--ca FILE]\n");
        return 2;
    }

    QApplication app(argc, argv);
    duvanto::SetUpApplication(app);
    duvanto::Program program(settings);
    duvanto::gkMain& window = program.window();

    int refreshes = 0;
    int completed = 0;
    double cpuAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
    QObject::connect(&program.feed().controller(), &duvanto::RefreshController::refreshEnded, &app,
                     [&](bool ok) {
                         ++refreshes;
                         completed += ok ? 1 : 0;
                     });
    duvanto::bench::FirstFrame firstFrame(window, [&] {
        cpuAtStart = duvanto::testing::ProcessCpuSeconds();
        wallAtStart = std::chrono::steady_clock::now();
        program.feed().controller().start();
        QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(pollSeconds * 1000)),
                           &app, &QCoreApplication::quit);
    });
    program.start({});
    const int status = app.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
    std::printf("cpu_seconds=%.6f wall_seconds=%.6f refreshes=%d completed=%d\n",
                duvanto::testing::ProcessCpuSeconds() - cpuAtStart, wall, refreshes, completed);
    return status;
}
