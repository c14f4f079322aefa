#include "feed/RefreshController.h"

#include <optional>

#include "core/Board.h"
#include "core/QuoteParser.h"
#include "core/QuotePlausibility.h"
#include "core/QuoteRequest.h"
#include "core/RuntimeError.h"
#include "exchange/CurlExchange.h"
#include "exchange/QuoteBody.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {


bool ErrorStatus(int status) {
    return status < 200 || status > 299;
}

// An answer that showed no quote: a refusal when its status says so, else by the error.
RefreshCause AnswerCause(int status, const RuntimeError* error) {
    if (ErrorStatus(status)) {
        return RefreshCause::HttpRefusal;
    }
    if (!error) {
        return RefreshCause::EmptyRecord;
    }
    if (IsRecordFormError(*error)) {
        return RefreshCause::NotAQuote;
    }
    const std::string& operation = error->operation();
    if (operation.empty() || operation == "cell" || operation.rfind("FIFOStack", 0) == 0) {
        return RefreshCause::Fault;
    }
    return RefreshCause::Conversion;
}

// An exchange that answers with a recorded answer instead of the network, as the network would:
// later, from the event loop, exactly once, its body decoded by its content type.
class RecordedExchange final : public QuoteExchange {
public:
    explicit RecordedExchange(const RecordedAnswer* recorded) {
        if (!recorded)
            return;
        QuoteAnswer answer;
        if (recorded->oversize) {
            // The live exchange would have refused a body this large: so does its replay.
            answer.failure = QuoteAnswer::Failure::TooLarge;
            answer.detail = QStringLiteral("记录的应答超过 1 MiB 的上限");
            answer.logDetail = QStringLiteral("the recorded answer exceeds the 1 MiB limit");
            answer_ = std::move(answer);
            return;
        }
        answer.status = recorded->status;
        answer.contentType = QByteArray::fromStdString(recorded->contentType);
        answer.body = QByteArray::fromStdString(recorded->body);
        answer.text = DecodeQuoteBody(answer.body, answer.contentType);
        answer_ = std::move(answer);
    }

    bool send(const QuoteRequest&) override {
        if (!answer_)
            return false;
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(*answer_); });
        return true;
    }

private:
    std::optional<QuoteAnswer> answer_;
};

}  // namespace

RefreshCause ExchangeCause(QuoteAnswer::Failure failure) {
    switch (failure) {
        case QuoteAnswer::Failure::Resolve:
            return RefreshCause::Resolve;
        case QuoteAnswer::Failure::Connect:
            return RefreshCause::Connect;
        case QuoteAnswer::Failure::Timeout:
            return RefreshCause::Timeout;
        case QuoteAnswer::Failure::Tls:
            return RefreshCause::Tls;
        case QuoteAnswer::Failure::TooLarge:
            return RefreshCause::TooLarge;
        case QuoteAnswer::Failure::Redirect:
            return RefreshCause::Redirect;
        case QuoteAnswer::Failure::Library:
            return RefreshCause::Library;
        case QuoteAnswer::Failure::Proxy:
            return RefreshCause::Proxy;
        case QuoteAnswer::Failure::NotHttp:
            return RefreshCause::NotHttp;
        case QuoteAnswer::Failure::Reset:
            return RefreshCause::Reset;
        default:
            return RefreshCause::Broken;
    }
}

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
      settings_(std::move(settings)) {
    if (settings_.quoteServiceBase.empty()) {
        settings_.quoteServiceBase = DefaultQuoteServiceBase();
    }
    liveClock_.start();
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(settings_.pollInterval);
    connect(&timer_, &QTimer::timeout, this, &RefreshController::tick);
}

RefreshController::~RefreshController() {
    // A request still in flight is aborted without calling back.
    request_.reset();
}

void RefreshController::Load() {
    session_.Load(cells_);
}

void RefreshController::Unload() {
    timer_.stop();
    request_.reset();
    Busy = 0;
    session_.Unload();
}

