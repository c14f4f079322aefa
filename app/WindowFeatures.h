#pragma once

// Everything the main window offers besides its designed face, put together: the context menu,
// the companion window, the user's orders, recording and replay. They are built on the window's
// own interface and its feed; the window knows nothing of them. It also tells the status cell and the companion's
// status line what the recording and the replay are doing.

#include <QObject>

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

private:
    void showStatus();

    QuoteWindow& window_;
    ReplaySource replay_;
    RecordingSink recording_;
    orders::OrderTracker orders_;
    Companion companion_;
    ContextMenu contextMenu_;  // after the parts it acts on
};

}  // namespace duvanto::review
