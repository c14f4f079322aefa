#pragma once

// Everything the main window offers besides its designed face, put together: the context menu,
// the companion window, the user's orders, recording and replay. They are built on the window's
// own interface and its feed; the window knows nothing of them. It also tells the status cell and the companion's
// status line what the recording and the replay are doing.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "companion/Companion.h"
#include "orders/OrderTracker.h"
#include "recording/RecordingSink.h"
#include "recording/ReplaySource.h"
#include "menu/ContextMenu.h"

namespace duvanto {
class QuoteWindow;
class RefreshController;
}

namespace duvanto::review {

class WindowFeatures final : public QObject {
    Q_OBJECT

public:
    // Lives no longer than `window` and `controller`, the window's feed.
    WindowFeatures(QuoteWindow& window, RefreshController& controller);
    ~WindowFeatures() override;

    ReplaySource& replay() { return replay_; }
    RecordingSink& recording() { return recording_; }
    orders::OrderTracker& orders() { return orders_; }
    Companion& companion() { return companion_; }
    ContextMenu& contextMenu() { return contextMenu_; }

    // After a replay (at its end or stopped): the live session back as it was before it, the
    // stock it showed and, if it was polling, polling again. False when there is none to go
    // back to (no replay has run, or the user has gone back already).
    bool resumeLive();
    bool replayEnded() const { return ended_.has_value(); }

    // Recording by the day (on by default; the settings keep the choice): the records folder
    // and its bound, read from the settings.
    static QString RecordsFolder();
    static QString RecordByDayKey() { return QStringLiteral("records/byDay"); }
    static QString KeepDaysKey() { return QStringLiteral("records/keepDays"); }
    static QString KeepBytesKey() { return QStringLiteral("records/keepBytes"); }
    void setRecordByDay(bool on);
    // Applies the records folder's bound now; the days removed.
    QStringList pruneRecords();

private:
    void showStatus();

    QuoteWindow& window_;
    RefreshController& controller_;
    ReplaySource replay_;
    RecordingSink recording_;
    orders::OrderTracker orders_;
    Companion companion_;
    ContextMenu contextMenu_;  // after the parts it acts on
    // The live session as the replay found it, kept until the user goes back to it.
    struct Live {
        std::string symbol;
        bool polling = false;
    };
    std::optional<Live> liveBefore_;
    // How the last replay ended, while it is the window's state: "回放结束 182/182".
    std::optional<QString> ended_;
    std::string shownSymbol_;  // the stock of the last live quote shown
    bool toldPruned_ = false;  // the user has been told that old days were removed
};

}  // namespace duvanto::review
