#include "exchange/CurlExchange.h"

#include <utility>

namespace duvanto {

CurlExchange::CurlExchange(std::shared_ptr<CurlSession> session, QObject* parent)
    : QuoteExchange(parent), session_(std::move(session)) {}

CurlExchange::CurlExchange(ExchangeLimits limits, QObject* parent)
    : CurlExchange(std::make_shared<CurlSession>(std::move(limits)), parent) {}

CurlExchange::~CurlExchange() {
    if (inFlight_) {
        session_->abandon();
    }
}

bool CurlExchange::send(const QuoteRequest& request) {
    if (inFlight_) {
        return false;
    }
    inFlight_ = session_->start(request, [this](const QuoteAnswer& answer) {
        inFlight_ = false;
        Q_EMIT finished(answer);
    });
    return inFlight_;
}

}  // namespace duvanto
