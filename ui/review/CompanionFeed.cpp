#include "ui/review/CompanionFeed.h"

#include "ui/QuoteWindow.h"
#include "ui/RefreshController.h"
#include "ui/review/CompanionWindow.h"
#include "ui/review/QueueEstimate.h"

namespace duvanto::review {

CompanionFeed::CompanionFeed(QuoteWindow& window) : main_(window) {
    setObjectName(QStringLiteral("companionFeed"));
    connect(&main_.controller(), &RefreshController::quoteShown, this, &CompanionFeed::onQuote);
    // A session started afresh (a replay, the first live Start after one) draws a new day.
    connect(&main_.controller(), &RefreshController::sessionReset, this,
            [this] { series_.clear(); });
    // The session ends with its window.
    connect(&main_, &QuoteWindow::closing, this, [this] {
        if (companion_)
            companion_->close();
    });
}

CompanionFeed::~CompanionFeed() {
    // The pointer reads null once the window has been destroyed elsewhere, and deleting null does
    // nothing.
    delete companion_.data();
}

CompanionWindow& CompanionFeed::window() {
    if (!companion_) {
        companion_ = new CompanionWindow(&main_);
        // The main window's face: one set of glyphs for both windows, and the Chinese texts
        // in the face the design chose.
        companion_->setFont(main_.font());
        companion_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The same shortcuts work from the companion.
        companion_->addActions(main_.actions());
        companion_->setStatus(status_);
    }
    return *companion_;
}

void CompanionFeed::show() {
    CompanionWindow& c = window();
    c.showRefresh(series_, ShownQueueEstimate(main_.controller().session()));
    c.show();
    c.raise();
    c.activateWindow();
}

void CompanionFeed::setStatus(const QString& text) {
    status_ = text;
    if (companion_)
        companion_->setStatus(text);
}

void CompanionFeed::onQuote(const QuoteSnapshot& quote) {
    series_.add(quote);
    if (companion_ && companion_->isVisible()) {
        companion_->showRefresh(series_, ShownQueueEstimate(main_.controller().session()));
        Q_EMIT updated();
    }
}

}  // namespace duvanto::review
