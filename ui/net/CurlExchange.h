#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>
#include <string>

#include "ui/net/QuoteExchange.h"

class QSocketNotifier;

namespace duvanto {

// The bounds of one exchange.
struct ExchangeLimits {
    // The whole exchange, redirects included: no complete answer by then is a failure.
    std::chrono::milliseconds timeout{5000};
    qint64 maxBodyBytes = 1 << 20;
    // Status lines and header lines of one response, interim responses included. libcurl on
    // its own also refuses any single line over 100 KiB, so a line that never ends is cut
    // there even before it is complete.
    qint64 maxHeaderBytes = 64 * 1024;
    // Redirects followed, each only to the host of the address it came from.
    int maxRedirects = 2;
    // Tests only: a PEM file of certificate authorities that takes the place of the system's
    // bundle file (the system's certificate folder still counts). Peer and host name are
    // verified all the same. Empty: the system's store alone.
    std::string caFile;
};

// One exchange with the quote service over libcurl, driven by the window's event loop: curl's
// sockets are watched by socket notifiers and its time-outs by a timer, so nothing blocks.
// Every exchange opens its own connection and keeps no cookies, so no state passes from one
// poll to the next and a connection that went wrong is never used again. Destroying it ends a
// transfer in flight without emitting anything.
class CurlExchange final : public QuoteExchange {
    Q_OBJECT

public:
    explicit CurlExchange(ExchangeLimits limits, QObject* parent = nullptr);
    ~CurlExchange() override;

    bool send(const QuoteRequest& request) override;

    // curl's callbacks (plain functions of the C interface) reach the object through these.
    int watchSocket(qintptr socket, int what);
    void scheduleTimeout(long timeoutMs);
    size_t takeHeader(const char* data, size_t size);
    size_t takeBody(const char* data, size_t size);

private:
    // The notifiers of one of curl's sockets; each made when curl first wants that direction.
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    bool startTransfer(const std::string& url, const std::string& method);
    void onSocketActivity(qintptr socket, int flags);
    void onCurlTimer();
    void drainMessages();
    void transferDone(int curlCode);
    void finish(QuoteAnswer answer);
    void fail(QuoteAnswer::Failure cause, const QString& detail);
    QString timeoutDetail() const;
    void release();

    ExchangeLimits limits_;
    void* multi_ = nullptr;    // CURLM
    void* easy_ = nullptr;     // CURL
    void* headers_ = nullptr;  // curl_slist
    std::map<qintptr, Watch> watches_;
    QTimer curlTimer_;  // when curl wants to be called back without socket activity
    QTimer deadline_;   // the whole exchange
    QElapsedTimer clock_;

    std::string method_;
    std::string body_;  // the request body, kept alive for curl
    std::string url_;   // the address being asked now
    int redirects_ = 0;
    qint64 headerBytes_ = 0;
    bool headersTooLarge_ = false;
    bool bodyTooLarge_ = false;
    QByteArray received_;
    char errorText_[256] = {};
    bool done_ = false;
};

}  // namespace duvanto
