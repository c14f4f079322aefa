#pragma once

// The program put together: the window and its feed, the features built on the window's
// interface and the feed, the alerts, and the wiring between them. main() makes one; tests make
// one to drive the program as it runs.

#include <QApplication>
#include <QDBusConnection>

#include <memory>

#include "app/CommandLine.h"
#include "app/WindowFeatures.h"
#include "app/WindowFeed.h"
#include "alerts/AlertNotifier.h"
#include "orders/OrderWatches.h"
#include "window/gkMain.h"

namespace duvanto {

namespace alerts {
class AlertDesk;
}
namespace search {
class StockCompleter;
class StockDirectory;
}  // namespace search
class SuggestClient;
namespace watch {
class WatchDesk;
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

    gkMain& window() { return windowFeed_.window(); }
    QuoteFeed& feed() { return windowFeed_.feed(); }
    review::WindowFeatures& features() { return *features_; }
    alerts::AlertDesk& alerts() { return *alerts_; }
    // Completion in the code box, and the index of stocks it draws on.
    search::StockCompleter& stockSearch() { return *completer_; }
    search::StockDirectory& stocks() { return *stocks_; }
    // The suggestion client the code box asks; another box (the watchlist's) may share it.
    SuggestClient& suggestions() { return *suggestions_; }
    watch::WatchDesk& watchlist() { return *watch_; }

    // The command line's options, as main() applies them: the stock, the alerts for it, the
    // window shown, then --start, --record or --replay.
    void start(const StartOptions& options);

private:
    // The main window to the watchlist's row: its market and code as a user sets them, and the
    // poll after is a stock switch (the new stock starts afresh).
    void showStock(const QString& symbol);

    WindowFeed windowFeed_;
    gkMain& window_;
    std::unique_ptr<review::WindowFeatures> features_;
    alerts::AlertDesk* alerts_ = nullptr;  // owned by the window
    search::StockDirectory* stocks_ = nullptr;      // owned by the window
    SuggestClient* suggestions_ = nullptr;          // owned by the window
    search::StockCompleter* completer_ = nullptr;  // owned by the window
    std::unique_ptr<watch::WatchDesk> watch_;
    OrderWatches orderWatches_;            // the user's orders, as the alerts watch them
};

}  // namespace duvanto
