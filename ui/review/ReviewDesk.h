#pragma once

// Everything the main window offers besides its designed face: the context menu, the companion
// window, recording the answers of a session and replaying a recording through the window's own
// refresh path. The window installs one desk and otherwise knows nothing of it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RecordFile.h"
#include "ui/net/QuoteExchange.h"
#include "ui/review/IntradaySeries.h"

class QAction;
class QEvent;
class QActionGroup;
class QMenu;
class QWidget;

namespace duvanto {
class RefreshController;
class StatusCell;
}  // namespace duvanto

namespace duvanto::review {

class CompanionWindow;

// Replay pace: the recorded gaps divided by 1, 5 or 20, or as fast as the window refreshes.
enum class ReplaySpeed { Recorded = 1, Five = 5, Twenty = 20, Max = 0 };
// "1", "5", "20", "max" (any case); nullopt for anything else.
std::optional<ReplaySpeed> ParseReplaySpeed(const QString& text);
// The wait before answer `next` is fetched, given the recorded local times of it and the one
// before: the recorded gap over the speed; 1500 ms for a gap that cannot be read or is negative;
// 0 at full speed.
int ReplayWaitMs(const RecordedAnswer& before, const RecordedAnswer& next, ReplaySpeed speed);

// The replay's place as the status line shows it: "回放 1234/9600 10:52:30", "（已暂停）" after
// it while paused.
QString ReplayStatusText(int position, int total, const QString& quoteTime, bool paused);
// The short notice of a recording that stopped on an error.
inline QString RecordingFailedNotice() {
    return QStringLiteral("记录已停止");
}

class ReviewDesk final : public QObject {
    Q_OBJECT

public:
    // `window` is the main window (the menu's owner, its code box `Text3_0` keeps its own menu);
    // `controller` its refresh controller; `status`, when given, the window's status cell, which
    // then shows the replay's place and a recording that stopped on an error.
    ReviewDesk(QWidget& window, RefreshController& controller, StatusCell* status = nullptr);
    ~ReviewDesk() override;

    // Seams for tests: the file dialogs and the message boxes. A chooser returns "" for cancel.
    enum class FilePurpose { Record, Replay };
    using FileChooser = std::function<QString(FilePurpose, const QString& suggested)>;
    using Messenger = std::function<void(const QString& title, const QString& text)>;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void setMessenger(Messenger messenger) { messenger_ = std::move(messenger); }

    // Recording: every answer the window receives is appended to `path` until stopRecording(),
    // a write error or the end of the desk. False (and a message) when the file cannot be used.
    bool startRecording(const QString& path);
    void stopRecording();
    bool recording() const { return writer_.isOpen(); }
    QString recordingPath() const;

    // Replay: the answers of `path` are fed, in order, to the window's refreshes instead of the
    // network. A file that cannot be read or is damaged gives a message and changes nothing
    // (false).
    bool startReplay(const QString& path, ReplaySpeed speed = ReplaySpeed::Recorded);
    void pauseReplay();
    void resumeReplay();
    void stopReplay();
    void setReplaySpeed(ReplaySpeed speed);
    bool replaying() const { return replaying_; }
    bool replayPaused() const { return paused_; }
    int replayPosition() const { return position_; }
    int replayTotal() const { return static_cast<int>(answers_.size()); }

    // The companion window, made on first use. Hidden, it takes no refreshes: showCompanion()
    // brings it up to date and shows it.
    CompanionWindow& companion();
    bool hasCompanion() const { return !companion_.isNull(); }
    void showCompanion();

    QMenu& menu();
    // The suggested recording file: the data folder, named by date and symbol.
    QString suggestedRecordPath() const;
    QString aboutText() const;
    const IntradaySeries& series() const { return series_; }

    // Hands out the next recorded answer; used by the replay's exchanges.
    std::optional<RecordedAnswer> takeReplayAnswer();

Q_SIGNALS:
    void replayProgress(int position, int total, const QString& quoteTime);
    void replayEnded();
    void recordingFailed(const QString& why);
    // After the companion has taken a completed refresh.
    void companionUpdated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void updateActions();
    void onAnswer(const QuoteAnswer& answer, const std::string& symbol);
    void onRefreshEnded(bool completed);
    void flushRecording();
    void failRecording(const QString& why);
    void finishReplay();
    // The recorded gap before answer position_, at the current speed; 0 < position_ < total.
    int nextReplayWaitMs() const;
    void beginReplay();
    void askForNextRecordedStock();
    void chooseRecording();
    void chooseReplay();
    void showStatus();
    void tell(const QString& title, const QString& text);
    void showOnStatusCell();

    QWidget& window_;
    RefreshController& controller_;
    StatusCell* status_ = nullptr;
    bool recordingFailed_ = false;  // the status cell's notice is up
    QPointer<CompanionWindow> companion_;
    QMenu* menu_ = nullptr;
    FileChooser chooser_;
    Messenger messenger_;

    QAction* companionAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* replayAction_ = nullptr;
    QAction* pauseAction_ = nullptr;
    QAction* stopReplayAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QActionGroup* speedGroup_ = nullptr;
    std::vector<QAction*> speedActions_;

    IntradaySeries series_;
    std::string lastText_;  // the last answer's text, read by the chart when its refresh ends
    std::string lastSymbol_;

    RecordWriter writer_;
    QTimer flushTimer_;

    std::vector<RecordedAnswer> answers_;
    int position_ = 0;  // answers handed out
    ReplaySpeed speed_ = ReplaySpeed::Recorded;
    bool replaying_ = false;
    bool paused_ = false;
    bool startPending_ = false;  // the replay waits for a live poll to end
    QString replayPath_;
    QString replayTime_;
};

}  // namespace duvanto::review
