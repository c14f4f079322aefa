#pragma once

#include <memory>

#include "exchange/CurlSession.h"
#include "exchange/QuoteExchange.h"

namespace duvanto {

// One exchange with the quote service over libcurl, on a session that outlives it: the
// controller keeps one session for all its polls, so that they share one connection. Made
// with limits alone, the exchange has a session of its own and a connection of its own.
// Destroying it ends a transfer in flight without emitting anything, and that transfer's
// connection is closed.
class CurlExchange final : public QuoteExchange {
    Q_OBJECT

public:
    explicit CurlExchange(std::shared_ptr<CurlSession> session, QObject* parent = nullptr);
    explicit CurlExchange(ExchangeLimits limits, QObject* parent = nullptr);
    ~CurlExchange() override;

    bool send(const QuoteRequest& request) override;

private:
    std::shared_ptr<CurlSession> session_;
    bool inFlight_ = false;
};

}  // namespace duvanto
