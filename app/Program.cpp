#include "app/Program.h"

#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

#include <memory>

#include "core/Board.h"

#include "exchange/SuggestClient.h"
#include "feed/RefreshController.h"
#include "qtsupport/Logging.h"
#include "search/StockCompleter.h"
#include "search/StockDirectory.h"
#include "window/StatusCell.h"
#include "qtsupport/Translations.h"
#include "alerts/AlertDesk.h"
#include "watchlist/WatchDesk.h"
#include "watchlist/WatchWindow.h"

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
    {
        // The list polls the same service as the window, with its bounds.
        watch::WatchOptions options;
        const RefreshSettings& main = controller.settings();
        options.feed.serviceBase = main.quoteServiceBase;
        options.feed.timeout = main.requestTimeout;
        options.feed.trustedCaFile = main.trustedCaFile;
        watch_ = std::make_unique<watch::WatchDesk>(options);
    }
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
    QObject::connect(features_->contextMenu().watchlistAction(), &QAction::triggered, watch_.get(),
                     [this] { watch_->openWindow(); });
    QObject::connect(features_->contextMenu().addToWatchlistAction(), &QAction::triggered, watch_.get(),
                     [this] {
                         watch_->openWindow();
                         watch_->add(window_.askedSymbol());
                     });
    QObject::connect(watch_.get(), &watch::WatchDesk::switchRequested, &window_,
                     [this](const QString& symbol) { showStock(symbol); });
    // The companion tells the holding of the stock it shows, at the main window's last price.
    features_->companion().setHoldingLine([this](const QuoteSnapshot& quote) {
        const int64_t price = quote.last > 0 ? quote.last : quote.prevClose;
        return QString::fromStdString(watch_->holdingLine(quote.symbol, price));
    });
    QObject::connect(watch_.get(), &watch::WatchDesk::holdingsChanged, &features_->companion(),
                     [this] { features_->companion().refreshHolding(); });
    // A row's alert goes out as the window's do, named by its stock.
    watch_->setAlertSink(
        [this](const alerts::AlertEvent& event) { alerts_->notifier().notify(event); });
    QObject::connect(alerts_, &alerts::AlertDesk::statusLineChanged, &window_,
                     [this](const QString& line) {
                         window_.statusCell().model().setAlertLine(line.toStdString());
                         window_.statusCell().refresh();
                     });

    // A kept value that could not be read was moved beside the settings: the user is told once,
    // without holding up the polling.
    QObject::connect(&features_->orders(), &orders::OrderTracker::settingsSetAside, &window_,
                     [this](const QString& text) {
                         auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("设置"),
                                                     text, QMessageBox::Ok, &window_);
                         box->setAttribute(Qt::WA_DeleteOnClose);
                         box->setModal(false);
                         box->show();
                     });

    // Completion in the code box: the index of the stocks shown or listed, file
    // DUVANTO_STOCK_INDEX or the data folder's; the suggestions of DUVANTO_SUGGEST_SERVICE, else
    // of the service the quote address implies.
    const QString indexPath = qEnvironmentVariableIsSet("DUVANTO_STOCK_INDEX")
                                  ? qEnvironmentVariable("DUVANTO_STOCK_INDEX")
                                  : search::StockDirectory::DefaultPath();
    stocks_ = new search::StockDirectory(indexPath, &window_);
    if (const QString why = stocks_->load(); !why.isEmpty())
        qCWarning(lcRefresh).noquote() << why;
    SuggestOptions suggest;
    suggest.serviceBase = qEnvironmentVariableIsSet("DUVANTO_SUGGEST_SERVICE")
                              ? qEnvironmentVariable("DUVANTO_SUGGEST_SERVICE").toStdString()
                              : SuggestBaseFor(controller.settings().quoteServiceBase);
    suggestions_ = new SuggestClient(std::move(suggest), &window_);
    completer_ = search::InstallStockSearch(window_, *stocks_, suggestions_);
    // The watchlist's add box completes as the code box does; a stock taken from it is added.
    watch_->setWindowMade([this](watch::WatchWindow& list) {
        auto* completer = new search::StockCompleter(*stocks_, suggestions_, &list);
        completer->attach(list.addBox());
        auto added = std::make_shared<bool>(false);
        QObject::connect(completer, &search::StockCompleter::chosen, &list,
                         [&list, added](StockMarket market, const QString& code, const QString&) {
                             const std::string_view prefix = SymbolPrefix(market);
                             *added = list.addChosen(
                                 QString::fromLatin1(prefix.data(), qsizetype(prefix.size())) + code);
                         });
        // An added stock leaves the box empty, as one typed and added does: once the box has
        // taken the chosen code, which it does from the same signal after this connection.
        QObject::connect(completer->completer(), qOverload<const QString&>(&QCompleter::activated),
                         &list, [&list, added] {
                             if (*added)
                                 QMetaObject::invokeMethod(&list.addBox(), &QLineEdit::clear,
                                                           Qt::QueuedConnection);
                             *added = false;
                         });
    });
    QObject::connect(&controller, &RefreshController::quoteShown, stocks_,
                     [this](const ShownQuote& shown) {
                         if (!shown.replayed())
                             stocks_->noteShown(shown.quote.symbol, shown.quote.name);
                     });

    // The chart of a day and an order placed at an earlier time start from today's recording
    // of the stock: the one being written (with every answer so far), else the records
    // folder's. Not while a replay shows another session.
    const auto recordPaths = [this](const std::string&) {
        QList<QByteArray> paths;
        if (features_->replay().running())
            return paths;
        if (features_->recording().recording()) {
            features_->recording().flush();
            if (features_->recording().recording())
                paths << features_->recording().rawPath();
        }
        const QByteArray suggested = QFile::encodeName(features_->contextMenu().suggestedRecordPath());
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

void Program::showStock(const QString& symbol) {
    window_.setStock(symbol.startsWith(QStringLiteral("sh")), symbol.mid(2));
    window_.raise();
    window_.activateWindow();
    // Stopped, the window starts polling the stock; polling, its next poll asks for it.
    if (!windowFeed_.controller().polling()) window_.pressStart();
}

void Program::start(const StartOptions& options) {
    ApplyStartOptions(window_, options);
    ApplyStartAlerts(window_, *alerts_, options);
    window_.show();
    if (options.openWatch) {
        watch_->addAll(options.watch);
        watch_->openWindow();
    }
    StartWhenShown(window_, *features_, options);
}

}  // namespace duvanto
