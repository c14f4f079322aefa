#pragma once

// Asks the vendor's suggestion service while the user types: debounced, one exchange at a time
// on a session of its own (the quotes' rules: TLS verified, bounded headers and body, redirects
// only to the same host, the proxy the environment names), each bounded in time. A newer text
// abandons the exchange of an older one. The answer is read by core (ParseSuggestAnswer) and
// is hostile until then.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/StockSearch.h"
#include "core/Suggest.h"
#include "exchange/CurlSession.h"

namespace duvanto {

struct SuggestOptions {
    std::string serviceBase{kSuggestServiceBase};
    // Quiet time after the last key before asking: a code typed in one go is one request.
    std::chrono::milliseconds debounce{250};
    ExchangeLimits limits = [] {
        ExchangeLimits l;
        l.timeout = std::chrono::milliseconds(3000);
        l.maxBodyBytes = static_cast<qint64>(kMaxSuggestAnswerBytes);
        l.maxHeaderBytes = 16 * 1024;
        return l;
    }();
};

// The suggestion address a quote service address implies: the simulator and a local mirror
// answer both forms on one host ("http://127.0.0.1:8080/list=" gives
// "http://127.0.0.1:8080/suggest/"); the built-in quote address gives the built-in one.
std::string SuggestBaseFor(const std::string& quoteServiceBase);

class SuggestClient final : public QObject {
    Q_OBJECT

public:
    explicit SuggestClient(SuggestOptions options = {}, QObject* parent = nullptr);
    ~SuggestClient() override;

    // Asks for `typed` once the user has paused; an empty text, or one longer than any code
    // or name, asks nothing and drops what was pending.
    void ask(const QString& typed);
    // Whether an exchange is under way or waiting for the pause.
    bool pending() const { return debounce_.isActive() || session_->busy(); }

Q_SIGNALS:
    // The stocks of the answer for `typed`, in the service's order (possibly none).
    void answered(const QString& typed, const std::vector<duvanto::StockEntry>& entries);
    // No usable answer for `typed`: why, in the user's words.
    void failed(const QString& typed, const QString& why);

private:
    void send();

    SuggestOptions options_;
    std::unique_ptr<CurlSession> session_;
    QTimer debounce_;
    QString waiting_;  // the text to ask for when the pause ends
};

}  // namespace duvanto
