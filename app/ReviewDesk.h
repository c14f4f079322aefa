#pragma once

// Everything the main window offers besides its designed face, put together: the context menu's
// actions, the companion window, recording and replay. The desk is built on the window's own
// interface; the window knows nothing of it. It also tells the status cell and the companion's
// status line what the recording and the replay are doing.

#include <QObject>

#include "companion/CompanionFeed.h"
#include "recording/RecordingSink.h"
#include "recording/ReplaySource.h"
#include "menu/ReviewActions.h"

namespace duvanto {
class QuoteWindow;
}

namespace duvanto::review {

class ReviewDesk final : public QObject {
    Q_OBJECT

public:
    // Lives no longer than `window`.
    explicit ReviewDesk(QuoteWindow& window);
    ~ReviewDesk() override;

    ReplaySource& replay() { return replay_; }
    RecordingSink& recording() { return recording_; }
    CompanionFeed& companion() { return companion_; }
    ReviewActions& actions() { return actions_; }

private:
    void showStatus();

    QuoteWindow& window_;
    ReplaySource replay_;
    RecordingSink recording_;
    CompanionFeed companion_;
    ReviewActions actions_;  // after the parts it acts on
};

}  // namespace duvanto::review
