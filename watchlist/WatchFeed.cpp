#include "watchlist/WatchFeed.h"

#include <QTime>

#include <chrono>

#include <algorithm>

#include "exchange/CurlExchange.h"
#include "exchange/CurlSession.h"
#include "feed/RefreshController.h"

namespace duvanto::watch {
namespace {

// The symbols a request of the list form asks for: the list keeps only "sh"/"sz" and six
// digits, which the composer sends as they are.
std::vector<std::string> AskedBy(const QuoteRequest& request, std::string_view base) {
    std::vector<std::string> symbols;
    std::string_view rest = std::string_view(request.url).substr(std::min(base.size(), request.url.size()));
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        symbols.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return symbols;
}

}  // namespace

WatchFeed::WatchFeed(Watchlist& list, WatchFeedSettings settings, QObject* parent)
    : QObject(parent), list_(list), settings_(std::move(settings)) {
    if (settings_.serviceBase.empty()) settings_.serviceBase = DefaultQuoteServiceBase();
    settings_.interval = std::clamp(settings_.interval, kMinInterval, kMaxInterval);
    timer_.setInterval(settings_.interval);
    connect(&timer_, &QTimer::timeout, this, &WatchFeed::pollNow);
}

WatchFeed::~WatchFeed() = default;

void WatchFeed::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        status_.started(StatusModel::Clock::now());
        timer_.start();
        pollNow();
    } else {
        timer_.stop();
        exchange_.reset();  // dropped without a signal
        pending_.clear();
        status_.stopped();
        failing_ = false;
    }
}

void WatchFeed::setInterval(std::chrono::milliseconds interval) {
    settings_.interval = std::clamp(interval, kMinInterval, kMaxInterval);
    timer_.setInterval(settings_.interval);
}

void WatchFeed::pollNow() {
    if (!active_ || busy() || list_.size() == 0) return;
    pending_ = ComposeListRequests(settings_.serviceBase, list_.symbols());
    // Sent front to back: the last one is taken off the end.
    std::reverse(pending_.begin(), pending_.end());
    changed_.clear();
    pollOutcome_ = {};
    sendNext();
}

void WatchFeed::sendNext() {
    if (!network_) {
        ExchangeLimits limits;
        limits.timeout = settings_.timeout;
        limits.maxBodyBytes = settings_.maxResponseBytes;
        limits.caFile = settings_.trustedCaFile;
        network_ = std::make_shared<CurlSession>(std::move(limits));
    }
    // The exchange that just answered may be the one calling: let it go once control returns.
    if (exchange_) exchange_.release()->deleteLater();
    const QuoteRequest request = std::move(pending_.back());
    pending_.pop_back();
    asked_ = AskedBy(request, settings_.serviceBase);
    exchange_ = std::make_unique<CurlExchange>(network_);
    connect(exchange_.get(), &QuoteExchange::finished, this, &WatchFeed::onAnswer);
    ++requests_;
    if (!exchange_->send(request)) {
        RefreshOutcome outcome;
        outcome.cause = RefreshCause::BadAddress;
        outcome.address = request.url;
        endPoll(outcome);
    }
}

void WatchFeed::onAnswer(const QuoteAnswer& answer) {
    RefreshOutcome outcome;
    outcome.httpStatus = answer.status;
    outcome.detail = answer.detail.toStdString();
    outcome.logDetail = answer.logDetail.toStdString();
    if (!answer.answered()) {
        outcome.cause = ExchangeCause(answer.failure);
        endPoll(outcome);
        return;
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const PollOutcome read = list_.apply(answer.text, asked_, now, changed_);
    pollOutcome_.quoted += read.quoted;
    pollOutcome_.noSuchCode += read.noSuchCode;
    pollOutcome_.unreadable += read.unreadable;
    pollOutcome_.foreign += read.foreign;
    pollOutcome_.missing += read.missing;
    if (!read.answered()) {
        // Nothing in it for any stock asked: a refusal, an error page, another service.
        outcome.cause = answer.status < 200 || answer.status > 299 ? RefreshCause::HttpRefusal
                                                                    : RefreshCause::NotAQuote;
        endPoll(outcome);
        return;
    }
    if (!pending_.empty()) {
        sendNext();
        return;
    }
    outcome.cause = RefreshCause::Quote;
    endPoll(outcome);
}

void WatchFeed::endPoll(const RefreshOutcome& outcome) {
    if (exchange_) exchange_.release()->deleteLater();  // we may be inside its signal
    pending_.clear();
    ++polls_;
    failing_ = !outcome.showsQuote();
    status_.record(outcome, StatusModel::Clock::now(),
                   QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
    // Rows that a failed poll's earlier requests changed are shown all the same: each row
    // holds its own statement's quote.
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    if (!changed_.empty()) Q_EMIT rowsChanged(changed_);
    Q_EMIT pollEnded(!failing_);
}

QString WatchFeed::failureText() const {
    if (!failing_) return {};
    QString text = QString::fromStdString(status_.view(StatusModel::Clock::now()).text);
    text.replace(QLatin1Char('\n'), QStringLiteral(" · "));
    return QStringLiteral("自选股") + text;
}

QString WatchFeed::failureToolTip() const {
    if (!failing_) return {};
    return QString::fromStdString(status_.view(StatusModel::Clock::now()).toolTip);
}

}  // namespace duvanto::watch
