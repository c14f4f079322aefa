#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <string>

#include "ui/QuoteExchange.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace duvanto {

// One exchange with the quote service: sends the request, bounds it in time and size, and
// hands back the body decoded to UTF-8. Destroying it aborts a request in flight without
// emitting anything, so no late reply reaches a refresh that has ended.
class QuoteFetcher final : public QuoteExchange {
    Q_OBJECT

public:
    QuoteFetcher(QNetworkAccessManager& network, std::chrono::milliseconds timeout,
                 qint64 maxBytes, QObject* parent = nullptr);
    ~QuoteFetcher() override;

    bool send(const QuoteRequest& request) override;

private:
    void onFinished();
    void fail(QuoteAnswer::Failure cause, const QString& detail);
    void detach();

    QNetworkAccessManager& network_;
    std::chrono::milliseconds timeout_;
    qint64 maxBytes_;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    bool done_ = false;
};

// The body as text: the charset named in the content type when the decoder knows it, else
// GB18030, a superset of the GBK that the service sends.
std::string DecodeQuoteBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace duvanto