void RefreshController::start() {
    // The page is drawn at every Start, ticked or not, before any column is shown.
    promo_.SeedFromClock();
    const int page = promo_.Draw();
    if (controls_.tenLevelsTicked()) {
        QueueDepth = 10;
        opener_.OpenInBrowser(PromoPages()[static_cast<std::size_t>(page)]);
    } else {
        QueueDepth = 5;
    }
    if (afreshPending_) {
        afreshPending_ = false;
        session_.reset();
        Q_EMIT sessionReset();
    }
    QuoteSession::showQueueColumns(cells_, QueueDepth);
    controls_.setStartEnabled(false);
    polling_ = true;
    Q_EMIT pollingChanged(true);
    // Timer1 is enabled when this first refresh has ended, unless Stop comes first.
    startPending_ = true;
    if (Busy != 0) {
        // A refresh from before the last Stop is still in flight; its end enables the timer.
        return;
    }
    RefreshQuote();
}

void RefreshController::stop() {
    timer_.stop();
    startPending_ = false;
    polling_ = false;
    controls_.setStartEnabled(true);
    Q_EMIT pollingChanged(false);
}

void RefreshController::tick() {
    if (Busy == 0) {
        RefreshQuote();
    }
}

void RefreshController::setPollSource(PollSource* source) {
    if (source_ != source && Busy != 0 && requestFromSource_) {
        // The old source's answer may already wait in the event loop: deleting the exchange
        // drops it, so it can never be taken for the next source's (or the network's).
        request_.reset();
        Busy = 0;
        requestFromSource_ = false;
    }
    source_ = source;
    // A paced poll is one wait at a time; the network's polls come every interval.
    timer_.setSingleShot(source_ != nullptr);
    if (!source_)
        timer_.setInterval(settings_.pollInterval);
}

void RefreshController::repace() {
    if (!polling_ || !source_ || startPending_)
        return;  // the first refresh's end, or the next Start, asks
    schedulePoll();
}

void RefreshController::schedulePoll() {
    if (!source_) {
        timer_.setInterval(settings_.pollInterval);
        timer_.start();
        return;
    }
    timer_.setInterval(source_->nextPollWait());
    if (source_->pollsHeld())
        timer_.stop();
    else if (Busy == 0)
        timer_.start();
}

void RefreshController::label1Click(int /*index*/) {
    opener_.OpenInBrowser(VendorHomePage());
}

void RefreshController::RefreshQuote() {
    if (Busy != 0) {
        return;  // never two requests in flight
    }
    Busy = -1;
    // A recording asks for the stock it recorded; the network for the one the controls name, in
    // the market its code belongs to.
    std::string recorded = source_ ? source_->stockSymbol() : std::string();
    StockSymbol = !recorded.empty()
                      ? std::move(recorded)
                      : ComposeAskedSymbol(controls_.shanghaiSelected(), controls_.stockCode());
    // Another stock than the one on screen: until its first answer the window shows nothing of
    // the old one (the comparisons start afresh as well: see QuoteSession).
    if (!source_ && !session_.symbol().empty() && StockSymbol != session_.symbol() &&
        StockSymbol != blankedFor_) {
        ShowNoStock(cells_);
        blankedFor_ = StockSymbol;
    }
    const QuoteRequest request = ComposeQuoteRequest(settings_.quoteServiceBase, StockSymbol);
    outcome_ = RefreshOutcome{};
    outcome_.symbol = StockSymbol;
    outcome_.address = request.url;
    quoteShown_ = false;
    requestFromSource_ = source_ != nullptr;
    if (source_) {
        request_ = std::make_unique<RecordedExchange>(source_->nextAnswer());
    } else if (exchangeFactory_) {
        request_ = exchangeFactory_();
    } else {
        if (!network_) {
            ExchangeLimits limits;
            limits.timeout = settings_.requestTimeout;
            limits.maxBodyBytes = settings_.maxResponseBytes;
            limits.caFile = settings_.trustedCaFile;
            network_ = std::make_shared<CurlSession>(std::move(limits));
        }
        request_ = std::make_unique<CurlExchange>(network_);
    }
    connect(request_.get(), &QuoteExchange::finished, this, &RefreshController::finishRefreshQuote);
    if (!request_->send(request)) {
        outcome_.cause = RefreshCause::BadAddress;
        endRefresh(false);  // an address that cannot be used fails the exchange
    }
}

