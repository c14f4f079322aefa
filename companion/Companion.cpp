#include "companion/Companion.h"

#include <QScreen>

#include <cmath>

#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "companion/CompanionWindow.h"
#include "companion/QueueEstimate.h"
#include "orders/MyOrderDialog.h"
#include "orders/OrderTracker.h"

namespace duvanto::review {

Companion::Companion(QuoteWindow& window, RefreshController& controller,
                     orders::OrderTracker& orders)
    : main_(window), controller_(controller), orders_(orders), chart_(controller) {
    setObjectName(QStringLiteral("companion"));
    connect(&controller_, &RefreshController::quoteShown, this, &Companion::onQuote);
    // An order placed, cancelled or ended shows at once.
    connect(&orders_, &orders::OrderTracker::ordersChanged, this, [this] {
        if (companion_ && companion_->isVisible())
            refreshWindow();
    });
}

Companion::~Companion() {
    delete companion_.data();
}

CompanionWindow& Companion::window() {
    if (!companion_) {
        companion_ = new CompanionWindow(&main_);
        // The main window's face: one set of glyphs for both windows, and the Chinese texts
        // in the face the design chose.
        companion_->setFont(main_.font());
        companion_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The same shortcuts work from the companion.
        companion_->addActions(main_.actions());
        companion_->setStatus(status_);
        connect(companion_, &CompanionWindow::myOrdersRequested, this,
                &Companion::openOrderDialog);
        // The first time, beside the main window where the screen has room, not over it.
        if (!companion_->placeRestored()) {
            if (const QScreen* screen = main_.screen())
                companion_->setGeometry(CompanionWindow::besideWindow(
                    main_.frameGeometry(), companion_->size(), screen->availableGeometry(),
                    companion_->geometry()));
        }
    }
    return *companion_;
}

QueueEstimate Companion::estimate() const {
    QueueEstimate estimate = ShownQueueEstimate(controller_.session());
    // A replayed queue is another moment's: the live orders have no place in it.
    if (controller_.origin() == QuoteOrigin::Replay)
        return estimate;
    const MyOrders& orders = orders_.myOrders();
    for (int k = 0; k < orders.count(); ++k) {
        const MyOrder& o = orders.at(k);
        if (o.state != OrderState::Resting || o.symbol != chart_.series().symbol())
            continue;
        auto& levels = o.side == BookSide::Bid ? estimate.bid : estimate.ask;
        for (QueueLevel& level : levels) {
            if (std::llround(level.price * 1000) != o.price)
                continue;
            MyOrderMark mark;
            mark.id = o.id;
            mark.ahead = static_cast<double>(o.aheadShares());
            mark.aheadKnown = o.aheadKnown;
            mark.remaining = static_cast<double>(o.remaining());
            mark.text = orders::MyOrderLine(o).toStdString();
            level.mine.push_back(std::move(mark));
        }
    }
    return estimate;
}

void Companion::refreshWindow() {
    if (!companion_)
        return;
    // Nor are their lines under a replayed queue.
    static const MyOrders none;
    companion_->showRefresh(chart_.series(), estimate(), chart_.outerInner(),
                            controller_.origin() == QuoteOrigin::Replay ? none
                                                                        : orders_.myOrders());
    refreshHolding();
}

void Companion::refreshHolding() {
    if (companion_)
        companion_->setHolding(holdingLine_ && !chart_.series().empty()
                                   ? holdingLine_(chart_.series().lastQuote())
                                   : QString());
}

void Companion::show() {
    CompanionWindow& c = window();
    refreshWindow();
    c.show();
    c.raise();
    c.activateWindow();
}

void Companion::setStatus(const QString& text) {
    status_ = text;
    if (companion_)
        companion_->setStatus(text);
}

void Companion::close() {
    if (companion_)
        companion_->close();
}

void Companion::onQuote() {
    if (companion_ && companion_->isVisible()) {
        refreshWindow();
        Q_EMIT updated();
    }
}

orders::MyOrderDialog* Companion::openOrderDialog() {
    if (!dialog_) {
        QWidget* parent = companion_ ? static_cast<QWidget*>(companion_.data()) : &main_;
        dialog_ = new orders::MyOrderDialog(orders_, parent);
        // The orders' lines follow the quotes as the companion takes them.
        connect(this, &Companion::updated, dialog_, &orders::MyOrderDialog::refill);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->setFont(main_.font());
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return dialog_;
}

}  // namespace duvanto::review
