#include "alerts/AlertDesk.h"

#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include "core/AlertFile.h"
#include "core/QuoteSnapshot.h"
#include "alerts/AlertDialog.h"
#include "alerts/AlertLog.h"
#include "alerts/AlertNotifier.h"
#include "alerts/AlertSettings.h"
#include "panels/RefreshOutcome.h"
#include "qtsupport/QtText.h"

namespace duvanto::alerts {

AlertArguments ParseAlertArguments(const QStringList& values, bool chinese) {
    AlertArguments result;
    for (const QString& value : values) {
        const Parsed<Condition> parsed = ParseCondition(value.toStdString());
        if (!parsed) {
            result.conditions.clear();
            result.error = chinese ? QStringLiteral("--alert “%1”：%2").arg(value.left(64), Q(parsed.error.zh))
                                   : QStringLiteral("--alert '%1': %2").arg(value.left(64), Q(parsed.error.en));
            return result;
        }
        if (result.conditions.size() >= kMaxConditions) {
            result.conditions.clear();
            result.error = chinese ? QStringLiteral("--alert：提醒过多（每只股票最多 %1 条）").arg(kMaxConditions)
                                   : QStringLiteral("--alert: too many alerts, %1 at most for one stock")
                                         .arg(kMaxConditions);
            return result;
        }
        result.conditions.push_back(*parsed.value);
    }
    return result;
}

QString SessionAlertsRefusal(const std::string& symbol, const std::vector<Condition>& conditions) {
    if (conditions.empty())
        return {};
    QSettings settings = ProgramSettings();
    const StoredAlerts stored = ReadAlerts(settings, Q(symbol));
    std::vector<Condition> all = stored.conditions;
    for (const Condition& c : conditions) {
        const QString shown = Q(ConditionText(c));
        const bool kept = std::find(stored.conditions.begin(), stored.conditions.end(), c) !=
                          stored.conditions.end();
        if (std::find(all.begin(), all.end(), c) != all.end()) {
            return kept ? QStringLiteral("--alert '%1': %2 已保存这条提醒 (%2 keeps this alert already)")
                              .arg(shown, Q(symbol))
                        : QStringLiteral("--alert '%1': 重复给出 (given twice)").arg(shown);
        }
        if (all.size() >= kMaxConditions) {
            return QStringLiteral("--alert '%1': %2 已有 %3 条提醒，每只股票最多 %4 条 (%2 has %3 "
                                  "alerts, %4 at most for one stock)")
                .arg(shown, Q(symbol))
                .arg(all.size())
                .arg(kMaxConditions);
        }
        all.push_back(c);
    }
    return {};
}

AlertDesk::AlertDesk(QWidget* window, QObject* parent, const QDBusConnection& bus)
    : AlertDesk(window, parent, BusSource([bus] { return bus; })) {}

AlertDesk::AlertDesk(QWidget* window, QObject* parent, BusSource bus)
    : QObject(parent), window_(window), notifier_(new AlertNotifier(std::move(bus), this)) {
    connect(notifier_, &AlertNotifier::activated, this, &AlertDesk::raiseWindow);
    connect(notifier_, &AlertNotifier::statusLineChanged, this, &AlertDesk::statusLineChanged);
    QSettings settings = ProgramSettings();
    engine_.setReplayAlerts(settings.value(ReplayAlertsKey(), false).toBool());
}

AlertDesk::~AlertDesk() = default;

QString AlertDesk::statusLine() const {
    return notifier_->statusLine();
}

void AlertDesk::setSymbol(const std::string& symbol) {
    if (symbol == engine_.symbol())
        return;
    engine_.setSymbol(symbol);
    QSettings settings = ProgramSettings();
    StoredAlerts stored = ReadAlerts(settings, Q(symbol));
    if (!stored.error.isEmpty()) {
        // Kept aside, not left to be written over by the next save, and told once: the next
        // start finds nothing to refuse.
        const QString path = SetAsideSetting(settings, AlertsKey(Q(symbol)),
                                             settings.value(AlertsKey(Q(symbol))), stored.error);
        qCWarning(lcAlert).noquote() << "the stored alerts of" << Q(symbol)
                                     << "are not used:" << stored.error << "; set aside in" << path;
        const QString text =
            path.isEmpty()
                ? QStringLiteral("保存的 %1 的提醒无法读取（%2），未能另存，仍留在设置中。")
                      .arg(Q(symbol), stored.error)
                : QStringLiteral("保存的 %1 的提醒无法读取（%2），已移到 %3。")
                      .arg(Q(symbol), stored.error, path);
        if (window_) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提醒"), text,
                                        QMessageBox::Ok, window_);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }
    }
    if (symbol == sessionSymbol_) {
        for (const Condition& c : sessionAlerts_) {
            if (stored.conditions.size() < kMaxConditions &&
                std::find(stored.conditions.begin(), stored.conditions.end(), c) ==
                    stored.conditions.end())
                stored.conditions.push_back(c);
        }
    }
    applyConditions(std::move(stored.conditions));
}

