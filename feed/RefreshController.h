#pragma once

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/QuoteSnapshot.h"
#include "core/RecordFile.h"

#include "links/BrowserOpener.h"
#include "links/VendorLinks.h"
#include "exchange/QuoteExchange.h"
#include "panels/RefreshOutcome.h"
#include "panels/Cells.h"
#include "panels/Controls.h"
#include "panels/QuoteSession.h"

namespace duvanto {

class CurlSession;

struct RefreshSettings {
    // Address of the service's list endpoint; the symbol is appended. Empty: the built-in
    // address, or DUVANTO_QUOTE_SERVICE when that is set.
    std::string quoteServiceBase;
    std::chrono::milliseconds pollInterval{1500};
    // A reply not complete within this time is a failed exchange.
    std::chrono::milliseconds requestTimeout{5000};
    // A reply larger than this is a failed exchange.
    qint64 maxResponseBytes = 1 << 20;
    // Quotes whose date and time stay the same this long: the market is not moving.
    std::chrono::milliseconds quoteStillAfter{std::chrono::minutes(1)};
    // Tests only: a PEM file of certificate authorities for a local TLS server. It takes the
    // place of the system's bundle file (the system's certificate folder still counts);
    // certificates are verified all the same.
    std::string trustedCaFile{};
};

// What a failed exchange comes to as a refresh's cause: the status cell's and the log's words
// for it (the watchlist's polls name their failures the same way).
RefreshCause ExchangeCause(QuoteAnswer::Failure failure);

// The quote service address in force: DUVANTO_QUOTE_SERVICE when set, else the built-in one.
std::string DefaultQuoteServiceBase();

// A source of answers in place of the network that also sets the pace of the polls: a replay.
// The controller asks it, when a refresh has ended and whenever the source says its pace has
// changed (RefreshController::repace), how long to wait before the next poll and whether to
// poll at all; the source never touches the poll timer.
class PollSource {
public:
    // The answer to the next poll, as recorded; null when there is none (the poll then fails).
    // It is read before the call returns.
    virtual const RecordedAnswer* nextAnswer() = 0;
    // The wait from now (the end of a refresh, or a change of pace) to the next poll.
    virtual std::chrono::milliseconds nextPollWait() const = 0;
    // While true no further poll starts (paused, or nothing left to hand out).
    virtual bool pollsHeld() const = 0;
    // The stock the next poll asks for (a recording names its own); "" for the one the
    // controls name.
    virtual std::string stockSymbol() const = 0;
    // When the answer last handed out was received, as recorded: milliseconds of its day, -1
    // where unknown. The features that tell a stretch nobody watched read it in a replay.
    virtual long long answerReceivedMs() const { return -1; }

protected:
    ~PollSource() = default;
};

// Start, Stop, the poll timer and RefreshQuote. The exchange runs asynchronously on the
// thread of its cells: RefreshQuote sends the request with Busy set, and the rest of the
// refresh runs when the reply arrives, so a window never freezes on a stalled server. The cells
// and the controls are interfaces: the designed window's, or any other's.
class RefreshController final : public QObject {
    Q_OBJECT

public:
    RefreshController(CellSink& cells, InputControls& controls, BrowserOpener& opener,
                      RefreshSettings settings, QObject* parent = nullptr);
    ~RefreshController() override;

    // The window opens: the queues are made, the level fonts set, the queue cells hidden.
    void Load();
    // The window closes: polling ends and a request in flight is dropped.
    void Unload();
    // 获取数据 (Command1): shows the queue columns and refreshes at once, then every interval.
    void start();
    // 停止 (Command2): no further polls; the screen stays as it is.
    void stop();
    // The next Start begins from a fresh session, as after Load: nothing a refresh kept (the
    // books, the changes, both queue estimates) carries over into it, and sessionReset() is
    // heard first. A replay asks for it at its start and at its end, so that neither a replay
    // nor the first live session after it continues the other's state.
    void startAfreshNextTime() { afreshPending_ = true; }
    // Timer1's interval: a refresh unless one is still in flight.
    void tick();
    // A click on a Label1 cell: the vendor's home page.
    void label1Click(int index);
    // One poll: ask for the quote of StockSymbol, show it when it comes.
    void RefreshQuote();

