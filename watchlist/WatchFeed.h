#pragma once

// The watchlist's own feed: one poll asks for every listed stock in the list form (one request,
// or a few above the address bound), over one kept connection, and hands each statement to its
// row. It polls every interval while it is active (the window is open, or an alert watches a
// listed stock), and not otherwise. Qt Core and the exchange: no window.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/QuoteRequest.h"
#include "core/Watchlist.h"
#include "exchange/QuoteExchange.h"
#include "panels/StatusModel.h"

namespace duvanto {
class CurlSession;
}

namespace duvanto::watch {

struct WatchFeedSettings {
    std::string serviceBase;  // empty: the program's quote service
    std::chrono::milliseconds interval{3000};
    std::chrono::milliseconds timeout{5000};
    qint64 maxResponseBytes = 1 << 20;  // an answer of 770 stocks is some 200 KB
    std::string trustedCaFile;          // tests only, as the main window's setting
};

// The poll interval a setting may ask for: 1 s to 10 min.
inline constexpr std::chrono::milliseconds kMinInterval{1000};
inline constexpr std::chrono::milliseconds kMaxInterval{600'000};

class WatchFeed final : public QObject {
    Q_OBJECT

public:
    WatchFeed(Watchlist& list, WatchFeedSettings settings, QObject* parent = nullptr);
    ~WatchFeed() override;

    // Polls at once and then every interval while active; a poll under way when it goes
    // inactive is dropped.
    void setActive(bool active);
    bool active() const { return active_; }
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return settings_.interval; }
    // A poll now, unless one is under way.
    void pollNow();
    // The list's rows were added, removed or moved: the rows a poll under way has changed so far
    // are no longer where they were, and are not reported (the table shows the list anew).
    void rowsMoved() { changed_.clear(); }
    bool busy() const { return static_cast<bool>(exchange_); }

    // Whether the last poll failed, and the status model's words for it ("" when it did not).
    bool failing() const { return failing_; }
    QString failureText() const;
    QString failureToolTip() const;
    // Polls that ended, and the requests they sent, since the feed was made.
    int polls() const { return polls_; }
    int requests() const { return requests_; }

Q_SIGNALS:
    // Rows of the list a poll's answer changed (list indices, each once).
    void rowsChanged(const std::vector<std::size_t>& rows);
    // A whole poll ended: every request answered and read, or the first failure.
    void pollEnded(bool ok);

private:
    void sendNext();
    void onAnswer(const QuoteAnswer& answer);
    void endPoll(const RefreshOutcome& outcome);

    Watchlist& list_;
    WatchFeedSettings settings_;
    QTimer timer_;
    bool active_ = false;
    std::shared_ptr<CurlSession> network_;
    std::unique_ptr<QuoteExchange> exchange_;

    std::vector<QuoteRequest> pending_;  // the poll's requests, the one under way first
    std::vector<std::string> asked_;     // the symbols of the request under way
    std::vector<std::size_t> changed_;
    PollOutcome pollOutcome_;
    StatusModel status_;
    bool failing_ = false;
    int polls_ = 0;
    int requests_ = 0;
};

}  // namespace duvanto::watch
