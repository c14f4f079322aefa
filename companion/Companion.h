#pragma once

// The companion window's life: made on first use (with the main window's face and shortcuts),
// shown with the day's chart (ChartFeed), the order queue view with the user's orders marked
// in their queues (OrderTracker), and the line under its chart. Hidden, the window takes no
// refreshes; show() brings it up to date.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "companion/ChartFeed.h"
#include "companion/QueueEstimate.h"
#include "panels/RefreshOutcome.h"

namespace duvanto {
class QuoteWindow;
class RefreshController;
}  // namespace duvanto

namespace duvanto::orders {
class MyOrderDialog;
class OrderTracker;
}  // namespace duvanto::orders

namespace duvanto::review {

class CompanionWindow;

class Companion final : public QObject {
    Q_OBJECT

public:
    // The companion of `window`, following the quotes `controller` shows there and the user's
    // orders `orders` follows. Lives no longer than any of them.
    Companion(QuoteWindow& window, RefreshController& controller, orders::OrderTracker& orders);
    ~Companion() override;

    // The companion window, made on first use (with the main window's face and shortcuts).
    CompanionWindow& window();
    bool hasWindow() const { return !companion_.isNull(); }
    // Brings the companion up to date and shows it in front.
    void show();
    // The session ends: the companion window closes.
    void close();
    // The line under its chart (recording or replay state), kept for a window made later.
    void setStatus(const QString& text);
    // The user's holding of the stock shown, at its last price ("" when none): the line under
    // the chart beside the orders (the watchlist keeps the holdings).
    using HoldingLine = std::function<QString(const QuoteSnapshot& quote)>;
    void setHoldingLine(HoldingLine line) { holdingLine_ = std::move(line); }
    // The holdings changed: the line anew.
    void refreshHolding();

    ChartFeed& chart() { return chart_; }
    const ChartFeed& chart() const { return chart_; }

    // 我的委托…: the dialog that places and cancels the orders (made on first use; returned for
    // tests).
    orders::MyOrderDialog* openOrderDialog();

    // The queue view's estimate with the orders marked in their queues.
    QueueEstimate estimate() const;

Q_SIGNALS:
    // After the companion has taken a shown quote.
    void updated();

private:
    void onQuote();
    void refreshWindow();

    QuoteWindow& main_;
    RefreshController& controller_;
    orders::OrderTracker& orders_;
    ChartFeed chart_;  // before the companion's own connection: the chart takes a quote first
    QPointer<CompanionWindow> companion_;
    QPointer<orders::MyOrderDialog> dialog_;
    QString status_;
    HoldingLine holdingLine_;
};

}  // namespace duvanto::review
