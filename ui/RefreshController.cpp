#include "ui/RefreshController.h"

#include <QNetworkAccessManager>

#include "core/QuoteParser.h"
#include "core/QuoteRequest.h"
#include "core/RuntimeError.h"
#include "ui/QuoteFetcher.h"

namespace duvanto {

std::string DefaultQuoteServiceBase() {
    const QString fromEnvironment = qEnvironmentVariable("DUVANTO_QUOTE_SERVICE");
    if (!fromEnvironment.trimmed().isEmpty()) {
        return fromEnvironment.trimmed().toStdString();
    }
    return std::string(kQuoteServiceBase);
}

RefreshController::RefreshController(CellSink& cells, InputControls& controls,
                                     BrowserOpener& opener, RefreshSettings settings,
                                     QObject* parent)
    : QObject(parent),
      cells_(cells),
      controls_(controls),
      opener_(opener),
      settings_(std::move(settings)),
      network_(new QNetworkAccessManager(this)) {
    if (settings_.quoteServiceBase.empty()) {
        settings_.quoteServiceBase = DefaultQuoteServiceBase();
    }
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(settings_.pollInterval);
    connect(&timer_, &QTimer::timeout, this, &RefreshController::Tick);
}

RefreshController::~RefreshController() {
    // A request still in flight is aborted without calling back.
    request_.reset();
}

void RefreshController::Load() { session_.Load(cells_); }

void RefreshController::Unload() {
    timer_.stop();
    request_.reset();
    Busy = 0;
    session_.Unload();
}

void RefreshController::Start() {
    // The page is drawn at every Start, ticked or not, before any column is shown.
    promo_.SeedFromClock();
    const int page = promo_.Draw();
    if (controls_.tenLevelsTicked()) {
        QueueDepth = 10;
        opener_.OpenInBrowser(PromoPages()[static_cast<std::size_t>(page)]);
    } else {
        QueueDepth = 5;
    }
    QuoteSession::ShowQueueColumns(cells_, QueueDepth);
    controls_.setStartEnabled(false);
    // Timer1 is enabled when this first refresh has ended, unless Stop comes first.
    startPending_ = true;
    if (Busy != 0) {
        // A refresh from before the last Stop is still in flight; its end enables the timer.
        return;
    }
    RefreshQuote();
}

void RefreshController::Stop() {
    timer_.stop();
    startPending_ = false;
    controls_.setStartEnabled(true);
}

void RefreshController::Tick() {
    if (Busy == 0) {
        RefreshQuote();
    }
}

void RefreshController::Label1Click(int /*index*/) { opener_.OpenInBrowser(VendorHomePage()); }

void RefreshController::RefreshQuote() {
    if (Busy != 0) {
        return;  // never two requests in flight
    }
    Busy = -1;
    StockSymbol = ComposeStockSymbol(controls_.shanghaiSelected(), controls_.stockCode());
    const QuoteRequest request = ComposeQuoteRequest(settings_.quoteServiceBase, StockSymbol);
    if (exchangeFactory_) {
        request_ = exchangeFactory_();
    } else {
        request_ = std::make_unique<QuoteFetcher>(*network_, settings_.requestTimeout,
                                                  settings_.maxResponseBytes);
    }
    connect(request_.get(), &QuoteExchange::finished, this,
            &RefreshController::FinishRefreshQuote);
    if (!request_->send(request)) {
        endRefresh(false);  // an address that cannot be used fails the exchange
    }
}

void RefreshController::FinishRefreshQuote(const QuoteAnswer& answer) {
    Q_EMIT answerReceived(answer, StockSymbol);
    // An answer for another stock than the one asked for (a mirror or proxy mixing up
    // requests) must never show as this one: the exchange has failed.
    if (!answer.answered() || !StatementNamesSymbol(answer.text, StockSymbol)) {
        endRefresh(false);
        return;
    }
    try {
        // An empty record is a normal end too: it only clears the flags.
        (void)session_.ProcessResponse(answer.text, StockSymbol, cells_);
    } catch (const RuntimeError&) {
        // The single error exit: the refresh leaves the screen and the kept state as they
        // were. Nothing is shown; the next tick tries again.
        endRefresh(false);
        return;
    }
    endRefresh(true);
}

void RefreshController::endRefresh(bool completed) {
    if (request_) {
        // We may be inside the fetcher's own signal: let it go once control returns.
        request_.release()->deleteLater();
    }
    Busy = 0;
    if (startPending_) {
        startPending_ = false;
        timer_.start();
    }
    Q_EMIT refreshEnded(completed);
}

}  // namespace duvanto
