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

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/startup/FirstFrame.h"
#include "app/Program.h"
#include "ui/Translations.h"
#include "ui/gkMain.h"
#include "ui/review/CompanionWindow.h"
#include "ui/review/ReviewDesk.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char* argv[]) {
    double pollSeconds = 0;
    bool companion = false;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--poll") == 0) {
            pollSeconds = std::atof(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--companion") == 0) {
            companion = true;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("duvanto"));
    duvanto::InstallQtTranslations(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.duvanto.Duvanto"));
    duvanto::Program program;
    duvanto::gkMain& window = program.window();
    duvanto::review::ReviewDesk& desk = program.desk();

    int refreshes = 0;
    int completed = 0;
    double cpuAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
    QObject::connect(&window.controller(), &duvanto::RefreshController::refreshEnded, &app,
                     [&](bool ok) {
                         ++refreshes;
                         completed += ok ? 1 : 0;
                     });

    std::function<void()> afterFirstFrame;
    if (pollSeconds > 0) {
        afterFirstFrame = [&] {
            cpuAtStart = CpuSeconds();
            wallAtStart = std::chrono::steady_clock::now();
            window.controller().start();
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
                    CpuSeconds() - cpuAtStart, wall, refreshes, completed);
    }
    return status;
}
