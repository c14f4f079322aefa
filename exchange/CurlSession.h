#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "exchange/CurlLibrary.h"
#include "exchange/QuoteExchange.h"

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

// libcurl's state kept from one poll to the next, driven by the window's event loop: curl's
// sockets are watched by socket notifiers and its time-outs by a timer, so nothing blocks.
//
// One multi handle and one easy handle live as long as the session. Between polls the multi
// handle keeps the connection (HTTP/1.1 keep-alive) and the certificate store it read once;
// the easy handle keeps the TLS session, so even a new connection resumes it. A poll that went
// any way but the plain one (a failure of any kind, a time-out, a bound reached, a redirect,
// a status other than 2xx, an exchange abandoned half-way) drops every connection with the
// multi handle, and the next poll connects afresh. A server that closes a kept connection
// between polls costs nothing: libcurl sees it closed and connects again, or asks once more on
// a new connection when the close crosses the request. No cookies are kept.
class CurlSession final : public QObject {
    Q_OBJECT

public:
    // `library`: the libcurl to use (tests hand in one that failed to open).
    explicit CurlSession(ExchangeLimits limits, const CurlLoad& library = SystemCurl(),
                         QObject* parent = nullptr);
    ~CurlSession() override;

    using Done = std::function<void(const QuoteAnswer&)>;
    // Starts one exchange. False when the address cannot be used, or an exchange is under way:
    // nothing is sent and `done` is never called. Otherwise `done` is called exactly once, never
    // from inside start() (a failure found before anything is sent comes on the next pass of
    // the event loop), unless abandon() comes first.
    bool start(const QuoteRequest& request, Done done);
    // Ends the exchange under way, if any, without calling `done`; its connection is closed.
    void abandon();
    bool busy() const { return static_cast<bool>(done_); }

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
        bool wantRead = false;
    };

    bool ensureHandles();
    bool startTransfer(const std::string& url, const std::string& method);
    void onSocketActivity(qintptr socket, int flags);
    void onCurlTimer();
    void resumeReading();
    void drainMessages();
    void transferDone(int curlCode);
    void finish(QuoteAnswer answer);
    void fail(QuoteAnswer::Failure cause, const QString& detail, const QString& logDetail);
    void failLater(QuoteAnswer::Failure cause, const QString& detail, const QString& logDetail);
    void endTransfer();
    void dropConnections();
    void clearWatches();

    ExchangeLimits limits_;
    const CurlLibrary* api_ = nullptr;
    bool https_ = false;
    std::string libraryProblem_;

    void* multi_ = nullptr;    // CURLM: the connection cache and the certificate store
    void* easy_ = nullptr;     // CURL: the TLS session cache
    bool attached_ = false;    // easy_ is in multi_
    void* headers_ = nullptr;  // curl_slist of the exchange under way
    std::map<qintptr, Watch> watches_;
    QTimer curlTimer_;   // when curl wants to be called back without socket activity
    QTimer deadline_;    // the whole exchange
    QTimer paceTimer_;   // reading paused until it fires
    QTimer reportTimer_;  // a failure found before anything was sent
    QElapsedTimer clock_;
    bool readPaused_ = false;
    int activations_ = 0;  // socket activity handled in this exchange

    Done done_;
    QuoteAnswer pending_;  // what reportTimer_ reports
    std::string method_;
    std::string body_;  // the request body, kept alive for curl
    std::string url_;   // the address being asked now
    std::string proxy_;    // the proxy in use ("" none) and the variable that named it
    std::string proxyVariable_;
    std::string noProxy_;
    int redirects_ = 0;
    qint64 headerBytes_ = 0;
    bool headersTooLarge_ = false;
    bool bodyTooLarge_ = false;
    bool bodyFragmented_ = false;  // too many pieces for their bytes
    qint64 bodyPieces_ = 0;        // write callbacks of this transfer
    QByteArray received_;
    char errorText_[256] = {};
};

}  // namespace duvanto
