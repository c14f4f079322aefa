#pragma once

// The program put together: the window, the review desk built on the window's interface, the
// alerts, and the wiring between them. main() makes one; tests make one to drive the program as
// it runs.

#include <QApplication>
#include <QDBusConnection>

#include <memory>
#include <vector>

#include "app/CommandLine.h"
#include "core/Alerts.h"
#include "alerts/AlertNotifier.h"
#include "window/gkMain.h"
#include "panels/LevelOneFlow.h"
#include "app/ReviewDesk.h"

namespace duvanto {

namespace alerts {
class AlertDesk;
}

// The application object as the program sets it up before its window exists: its name, Qt's own
// dialogs in Chinese, and the desktop entry its windows belong to. No display name: Qt would
// append it to every window title, and the title is the quote's.
void SetUpApplication(QApplication& app);

class Program final {
public:
    // Notifications go through the bus `bus` gives at the first alert (the session bus by
    // default); or through `bus` itself.
    explicit Program(RefreshSettings settings = {}, BrowserOpener* opener = nullptr,
                     alerts::BusSource bus = alerts::SessionBus);
    Program(RefreshSettings settings, BrowserOpener* opener, const QDBusConnection& bus);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    gkMain& window() { return window_; }
    review::ReviewDesk& desk() { return *desk_; }
    alerts::AlertDesk& alerts() { return *alerts_; }

    // The command line's options, as main() applies them: the stock, the alerts for it, the
    // window shown, then --start, --record or --replay.
    void start(const StartOptions& options);

private:
    void onQuoteShown(const QuoteSnapshot& snapshot);

    gkMain window_;
    std::unique_ptr<review::ReviewDesk> desk_;
    alerts::AlertDesk* alerts_ = nullptr;  // owned by the window
    LevelOneFlow levelOne_;
    std::vector<alerts::MyOrder> orderInputs_;  // the user's orders, as the alerts read them
};

}  // namespace duvanto
