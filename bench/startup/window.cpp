// startup_window: the program as it starts (the same application set-up as its main: Qt's
// translations, the window, its review desk and its alerts), shown until its first frame is
// drawn, then it quits.
//
// With --companion it also opens the companion window (走势与队列) and quits after the
// companion's first frame.
//
// With --poll SECONDS it presses Start once the first frame is out, polls the quote service
// (DUVANTO_QUOTE_SERVICE) for that long, and prints what the polling cost the process:
//   cpu_seconds=<user + system> wall_seconds=<elapsed> refreshes=<ended> completed=<normal ends>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "bench/startup/FirstFrame.h"
#include "bench/support/PollOptions.h"
#include "tests/support/ProcessUsage.h"
#include "window/gkMain.h"
#include "companion/CompanionWindow.h"
#include "app/WindowFeatures.h"


int main(int argc, char* argv[]) {
    const auto options = duvanto::bench::ReadPollOptions(argc, argv, "startup_window");
    if (!options)
        return 2;
    const double pollSeconds = options->pollSeconds;
    const bool companion = options->companion;

    QApplication app(argc, argv);
    duvanto::SetUpApplication(app);
    duvanto::Program program;
    duvanto::gkMain& window = program.window();
    duvanto::review::WindowFeatures& desk = program.features();

    int refreshes = 0;
    int completed = 0;
    double cpuAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
    QObject::connect(&program.feed().controller(), &duvanto::RefreshController::refreshEnded, &app,
                     [&](bool ok) {
                         ++refreshes;
                         completed += ok ? 1 : 0;
                     });

    std::function<void()> afterFirstFrame;
    if (pollSeconds > 0) {
        afterFirstFrame = [&] {
            cpuAtStart = duvanto::testing::ProcessCpuSeconds();
            wallAtStart = std::chrono::steady_clock::now();
            program.feed().controller().start();
            QTimer::singleShot(
                std::chrono::milliseconds(static_cast<long long>(pollSeconds * 1000)), &app,
                &QCoreApplication::quit);
        };
    }
    if (companion) {
        window.show();
        desk.companion().show();
    }
    duvanto::bench::FirstFrame firstFrame(
        companion ? static_cast<QWidget&>(desk.companion().window()) : window, afterFirstFrame);
    program.start({});
    const int status = app.exec();
    if (pollSeconds > 0) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
        std::printf("cpu_seconds=%.6f wall_seconds=%.6f refreshes=%d completed=%d\n",
                    duvanto::testing::ProcessCpuSeconds() - cpuAtStart, wall, refreshes, completed);
    }
    return status;
}
