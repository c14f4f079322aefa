#pragma once

// The end of the program from outside: SIGTERM (a kill, a service manager), SIGINT (Ctrl+C in
// the terminal) and the desktop's logout end it as closing its window does, so that the
// recording is written out and closed and the user's orders saved. A signal handler may do next
// to nothing safely: it writes one byte to a pipe, and the event loop, woken by that byte, does
// the work.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace duvanto {

class StopSignals final : public QObject {
    Q_OBJECT

public:
    // `stop` runs in the event loop once per request to end (closing the window; it must be
    // safe to run twice). Installs the handlers of SIGTERM and SIGINT, and follows the
    // session manager's commitDataRequest and the application's aboutToQuit.
    explicit StopSignals(std::function<void()> stop, QObject* parent = nullptr);
    ~StopSignals() override;

private:
    void onSignal();

    std::function<void()> stop_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace duvanto
