#pragma once

// The user's own orders (我的委托) followed through the live quotes of a feed: each live quote
// moves them in their queues and ends them (filled, expired), and they are kept in the settings
// as they change. An order is placed now, or at an earlier time of today, which is caught up
// over today's recording of the stock (OrderCatchUp over RecordedQuotes), so that it shows its
// present place. A replayed quote is not the market now: the orders neither move nor end on it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"
#include "orders/OrderStore.h"
#include "panels/RefreshOutcome.h"

namespace duvanto {
class RefreshController;
}  // namespace duvanto

namespace duvanto::orders {

class OrderTracker final : public QObject {
    Q_OBJECT

public:
    // Follows the quotes `controller` shows.
    explicit OrderTracker(RefreshController& controller);
    ~OrderTracker() override;

    const MyOrders& myOrders() const { return orders_; }

    // The quote in view of whoever shows the orders (the companion's chart), or null when none
    // is yet: an order is placed only against a quote in view.
    using QuoteInView = std::function<const QuoteSnapshot*()>;
    void setQuoteInView(QuoteInView inView) { inView_ = std::move(inView); }
    const QuoteSnapshot* quoteInView() const { return inView_ ? inView_() : nullptr; }

    // Where today's recording of a stock may be, in the order they are tried; empty while none
    // is to be read (a replay runs).
    // The names as the file system has them: a name that is not UTF-8 is found all the same.
    using RecordPaths = std::function<QList<QByteArray>(const std::string& symbol)>;
    void setRecordPaths(RecordPaths paths) { recordPaths_ = std::move(paths); }

    // An order placed now for the stock in view (after its latest quote). Nullopt when there is
    // no stock in view yet, a replay runs, or no slot is free. Kept in the settings at once.
    std::optional<int> placeOrder(const MyOrders::Placement& placement);
    // An order placed at `seconds` of today (exchange time): at or after the latest quote's
    // time it is placed now; earlier, it is run through today's recording of the stock from
    // that time to the latest quote. `why` is empty when placed, else it says in Chinese why
    // not, and nothing is placed: no stock in view, a replay, no recording of today that covers
    // the time.
    struct Placed {
        std::optional<int> id;
        QString why;
    };
    Placed placeOrderAt(const MyOrders::Placement& placement, int seconds);
    bool cancelOrder(int id);
    // The latest live quote the orders have taken, while there is one.
    const std::optional<QuoteSnapshot>& latestQuote() const { return latest_; }

    // Keeps the resting orders in the settings now (the session ends).
    void save();

    // Whether an order's fill alerts (on unless the user turned it off for that order); kept
    // in the settings beside the orders.
    bool fillNotifies(int id) const;
    void setFillNotifies(int id, bool on);
    static QString QuietKey() { return QStringLiteral("myOrders/quietFills"); }
    // The stock's name as its latest live quote gave it, or its symbol.
    QString stockName(const std::string& symbol) const;

Q_SIGNALS:
    // An order was placed, cancelled or changed state.
    void ordersChanged();
    // A kept order (or the whole kept list) could not be read and was moved beside the
    // settings: the text tells the user, in Chinese, what and where.
    void settingsSetAside(const QString& text);

private:
    void onQuote(const ShownQuote& shown);

    RefreshController& controller_;
    MyOrders orders_;
    std::optional<QuoteSnapshot> latest_;  // the last live quote the orders took
    QuoteInView inView_;
    RecordPaths recordPaths_;
    std::string daySymbol_, dayDate_;  // the stock and day the orders were restored for
    std::string savedSignature_;       // the orders' ids and states as last saved
    std::string signature_;            // as they stand now
    int sinceSaved_ = 0;
    TakenOrders taken_;  // the kept orders this session has held
    std::vector<int> quiet_;  // the ids of the orders whose fill does not alert
    // The names of the stocks seen (a few: the stocks the user watched today).
    std::vector<std::pair<std::string, std::string>> names_;

    void saveQuiet();
    void restoreQuiet();
};

// The line of one order: "买 10.05 5手  前方 120 手 · 已成交 0 手 · 约 1分20秒 后排到最前".
QString MyOrderLine(const MyOrder& order);

}  // namespace duvanto::orders
