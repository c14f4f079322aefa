#pragma once

// The context menu and its shortcuts: the companion, recording, replay and its pace, the about
// box. The actions live on the main window (so their shortcuts work there and in the companion);
// the file dialogs and message boxes they open are seams that tests replace.

#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

#include "recording/ReplaySource.h"

class QAction;
class QActionGroup;

namespace duvanto {
class QuoteWindow;
class RefreshController;
}

namespace duvanto::review {

class Companion;
class RecordingSink;

class ContextMenu final : public QObject {
    Q_OBJECT

public:
    ContextMenu(QuoteWindow& window, RefreshController& controller, ReplaySource& replay,
                  RecordingSink& recording, Companion& companion);
    ~ContextMenu() override;

    // Seams for tests: the file dialogs and the message boxes. A chooser returns "" for cancel.
    enum class FilePurpose { Record, Replay };
    using FileChooser = std::function<QString(FilePurpose, const QString& suggested)>;
    using Messenger = std::function<void(const QString& title, const QString& text)>;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void setMessenger(Messenger messenger) { messenger_ = std::move(messenger); }

    // Records to `path`; false, and a message that says why, when the file cannot be used (its
    // folder missing, another window's, a replay running). The QByteArray forms take the file
    // system's bytes as they are (a name from the command line need not be UTF-8).
    bool recordTo(const QString& path);
    bool recordTo(const QByteArray& path);
    // Replays `path`; false, and a message, when it cannot be read or is no recording (nothing
    // then changes).
    bool replayFile(const QString& path, ReplaySpeed speed);
    bool replayFile(const QByteArray& path, ReplaySpeed speed);

    QMenu& menu();
    // 提醒…: shown in the menu; what it opens is the alerts' (the composition root connects it).
    QAction* alertsAction() const { return alertsAction_; }
    // 恢复实时: after a replay, the live session back as it was; the desk enables and connects it.
    QAction* resumeLiveAction() const { return resumeLiveAction_; }
    // 自动记录行情: recording by the day, checked while it is on; the desk connects it.
    QAction* recordByDayAction() const { return recordByDayAction_; }
    // A message for the user, not modal (the messenger's, in tests).
    void inform(const QString& title, const QString& text) { tell(title, text); }
    // 自选股… (Ctrl+L) and 加入自选 (the stock the window asks for): shown here, opened and done
    // by the watchlist (the composition root connects them).
    QAction* watchlistAction() const { return watchlistAction_; }
    QAction* addToWatchlistAction() const { return addToWatchlistAction_; }
    // The suggested recording file: the data folder, named by date and symbol.
    QString suggestedRecordPath() const;
    QString aboutText() const;

private:
    QAction* make(const char* objectName, const QString& text, const QKeySequence& keys);
    void updateActions();
    void chooseRecording();
    void chooseReplay();
    void tell(const QString& title, const QString& text);

    QuoteWindow& window_;
    RefreshController& controller_;
    ReplaySource& replay_;
    RecordingSink& recording_;
    Companion& companion_;
    QPointer<QMenu> menu_;  // on the main window
    FileChooser chooser_;
    Messenger messenger_;
    ReplaySpeed speed_ = ReplaySpeed::Recorded;  // the pace chosen in the menu

    QAction* companionAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* replayAction_ = nullptr;
    QAction* pauseAction_ = nullptr;
    QAction* stopReplayAction_ = nullptr;
    QAction* alertsAction_ = nullptr;
    QAction* myOrdersAction_ = nullptr;
    QAction* resumeLiveAction_ = nullptr;
    QAction* recordByDayAction_ = nullptr;
    QAction* watchlistAction_ = nullptr;
    QAction* addToWatchlistAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QActionGroup* speedGroup_ = nullptr;
    std::vector<QAction*> speedActions_;
};

}  // namespace duvanto::review
