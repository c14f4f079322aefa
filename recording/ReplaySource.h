#pragma once

// Replaying a recording through a feed: the recorded answers, in order, take the place of the
// network in the feed's own refreshes, at the recorded pace or faster. The controller asks the
// replay for each poll's exchange, the stock it asks for and the wait before it (PollSource);
// the replay follows the feed's refreshes and tells which stock it is on (recordedStock), so
// that what shows the feed can show it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/RecordFile.h"
#include "feed/RefreshController.h"
#include "panels/RefreshOutcome.h"


namespace duvanto::review {

// Replay pace: the recorded gaps divided by 1, 5 or 20, or as fast as the window refreshes.
enum class ReplaySpeed { Recorded = 1, Five = 5, Twenty = 20, Max = 0 };
// "1", "5", "20", "max" (any case); nullopt for anything else.
std::optional<ReplaySpeed> ParseReplaySpeed(const QString& text);
// The wait before answer `next` is fetched, given the recorded local times of it and the one
// before: the recorded gap over the speed; 1500 ms for a gap that cannot be read or is negative;
// 0 at full speed. A gap longer than kLongGapMs (a lunch break, a night, a program left
// stopped) is skipped: the wait is kSkippedGapWaitMs at every speed but the full one.
inline constexpr long long kLongGapMs = 60'000;
inline constexpr int kSkippedGapWaitMs = 1500;
int ReplayWaitMs(const RecordedAnswer& before, const RecordedAnswer& next, ReplaySpeed speed);
// "跳过 11:30:02–13:00:01" for a recorded gap that the replay skips; "" for any other.
QString SkippedGapText(const RecordedAnswer& before, const RecordedAnswer& next);

// The replay's place as the status line shows it: "回放 1234/9600 10:52:30", "（已暂停）" after
// it while paused.
QString ReplayStatusText(int position, int total, const QString& quoteTime, bool paused);

class ReplaySource final : public QObject, public PollSource {
    Q_OBJECT

public:
    explicit ReplaySource(RefreshController& controller);
    ~ReplaySource() override;

    // Checks `path` (the file system's bytes: a name need not be UTF-8) and replays it from its
    // first answer, reading one answer at a time. The whole answers of a recording whose end
    // was cut are played, and the status says the end is missing. "" when it started; else
    // why not, in words for the user, and nothing has changed.
    QString start(const QByteArray& path, ReplaySpeed speed = ReplaySpeed::Recorded);
    QString start(const QString& path, ReplaySpeed speed = ReplaySpeed::Recorded);
    void pause();
    void resume();
    // Ends the replay; the window is back on the network, stopped. An answer still out is
    // dropped, so it can reach neither the screen nor a recording.
    void stop();
    void setSpeed(ReplaySpeed speed);

    bool running() const { return running_; }
    bool paused() const { return paused_; }
    ReplaySpeed speed() const { return speed_; }
    int position() const { return position_; }  // answers handed out
    int total() const { return total_; }
    const QString& path() const { return path_; }
    // The quote time of the last replayed answer: its quote's, or the time it was recorded when
    // it showed none.
    const QString& quoteTime() const { return quoteTime_; }
    // "回放 1100/1700 10:52:30" as the status shows it.
    QString statusText() const;
    // The last replayed refresh showed nothing: why, as the live status would say it.
    const std::optional<RefreshOutcome>& failure() const { return failure_; }
    // The gap the replay skips before its next answer ("跳过 11:30:02–13:00:01"), or "".
    const QString& skippedGap() const { return skipped_; }
    // What cut the recording's end short ("answer 5 cut short"); "" for a whole file.
    const QString& endNote() const { return endNote_; }
    // Damaged answers in the middle that the replay passes over ("记录中有 1 处损坏…"), or "".
    const QString& damageNote() const { return damageNote_; }
    // The file changed under the replay (cut back, emptied) and ended before the answers its
    // first pass counted: what was replayed of how many; "" when the replay ran to its end.
    const QString& cutShort() const { return cutShort_; }

    // PollSource.
    const RecordedAnswer* nextAnswer() override;
    std::chrono::milliseconds nextPollWait() const override;
    bool pollsHeld() const override;
    std::string stockSymbol() const override { return symbol_; }
    long long answerReceivedMs() const override;

Q_SIGNALS:
    // Started, paused, resumed, stopped, a new speed: the status and the menu follow.
    void changed();
    // After each replayed refresh.
    void progress(int position, int total, const QString& quoteTime);
    // A replay is about to begin, before the live polling is stopped for it: what the live
    // session was is still to be seen.
    void starting();
    // The replay is over, stopped or at its end.
    void ended();
    // It reached its end (after ended()).
    void finished(int total);
    // The next replayed answer is for another stock than the last (market and six digits, as
    // the code box would hold them): the feed asks for it from now on.
    void recordedStock(bool shanghai, const QString& code);

private:
    void begin();
    void onQuote(const ShownQuote& shown);
    void onRefreshEnded(const RefreshOutcome& outcome);
    void askForNextRecordedStock();
    // Reads the answer after the current one into next_; false at the end.
    bool readNext();

    RefreshController& controller_;
    // One answer handed out and one read ahead (for its stock and the wait before it): memory
    // stays two answers at most, whatever the size of the file.
    std::unique_ptr<RecordReader> reader_;
    RecordedAnswer current_;
    RecordedAnswer next_;
    bool haveNext_ = false;
    int total_ = 0;
    int position_ = 0;
    ReplaySpeed speed_ = ReplaySpeed::Recorded;
    bool running_ = false;
    bool paused_ = false;
    bool startPending_ = false;  // waits for a live poll to end
    QString path_;
    std::string symbol_;  // the recorded stock the polls ask for, "" before the first
    QString quoteTime_;
    QString skipped_;
    QString endNote_;
    QString damageNote_;
    QString cutShort_;
    int announced_ = 0;  // the answers the first pass counted
    std::optional<RefreshOutcome> failure_;
};

}  // namespace duvanto::review