void RefreshController::finishRefreshQuote(const QuoteAnswer& answer) {
    outcome_.origin = origin();
    Q_EMIT answerReceived(answer, StockSymbol, outcome_.origin);
    outcome_.httpStatus = answer.status;
    outcome_.detail = answer.detail.toStdString();
    outcome_.logDetail = answer.logDetail.toStdString();
    if (!answer.answered()) {
        outcome_.cause = ExchangeCause(answer.failure);
        endRefresh(false);
        return;
    }
    // The first statement is read once: its name here, its record by the session.
    const QuoteStatement statement = ReadStatement(answer.text);
    // An answer for another stock than the one asked for (a mirror or proxy mixing up
    // requests) must never show as this one: the exchange has failed.
    if (!statement.namesSymbol(StockSymbol)) {
        outcome_.cause =
            ErrorStatus(answer.status) ? RefreshCause::HttpRefusal : RefreshCause::NotAQuote;
        const std::string shown = ShortText(answer.text, RuntimeError::kMaxOffendingChars);
        outcome_.detail = "应答说的是别的股票：" + shown;
        outcome_.logDetail = "the answer is for another stock: " + shown;
        endRefresh(false);
        return;
    }
    try {
        // An empty record is a normal end too: it only clears the flags.
        if (session_.processResponse(statement, StockSymbol, cells_)) {
            // The status tells the quote's time as the snapshot reads it.
            const QuoteSnapshot& shown = session_.snapshot();
            outcome_.quoteDate = shown.date;
            outcome_.quoteTime = QuoteClock(shown);
            quoteShown_ = session_.snapshotComplete();
            // A figure no quote can hold is shown as received, but nothing builds on it: one
            // such price would set the chart's scale for the day, book trades, fire alerts.
            if (quoteShown_) {
                if (const auto doubt = ImplausibleQuote(shown)) {
                    quoteShown_ = false;
                    outcome_.setAside = QuoteDoubtText(*doubt);
                }
            }
            outcome_.cause = RefreshCause::Quote;  // whatever the status: a record is a record
        } else {
            outcome_.cause = AnswerCause(answer.status, nullptr);
        }
    } catch (const RuntimeError& error) {
        // The single error exit: the refresh leaves the screen and the kept state as they
        // were. The status cell says why; the next tick tries again.
        outcome_.cause = AnswerCause(answer.status, &error);
        outcome_.errorNumber = error.code();
        outcome_.errorContext = error.context();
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
    // The next poll's wait is settled before anyone hears of the end, so that nothing a
    // listener does depends on the order in which the listeners run.
    if (startPending_ || (polling_ && source_)) {
        startPending_ = false;
        schedulePoll();
    }
    // Where it came from is settled at its end: an answer still out when a replay took the
    // network's place is the replay's, as everything it shows from then on.
    outcome_.origin = origin();
    Q_EMIT refreshEnded(completed);
    if (completed && quoteShown_) {
        const long long receivedMs = outcome_.origin == QuoteOrigin::Replay
                                         ? (source_ ? source_->answerReceivedMs() : -1)
                                         : liveClock_.elapsed();
        Q_EMIT quoteShown(ShownQuote{session_.snapshot(), outcome_.origin, session_.tradeAware(),
                                     receivedMs});
    }
    Q_EMIT refreshOutcome(outcome_);
}

}  // namespace duvanto
