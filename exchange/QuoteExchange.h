#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

#include "core/QuoteRequest.h"

namespace duvanto {

// What one exchange with the quote service brought back. An answer is anything with a status
// line, whatever the status: its body goes to the parser. Everything else is a failure, told
// apart by cause so the window can say why the figures are old.
struct QuoteAnswer {
    enum class Failure : uint8_t {
        None,      // an answer (any HTTP status)
        Resolve,   // the host name could not be resolved
        Connect,   // no connection (refused, unreachable, reset before a status line)
        Timeout,   // no complete answer in time
        Tls,       // the TLS handshake or the certificate check failed
        TooLarge,  // headers or body over their bounds
        Broken,    // a malformed or truncated answer
        Redirect,  // a redirect we do not follow (another host, too many)
        Library,   // libcurl is missing, cannot be loaded, lacks a function or is too old
        Proxy,     // the proxy the environment names cannot be used
    };

    Failure failure = Failure::None;
    int status = 0;          // the HTTP status; 0 without a status line
    QByteArray contentType;  // as the server sent it
    QByteArray body;         // bytes as received
    std::string text;        // the body decoded to UTF-8
    QString detail;          // the cause in the user's words (Chinese), for the tooltip
    QString logDetail;       // the same as libcurl or the exchange put it, for the log

    bool answered() const { return failure == Failure::None; }
};

// One exchange: send() starts it and finished() reports it exactly once, unless the object is
// destroyed first, which abandons the exchange without a signal. The network fetcher and the
// replay of a recording are the two kinds.
class QuoteExchange : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~QuoteExchange() override = default;

    // Returns false when the address cannot be used: nothing is sent, nothing is emitted.
    virtual bool send(const QuoteRequest& request) = 0;

Q_SIGNALS:
    void finished(const duvanto::QuoteAnswer& answer);
};

}  // namespace duvanto
