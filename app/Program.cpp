#include "app/Program.h"

#include <QStringList>

#include "ui/RefreshController.h"
#include "ui/StatusCell.h"
#include "ui/alerts/AlertDesk.h"

namespace duvanto {

Program::Program(RefreshSettings settings, BrowserOpener* opener, const QDBusConnection& bus)
    : window_(std::move(settings), opener),
      desk_(std::make_unique<review::ReviewDesk>(window_)),
      alerts_(new alerts::AlertDesk(&window_, &window_, bus)) {
    RefreshController& controller = window_.controller();
    alerts_->setSymbolSource([this] { return window_.askedSymbol(); });
    // After the companion's own connection (made with the desk): the user's orders have then
    // taken the same snapshot.
    QObject::connect(&controller, &RefreshController::quoteShown, alerts_,
                     [this](const QuoteSnapshot& snapshot) { onQuoteShown(snapshot); });
    QObject::connect(&controller, &RefreshController::refreshOutcome, alerts_,
                     &alerts::AlertDesk::onRefreshOutcome);
    QObject::connect(&controller, &RefreshController::pollingChanged, alerts_,
                     &alerts::AlertDesk::onPollingChanged);
    review::ReplaySource& replay = desk_->replay();
    QObject::connect(&replay, &review::ReplaySource::changed, alerts_,
                     [this] { alerts_->setReplaying(desk_->replay().running()); });
    QObject::connect(desk_->actions().alertsAction(), &QAction::triggered, alerts_,
                     [this] { alerts_->openDialog(); });
    QObject::connect(alerts_, &alerts::AlertDesk::statusLineChanged, &window_,
                     [this](const QString& line) {
                         window_.statusCell().model().setAlertLine(line.toStdString());
                         window_.statusCell().refresh();
                     });

    // The chart of a day and an order placed at an earlier time start from today's recording
    // of the stock: the one being written (with every answer so far), else the records
    // folder's. Not while a replay shows another session.
    desk_->companion().setRecordPaths([this](const std::string&) {
        QStringList paths;
        if (desk_->replay().running())
            return paths;
        if (desk_->recording().recording()) {
            desk_->recording().flush();
            if (desk_->recording().recording())
                paths << desk_->recording().path();
        }
        const QString suggested = desk_->actions().suggestedRecordPath();
        if (!paths.contains(suggested))
            paths << suggested;
        return paths;
    });
}

Program::~Program() = default;

void Program::onQuoteShown(const QuoteSnapshot& snapshot) {
    alerts::RefreshInputs inputs;
    inputs.levelOneKnown = levelOne_.update(window_.controller().session().tradeAware(), snapshot);
    inputs.levelOne = levelOne_.changes();
    if (const std::optional<MyOrder> order = desk_->companion().newestOrder();
        order && order->symbol == snapshot.symbol && order->date == snapshot.date &&
        (order->state == OrderState::Resting || order->state == OrderState::Filled)) {
        alerts::MyOrder mine;
        mine.filled = order->state == OrderState::Filled;
        mine.sharesAhead = order->aheadKnown ? order->aheadShares() : 0;
        if (order->aheadKnown || mine.filled)
            inputs.myOrder = mine;
    }
    alerts_->evaluate(snapshot, inputs);
}

void Program::start(const StartOptions& options) {
    ApplyStartOptions(window_, options);
    ApplyStartAlerts(window_, *alerts_, options);
    window_.show();
    StartWhenShown(window_, *desk_, options);
}

}  // namespace duvanto
