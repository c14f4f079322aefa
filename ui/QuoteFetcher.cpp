#include "ui/QuoteFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

namespace duvanto {
namespace {

QByteArray CharsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray name = p.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\''))) {
                name = name.mid(1, name.size() - 2);
            }
            return name;
        }
    }
    return {};
}

// An answer arrived when the server sent a status line; content and server errors (403, 404,
// 500...) still carry a body that the parser judges.
bool IsAnswer(const QNetworkReply& reply) {
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return false;
    }
    const auto e = reply.error();
    return e == QNetworkReply::NoError ||
           (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

std::string DecodeQuoteBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = CharsetOf(contentType).toLower();
    QStringDecoder decoder;
    // GBK and GB2312 bodies go through the GB18030 decoder, which reads both.
    if (!charset.isEmpty() && charset != "gbk" && charset != "gb2312" && charset != "x-gbk") {
        decoder = QStringDecoder(charset.constData());
    }
    if (!decoder.isValid()) {
        decoder = QStringDecoder("GB18030");
    }
    const QString text = decoder.decode(body);
    return text.toStdString();
}

QuoteFetcher::QuoteFetcher(QNetworkAccessManager& network, std::chrono::milliseconds timeout,
                           qint64 maxBytes, QObject* parent)
    : QuoteExchange(parent), network_(network), timeout_(timeout), maxBytes_(maxBytes) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        fail(QuoteAnswer::Failure::Timeout, QStringLiteral("no complete answer in time"));
    });
}

QuoteFetcher::~QuoteFetcher() { detach(); }

bool QuoteFetcher::send(const QuoteRequest& request) {
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") &&
                           url.scheme() != QLatin1String("https"))) {
        return false;
    }
    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    reply_ = network_.sendCustomRequest(req, QByteArray::fromStdString(request.method),
                                        QByteArray::fromStdString(request.body));
    connect(reply_, &QNetworkReply::finished, this, &QuoteFetcher::onFinished);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes_) {
            fail(QuoteAnswer::Failure::TooLarge, QStringLiteral("announced body too large"));
        }
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > maxBytes_) {
            fail(QuoteAnswer::Failure::TooLarge, QStringLiteral("body too large"));
        }
    });
    deadline_.start(timeout_);
    return true;
}

void QuoteFetcher::onFinished() {
    if (done_ || !reply_) {
        return;
    }
    done_ = true;
    deadline_.stop();
    QNetworkReply* reply = reply_;
    QuoteAnswer answer;
    if (!IsAnswer(*reply)) {
        answer.failure = QuoteAnswer::Failure::Connect;
        answer.detail = reply->errorString();
        detach();
        Q_EMIT finished(answer);
        return;
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.body = reply->readAll();
    // A body shorter than the length the server announced was cut off, whatever the network
    // stack made of the close that followed it.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool truncated = announced.isValid() && answer.body.size() < announced.toLongLong();
    if (answer.body.size() > maxBytes_ || truncated) {
        detach();
        QuoteAnswer failed;
        failed.failure = truncated ? QuoteAnswer::Failure::Broken : QuoteAnswer::Failure::TooLarge;
        failed.status = answer.status;
        failed.detail = truncated ? QStringLiteral("body shorter than announced")
                                  : QStringLiteral("body too large");
        Q_EMIT finished(failed);
        return;
    }
    answer.text = DecodeQuoteBody(answer.body, answer.contentType);
    detach();
    Q_EMIT finished(answer);
}

void QuoteFetcher::fail(QuoteAnswer::Failure cause, const QString& detail) {
    if (done_) {
        return;
    }
    done_ = true;
    deadline_.stop();
    detach();
    QuoteAnswer answer;
    answer.failure = cause;
    answer.detail = detail;
    Q_EMIT finished(answer);
}

void QuoteFetcher::detach() {
    deadline_.stop();
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        // Disconnect first: abort() emits finished() synchronously.
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning()) {
            reply->abort();
        }
        reply->deleteLater();
    }
}

}  // namespace duvanto
