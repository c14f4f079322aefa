#include "app/StopSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "qtsupport/Logging.h"

namespace duvanto {

namespace {

#ifndef _WIN32
int gPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // Non-blocking: a second signal while the first is still unread is one stop all the same.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}
#endif

}  // namespace

StopSignals::StopSignals(std::function<void()> stop, QObject* parent)
    : QObject(parent), stop_(std::move(stop)) {
#ifndef _WIN32
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcRefresh) << "no pipe for the stop signals:" << std::strerror(errno);
    } else {
        notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::onSignal);
        struct sigaction action {};
        action.sa_handler = &OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
#endif
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Logout: the session manager asks the program to save before it is ended.
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { stop_(); });
    }
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop_(); });
}

StopSignals::~StopSignals() {
#ifndef _WIN32
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
#endif
}

void StopSignals::onSignal() {
#ifndef _WIN32
    char bytes[16];
    int signal = 0;
    for (ssize_t n; (n = ::read(gPipe[0], bytes, sizeof bytes)) > 0;) signal = bytes[n - 1];
    qCInfo(lcRefresh).noquote() << (signal == SIGINT ? "SIGINT" : "SIGTERM")
                                << "received: the window closes, the recording and the orders are saved";
#endif
    stop_();
    QCoreApplication::quit();
}

}  // namespace duvanto
