#include "app/Program.h"

#include <QStringList>

#include <cstdio>

#include "feed/RefreshController.h"
#include "window/StatusCell.h"
#include "qtsupport/Translations.h"
#include "alerts/AlertDesk.h"

namespace duvanto {

Program::Program(RefreshSettings settings, BrowserOpener* opener, const QDBusConnection& bus)
    : Program(std::move(settings), opener, alerts::BusSource([bus] { return bus; })) {}

Program::Program(RefreshSettings settings, BrowserOpener* opener, alerts::BusSource bus)
    : window_(std::move(settings), opener),
      desk_(std::make_unique<review::ReviewDesk>(window_)),
      alerts_(new alerts::AlertDesk(&window_, &window_, std::move(bus))) {
    orderInputs_.reserve(alerts::AlertEngine::kMaxOrders);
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

void SetUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("duvanto"));
    InstallQtTranslations(app);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.duvanto.Duvanto"));
}

namespace {

bool Watches(const alerts::AlertEngine& engine, alerts::Kind kind) {
    for (const alerts::Condition& c : engine.conditions())
        if (c.enabled && c.kind == kind)
            return true;
    return false;
}

}  // namespace

void Program::onQuoteShown(const QuoteSnapshot& snapshot) {
    alerts::RefreshInputs inputs;
    // Level 1's flow is worked out only while a condition looks at it; without one it starts
    // again, so that a condition added later compares nothing stale.
    if (Watches(alerts_->engine(), alerts::Kind::LevelOneOrder)) {
        inputs.levelOneKnown =
            levelOne_.update(window_.controller().session().tradeAware(), snapshot);
        inputs.levelOne = levelOne_.changes();
    } else {
        levelOne_.restart();
    }
    // Every order of the user's for this stock and day whose place is known, each watched on
    // its own.
    orderInputs_.clear();
    const MyOrders& orders = desk_->companion().myOrders();
    for (int k = 0; k < orders.count() && orderInputs_.size() < alerts::AlertEngine::kMaxOrders;
         ++k) {
        const MyOrder& order = orders.at(k);
        if (order.symbol != snapshot.symbol || order.date != snapshot.date)
            continue;
        const bool filled = order.state == OrderState::Filled;
        if (!filled && (order.state != OrderState::Resting || !order.aheadKnown))
            continue;
        alerts::MyOrder mine;
        mine.id = order.id;
        mine.filled = filled;
        mine.sharesAhead = order.aheadKnown ? order.aheadShares() : 0;
        mine.bid = order.side == BookSide::Bid;
        mine.price = order.price;
        mine.shares = order.shares;
        mine.notifyFill = desk_->companion().fillNotifies(order.id);
        if (filled && order.endedSeconds >= 0) {
            char at[16];
            std::snprintf(at, sizeof at, "%02d:%02d:%02d", order.endedSeconds / 3600,
                          order.endedSeconds / 60 % 60, order.endedSeconds % 60);
            mine.filledAt = at;
        }
        orderInputs_.push_back(std::move(mine));
    }
    inputs.myOrders = orderInputs_;
    alerts_->evaluate(snapshot, inputs);
}

void Program::start(const StartOptions& options) {
    ApplyStartOptions(window_, options);
    ApplyStartAlerts(window_, *alerts_, options);
    window_.show();
    StartWhenShown(window_, *desk_, options);
}

}  // namespace duvanto
