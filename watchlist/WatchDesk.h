#pragma once

// The watchlist put together: the list, its feed, its file, its window (made when first opened),
// the holdings and alerts of its rows, import and export. The composition root connects it to
// the main window (switchRequested, the context menu's actions) and to the alerts' notifier.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Alerts.h"
#include "core/Watchlist.h"
#include "watchlist/WatchFeed.h"
#include "watchlist/WatchStore.h"

class QWidget;

namespace duvanto::watch {

class WatchWindow;

struct WatchOptions {
    WatchFeedSettings feed;  // its interval is replaced by the setting watchlist/interval
    QString storePath;       // empty: beside the settings file
};

// The setting of the poll interval, in milliseconds.
inline constexpr const char* kIntervalKey = "watchlist/interval";

class WatchDesk final : public QObject {
    Q_OBJECT

public:
    explicit WatchDesk(WatchOptions options = {}, QObject* parent = nullptr);
    ~WatchDesk() override;

    Watchlist& list() { return list_; }
    WatchFeed& feed() { return *feed_; }
    WatchStore& store() { return store_; }
    // The window, made at the first call; it lives as long as the desk.
    WatchWindow& window();
    bool windowOpen() const;
    // Shows the window (and so starts the list's polls) and raises it.
    void openWindow();

    // Adds a stock typed or handed in (also to the group given); the window's note says what
    // came of it. Saves.
    AddResult add(std::string_view symbol, std::optional<std::size_t> group = std::nullopt);
    // Adds several (the command line's --watch): all that are valid, saved once.
    std::size_t addAll(const std::vector<std::string>& symbols);
    // Out of the list, or out of the group given. Saves.
    void remove(const std::vector<std::string>& symbols, std::optional<std::size_t> group);
    // The list was edited in place (a move, a holding typed in a row, a group): save it.
    void edited();

    // 导入…: reads a file of codes, bounded; unknown lines are reported, and the rest are added
    // only once the user agrees. False when nothing was added.
    bool importFile(const QString& path);
    // 导出…: the list's codes and names, written atomically.
    bool exportFile(const QString& path);
    // 持仓…: a small dialog for a row's shares and cost.
    void editHolding(const std::string& symbol);
    // 提醒…: the alerts' own dialog, for a row; only the price and 涨跌幅 conditions are kept.
    void editAlerts(const std::string& symbol);

    // Double-click or Enter on a row: the main window should show this stock.
    void switchTo(const std::string& symbol);

    // Seams for tests: the file dialogs, the questions, the message boxes and the dialogs of a
    // row. A chooser returns "" for cancel.
    using FileChooser = std::function<QString(bool import)>;
    using Confirmer = std::function<bool(const QString& title, const QString& text)>;
    using Messenger = std::function<void(const QString& title, const QString& text)>;
    using HoldingEditor =
        std::function<bool(const std::string& symbol, std::optional<Holding>& holding)>;
    using AlertEditor = std::function<std::optional<std::vector<alerts::Condition>>(
        const std::string& symbol, const std::vector<alerts::Condition>& conditions)>;
    void setFileChooser(FileChooser f) { chooser_ = std::move(f); }
    void setConfirmer(Confirmer f) { confirmer_ = std::move(f); }
    void setMessenger(Messenger f) { messenger_ = std::move(f); }
    void setHoldingEditor(HoldingEditor f) { holdingEditor_ = std::move(f); }
    void setAlertEditor(AlertEditor f) { alertEditor_ = std::move(f); }
    QString chooseFile(bool import);

    // Where the rows' alerts go when they fire (the program's notifier).
    void setAlertSink(std::function<void(const alerts::AlertEvent&)> sink) {
        alertSink_ = std::move(sink);
    }
    // "持仓 1000 股 · 成本 10.05 · 盈亏 +250.00 (+2.50%)" for a listed stock with a holding, at
    // the price given (thousandths of a yuan); empty otherwise.
    std::string holdingLine(const std::string& symbol, int64_t price) const;

Q_SIGNALS:
    void switchRequested(const QString& symbol);
    // Holdings were entered or changed (the companion's line).
    void holdingsChanged();

private:
    void onRowsChanged(const std::vector<std::size_t>& rows);
    void updateActivity();
    void rebuildEngines();
    void tell(const QString& title, const QString& text);

    Watchlist list_;
    WatchStore store_;
    WatchFeed* feed_ = nullptr;
    QPointer<WatchWindow> window_;
    std::map<std::string, alerts::AlertEngine> engines_;  // rows with alerts
    std::function<void(const alerts::AlertEvent&)> alertSink_;
    FileChooser chooser_;
    Confirmer confirmer_;
    Messenger messenger_;
    HoldingEditor holdingEditor_;
    AlertEditor alertEditor_;
};

}  // namespace duvanto::watch