    // Where the answers come from: null (the default) asks the quote service over the network;
    // a replay hands in its own exchanges.
    using ExchangeFactory = std::function<std::unique_ptr<QuoteExchange>()>;
    void setExchangeFactory(ExchangeFactory factory) { exchangeFactory_ = std::move(factory); }

    // Where the answers come from and when the polls go: null (the default) is the network at
    // the poll interval; a source set before its Start paces every poll from then on. Set and
    // cleared while stopped. A refresh still out on the source that is replaced is dropped
    // without a signal: its answer is heard by nobody (no recording, no screen).
    void setPollSource(PollSource* source);
    // Where the answers come from now; every published answer and quote says it of itself.
    QuoteOrigin origin() const { return source_ ? QuoteOrigin::Replay : QuoteOrigin::Live; }
    // The source's pace or hold has changed: the wait before the next poll is taken anew from
    // it (a refresh in flight takes it at its end). Nothing while not polling or without one.
    void repace();

    bool busy() const { return Busy != 0; }
    bool polling() const { return polling_; }
    // Read-only: the timer is driven by Start, Stop, the end of each refresh and repace().
    const QTimer& Timer1() const { return timer_; }
    QuoteSession& session() { return session_; }
    const RefreshSettings& settings() const { return settings_; }
    // The symbol of the last request, market prefix plus trimmed code.
    const std::string& stockSymbol() const { return StockSymbol; }

Q_SIGNALS:
    // After every refresh: completed at its normal end (an empty record included), not after
    // the error exit.
    void refreshEnded(bool completed);
    // Every exchange as it ended, before the answer is parsed; symbol is the one asked for.
    void answerReceived(const duvanto::QuoteAnswer& answer, const std::string& symbol,
                        duvanto::QuoteOrigin origin);
    // At a Start from a fresh session, before its first refresh: whatever follows the shown
    // quotes (the chart's series) starts afresh too.
    void sessionReset();
    // Start (before its first refresh) and Stop.
    void pollingChanged(bool polling);
    // After refreshEnded of a completed refresh that showed a quote whose figures all read: the
    // quote as shown, typed, with its stock and origin. A failed refresh, an empty record, and
    // an answer for another stock publish nothing.
    void quoteShown(const duvanto::ShownQuote& shown);
    // After refreshEnded (and quoteShown): what the refresh came to, for the status and the log.
    void refreshOutcome(const duvanto::RefreshOutcome& outcome);

private:
    // The rest of RefreshQuote, once the exchange has ended.
    void finishRefreshQuote(const QuoteAnswer& answer);
    // The end of every refresh, completed or ended by a runtime error: release the request
    // object and clear Busy.
    void endRefresh(bool completed);
    // Starts the wait before the next poll: the poll interval, or the source's pace.
    void schedulePoll();

    CellSink& cells_;
    InputControls& controls_;
    BrowserOpener& opener_;
    RefreshSettings settings_;
    QuoteSession session_;
    QTimer timer_;
    // The arrival of live answers, for the shown quote (its steady clock runs from the start).
    QElapsedTimer liveClock_;
    std::unique_ptr<QuoteExchange> request_;
    // libcurl's state across polls (the kept connection), made at the first network poll.
    std::shared_ptr<CurlSession> network_;
    ExchangeFactory exchangeFactory_;
    PollSource* source_ = nullptr;
    PromoDraw promo_;

    RefreshOutcome outcome_;  // of the refresh under way

    std::string StockSymbol;  // market prefix and trimmed code of the last request ("sz002066")
    std::string blankedFor_;  // the stock the window was last blanked for, before its answer
    int16_t Busy = 0;         // -1 while a request is in flight, else 0
    int16_t QueueDepth = 0;   // queue columns shown: 5, or 10 with 十档数据 ticked
    bool afreshPending_ = false;
    bool requestFromSource_ = false;  // the request in flight is a source's, not the network's  // the next Start resets the session
    bool startPending_ = false;  // Start waits for its first refresh before enabling Timer1
    bool polling_ = false;       // between Start and Stop
    bool quoteShown_ = false;    // the refresh under way showed a whole quote
};

}  // namespace duvanto
