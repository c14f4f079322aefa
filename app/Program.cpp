#include "app/Program.h"

#include <QStringList>

#include "feed/RefreshController.h"
#include "window/StatusCell.h"
#include "qtsupport/Translations.h"
#include "alerts/AlertDesk.h"

namespace duvanto {

Program::Program(RefreshSettings settings, BrowserOpener* opener, const QDBusConnection& bus)
    : Program(std::move(settings), opener, alerts::BusSource([bus] { return bus; })) {}

Program::Program(RefreshSettings settings, BrowserOpener* opener, alerts::BusSource bus)
    : windowFeed_(std::move(settings), opener),
      window_(windowFeed_.window()),
      features_(std::make_unique<review::WindowFeatures>(window_, windowFeed_.controller())),
      alerts_(new alerts::AlertDesk(&window_, &window_, std::move(bus))),
      orderWatches_(features_->orders().myOrders(),
                    [this](int id) { return features_->orders().fillNotifies(id); }) {
    RefreshController& controller = windowFeed_.controller();
    alerts_->setSymbolSource([this] { return window_.askedSymbol(); });
    alerts_->setOrderWatches(
        [this](const QuoteSnapshot& quote) { return orderWatches_.watch(quote); });
    // After the companion's own connection (made with the features): the user's orders have then
    // taken the same quote.
    QObject::connect(&controller, &RefreshController::quoteShown, alerts_,
                     &alerts::AlertDesk::onQuoteShown);
    QObject::connect(&controller, &RefreshController::refreshOutcome, alerts_,
                     &alerts::AlertDesk::onRefreshOutcome);
    QObject::connect(&controller, &RefreshController::pollingChanged, alerts_,
                     &alerts::AlertDesk::onPollingChanged);
    QObject::connect(features_->contextMenu().alertsAction(), &QAction::triggered, alerts_,
                     [this] { alerts_->openDialog(); });
    QObject::connect(alerts_, &alerts::AlertDesk::statusLineChanged, &window_,
                     [this](const QString& line) {
                         window_.statusCell().model().setAlertLine(line.toStdString());
                         window_.statusCell().refresh();
                     });

    // The chart of a day and an order placed at an earlier time start from today's recording
    // of the stock: the one being written (with every answer so far), else the records
    // folder's. Not while a replay shows another session.
    const auto recordPaths = [this](const std::string&) {
        QStringList paths;
        if (features_->replay().running())
            return paths;
        if (features_->recording().recording()) {
            features_->recording().flush();
            if (features_->recording().recording())
                paths << features_->recording().path();
        }
        const QString suggested = features_->contextMenu().suggestedRecordPath();
        if (!paths.contains(suggested))
            paths << suggested;
        return paths;
    };
    features_->companion().chart().setRecordPaths(recordPaths);
    features_->orders().setRecordPaths(recordPaths);
}

Program::~Program() = default;

void SetUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("duvanto"));
    InstallQtTranslations(app);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.duvanto.Duvanto"));
}

void Program::start(const StartOptions& options) {
    ApplyStartOptions(window_, options);
    ApplyStartAlerts(window_, *alerts_, options);
    window_.show();
    StartWhenShown(window_, *features_, options);
}

}  // namespace duvanto
