#pragma once

// Alerts as the program offers them: the engine for the stock in view, its conditions kept in
// the settings, the 提醒… dialog and the notifier. The composition root makes one desk with the
// main window and connects it to the feed's typed quotes and outcomes; the desk follows the
// stock of the quotes it is given, and a replayed one alerts only as the user asked.
//
//   auto* alerts = new alerts::AlertDesk(&window, &window);
//   connect(&controller, &RefreshController::quoteShown, alerts, &AlertDesk::onQuoteShown);
//   connect(&controller, &RefreshController::refreshOutcome, alerts,
//           &AlertDesk::onRefreshOutcome);
//   connect(&controller, &RefreshController::pollingChanged, alerts,
//           &AlertDesk::onPollingChanged);

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Alerts.h"
#include "alerts/AlertNotifier.h"
#include "panels/LevelOneFlow.h"
#include "panels/RefreshOutcome.h"

class QWidget;

namespace duvanto::alerts {

class AlertDialog;

// The values of the repeatable --alert option, each read as ParseCondition reads it. `error`,
// when not empty, is the message for standard error (the option, the value and why, in Chinese
// when `chinese`, else in English), and the program exits with status 2.
struct AlertArguments {
    std::vector<Condition> conditions;
    QString error;
};
AlertArguments ParseAlertArguments(const QStringList& values, bool chinese = false);

// Why the session's --alert conditions cannot all be added to the alerts kept for `symbol`: one
// given twice, one already kept, or more than kMaxConditions in all. Empty when they can; the
// message (in Chinese and in English, as ParseAlertArguments words it) goes to standard error
// and the program exits with status 2, since a condition silently left out would never fire.
QString SessionAlertsRefusal(const std::string& symbol, const std::vector<Condition>& conditions);

class AlertDesk final : public QObject {
    Q_OBJECT

public:
    // `window` is raised when a notification is clicked, and parents the dialog. Notifications
    // go through the bus `bus` gives at the first alert; or through `bus` itself.
    explicit AlertDesk(QWidget* window, QObject* parent = nullptr, BusSource bus = SessionBus);
    AlertDesk(QWidget* window, QObject* parent, const QDBusConnection& bus);
    ~AlertDesk() override;

    // The stock whose alerts the dialog edits before any snapshot has named one (the window's
    // code box and market, as the next poll would ask).
    void setSymbolSource(std::function<std::string()> source) { symbolSource_ = std::move(source); }
    // Makes `symbol` the stock in view: its stored alerts are read (once per change).
    void setSymbol(const std::string& symbol);
    const std::string& symbol() const { return engine_.symbol(); }

    // --alert: conditions for the stock given on the command line, for this session, beside
    // the stored ones (one already stored is not added twice). Saved only if the dialog's list
    // is confirmed.
    void addSessionAlerts(const std::string& symbol, const std::vector<Condition>& conditions);

    // 提醒…: opens the dialog (non-modal to the event loop; modal to the window) and applies
    // and saves its list when confirmed. Returns it, for tests.
    AlertDialog* openDialog();

    // The user's own orders to watch at a quote (none when not given).
    using OrderWatchSource = std::function<std::span<const OrderWatch>(const QuoteSnapshot&)>;
    void setOrderWatches(OrderWatchSource source) { orderWatches_ = std::move(source); }

    // The clock of the failing condition's minute (tests step it).
    using ClockSource = std::function<AlertEngine::Clock::time_point()>;
    void setClock(ClockSource clock) { clock_ = std::move(clock); }

    const AlertEngine& engine() const { return engine_; }
    AlertNotifier& notifier() { return *notifier_; }
    // What the status cell's second line says of the latest alert ("" when none, or stale).
    QString statusLine() const;
    // When each condition last fired ("" where it has not), as the dialog shows it.
    const std::vector<QString>& firedAt() const { return firedAt_; }

public Q_SLOTS:
    // The feed's typed quote of a completed refresh: evaluated with the trade-aware estimate's
    // flow at level 1 (while a condition looks at it) and the user's orders. A replayed one
    // alerts only if the user asked for it, marked 回放.
    void onQuoteShown(const duvanto::ShownQuote& shown);
    // Every refresh's outcome: the status input of the failing condition (a replay's are not
    // this session's polling).
    void onRefreshOutcome(const duvanto::RefreshOutcome& outcome);
    // Stopping ends a failing spell (stopped is not failing).
    void onPollingChanged(bool polling);

Q_SIGNALS:
    void statusLineChanged(const QString& line);
    void alertFired(const duvanto::alerts::AlertEvent& event);

private:
    void deliver(std::span<const AlertEvent> events);
    void applyConditions(std::vector<Condition> conditions);
    void raiseWindow();

    QPointer<QWidget> window_;
    AlertNotifier* notifier_ = nullptr;
    AlertEngine engine_;
    std::vector<QString> firedAt_;
    std::function<std::string()> symbolSource_;
    ClockSource clock_ = [] { return AlertEngine::Clock::now(); };
    std::string sessionSymbol_;  // of the --alert conditions
    std::vector<Condition> sessionAlerts_;
    QPointer<AlertDialog> dialog_;
    OrderWatchSource orderWatches_;
    LevelOneFlow levelOne_;
};

}  // namespace duvanto::alerts