void AlertDesk::addSessionAlerts(const std::string& symbol,
                                 const std::vector<Condition>& conditions) {
    sessionSymbol_ = symbol;
    sessionAlerts_ = conditions;
    if (symbol == engine_.symbol()) {
        std::vector<Condition> list = engine_.conditions();
        for (const Condition& c : conditions) {
            if (list.size() < kMaxConditions && std::find(list.begin(), list.end(), c) == list.end())
                list.push_back(c);
        }
        applyConditions(std::move(list));
    } else {
        setSymbol(symbol);
    }
}

void AlertDesk::applyConditions(std::vector<Condition> conditions) {
    // The times each kept condition last fired follow it; a new one has none.
    std::vector<QString> fired(conditions.size());
    const std::vector<Condition>& before = engine_.conditions();
    std::vector<bool> taken(before.size(), false);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        for (std::size_t j = 0; j < before.size(); ++j) {
            if (!taken[j] && before[j] == conditions[i] && j < firedAt_.size()) {
                taken[j] = true;
                fired[i] = firedAt_[j];
                break;
            }
        }
    }
    if (engine_.setConditions(std::move(conditions)))
        firedAt_ = std::move(fired);
}

AlertDialog* AlertDesk::openDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return dialog_;
    }
    if (symbolSource_) {
        const std::string wanted = symbolSource_();
        if (IsSymbol(wanted))
            setSymbol(wanted);
    }
    if (!IsSymbol(engine_.symbol())) {
        QMessageBox::information(window_, QStringLiteral("提醒"),
                                 QStringLiteral("请先输入六位股票代码并选择市场。"));
        return nullptr;
    }
    const QString symbol = Q(engine_.symbol());
    dialog_ = new AlertDialog(symbol, engine_.conditions(), firedAt_, engine_.replayAlerts(),
                              window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    AlertDialog* dialog = dialog_;
    connect(dialog, &QDialog::accepted, this, [this, dialog, symbol] {
        const std::optional<std::vector<Condition>> list = dialog->conditions();
        if (!list || Q(engine_.symbol()) != symbol)
            return;  // another stock came into view meanwhile: the list was not for it
        QSettings settings = ProgramSettings();
        // 确定 without an edit keeps what is kept as it was: the session's --alert conditions
        // shown in the list stay the session's. A list the user changed is saved as shown.
        if (*list != engine_.conditions())
            WriteAlerts(settings, symbol, *list);
        settings.setValue(ReplayAlertsKey(), dialog->replayAlerts());
        engine_.setReplayAlerts(dialog->replayAlerts());
        applyConditions(*list);
    });
    dialog_->open();
    return dialog_;
}

namespace {

bool Watches(const AlertEngine& engine, Kind kind) {
    for (const Condition& c : engine.conditions())
        if (c.enabled && c.kind == kind)
            return true;
    return false;
}

}  // namespace

void AlertDesk::onQuoteShown(const ShownQuote& shown) {
    const QuoteSnapshot& snapshot = shown.quote;
    RefreshInputs inputs;
    // Level 1's flow is worked out only while a condition looks at it; without one it starts
    // again, so that a condition added later compares nothing stale.
    if (Watches(engine_, Kind::LevelOneOrder)) {
        inputs.levelOneKnown = levelOne_.update(shown.trades, snapshot);
        inputs.levelOne = levelOne_.changes();
    } else {
        levelOne_.restart();
    }
    if (orderWatches_)
        inputs.watchedOrders = orderWatches_(snapshot);
    if (snapshot.symbol.empty())
        return;
    const bool replayed = shown.replayed();
    // A replay that shows another stock does not make it the stock in view of the alerts.
    if (snapshot.symbol != engine_.symbol()) {
        if (replayed)
            return;
        setSymbol(snapshot.symbol);
    }
    deliver(engine_.onQuote(snapshot, inputs, replayed));
}

void AlertDesk::onRefreshOutcome(const RefreshOutcome& outcome) {
    // A replay's recorded failures are not this session's polling.
    if (outcome.replayed())
        return;
    deliver(engine_.onStatus(!outcome.showsQuote(), clock_()));
}

void AlertDesk::onPollingChanged(bool polling) {
    if (!polling)
        deliver(engine_.onStatus(false, clock_()));
}

void AlertDesk::deliver(std::span<const AlertEvent> events) {
    for (const AlertEvent& event : events) {
        if (event.index < firedAt_.size()) {
            QString when = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
            if (!event.quoteTime.empty())
                when += QStringLiteral("（行情 %1）").arg(Q(event.quoteTime).left(8));
            if (event.replay)
                when += QStringLiteral(" 回放");
            firedAt_[event.index] = when;
        }
        notifier_->notify(event);
        Q_EMIT alertFired(event);
    }
}

void AlertDesk::raiseWindow() {
    if (!window_)
        return;
    QWidget* top = window_->window();
    top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    top->show();
    top->raise();
    top->activateWindow();
}

}  // namespace duvanto::alerts
