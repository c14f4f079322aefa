#pragma once

// The companion window's feed: the intraday series built from every quote the window shows, the
// day's 外盘/内盘, the user's own orders (我的委托) and their places in their queues, and the
// companion window itself, made on first use. Hidden, the window takes no refreshes; show()
// brings it up to date.
//
// When the day of a stock starts (its first quote) and a recording of the same stock and day
// exists, the chart and the 外盘/内盘 are first filled from it, so that a restart in the middle
// of the day still shows the day from its open (as far as the recording reaches back; the
// 外盘/内盘 say from when they count). The queue estimates and the orders are the live session's
// own, but for an order placed at an earlier time of the day, which is caught up over the same
// recording (placeOrderAt). A stretch nobody watched (no answer for over a minute of trading,
// in the live session, the recording or a replay) is a gap in the chart and unseen volume in
// the 外盘/内盘.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"
#include "core/OuterInnerVolume.h"
#include "companion/IntradaySeries.h"
#include "companion/QueueEstimate.h"

namespace duvanto {
class QuoteWindow;
}  // namespace duvanto

namespace duvanto::review {

class CompanionWindow;
class MyOrderDialog;

class CompanionFeed final : public QObject {
    Q_OBJECT

public:
    explicit CompanionFeed(QuoteWindow& window);
    ~CompanionFeed() override;

    // The companion window, made on first use (with the main window's face and shortcuts).
    CompanionWindow& window();
    bool hasWindow() const { return !companion_.isNull(); }
    // Brings the companion up to date and shows it in front.
    void show();
    // The line under its chart (recording or replay state), kept for a window made later.
    void setStatus(const QString& text);

    const IntradaySeries& series() const { return series_; }
    const OuterInnerVolume& outerInner() const { return outerInner_; }
    const MyOrders& myOrders() const { return orders_; }

    // Where today's recording of a stock may be, in the order they are tried (the one being
    // written, its buffer written out first, then the records folder's); empty while none is
    // to be read (a replay runs).
    using RecordPaths = std::function<QStringList(const std::string& symbol)>;
    void setRecordPaths(RecordPaths paths) { recordPaths_ = std::move(paths); }
    // Fills the chart from the recording at `path`: the answers of the series' stock and day,
    // up to its latest quote, each read as a live answer is. Returns the quotes taken.
    int fillFromRecording(const QString& path);

    // 我的委托: an order placed now for the stock in view (after its latest quote). Nullopt
    // when there is no stock in view yet or no free slot. Kept in the settings at once.
    std::optional<int> placeOrder(const MyOrders::Placement& placement);
    // An order placed at `seconds` of today (exchange time): at or after the latest quote's
    // time it is placed now; earlier, it is run through today's recording of the stock from
    // that time to the latest quote (OrderCatchUp over RecordedQuotes), so that it shows its
    // present place. `why` is empty when placed, else it says in Chinese why not, and nothing
    // is placed: no stock in view, a replay, no recording of today that covers the time.
    struct Placed {
        std::optional<int> id;
        QString why;
    };
    Placed placeOrderAt(const MyOrders::Placement& placement, int seconds);
    // The latest quote the orders have taken, while there is one.
    const std::optional<QuoteSnapshot>& latestQuote() const { return latest_; }
    bool cancelOrder(int id);
    // Whether an order's fill alerts (on unless the user turned it off for that order); kept
    // with the order.
    bool fillNotifies(int id) const;
    void setFillNotifies(int id, bool on);
    // The stock's name as its latest quote gave it, or its symbol.
    QString stockName(const std::string& symbol) const;
    // 我的委托…: the dialog that places and cancels them (made on first use; returned for tests).
    MyOrderDialog* openOrderDialog();

    // The settings key of the kept orders.
    static QString ordersKey();
    // The queue view's estimate with the orders marked in their queues.
    QueueEstimate estimate() const;

Q_SIGNALS:
    // After the companion has taken a shown quote.
    void updated();
    // An order was placed, cancelled or changed state.
    void ordersChanged();

private:
    void onQuote(const QuoteSnapshot& quote);
    void startDay(const QuoteSnapshot& quote);
    void saveOrders() const;
    void restoreOrders(const QuoteSnapshot& quote);
    void refreshWindow();

    QuoteWindow& main_;
    QPointer<CompanionWindow> companion_;
    QPointer<MyOrderDialog> dialog_;
    IntradaySeries series_;
    OuterInnerVolume outerInner_;
    MyOrders orders_;
    std::optional<QuoteSnapshot> latest_;  // the last live quote the orders took
    RecordPaths recordPaths_;
    std::string daySymbol_, dayDate_;  // the stock and day the feed has started
    // When each live answer arrived (the replayed ones say when they were recorded), and the
    // quote time and arrival of the last one shown: what tells a stretch nobody watched.
    QElapsedTimer liveClock_;
    int lastShownSeconds_ = -1;
    long long lastShownMs_ = -1;
    std::string ordersSignature_;      // the orders' ids and states as last saved
    std::string signature_;            // as they stand now
    int sinceSaved_ = 0;
    QString status_;
    std::vector<int> quietOrders_;  // the ids of the orders whose fill does not alert
    // The names of the stocks seen (a few: the stocks the user watched today).
    std::vector<std::pair<std::string, std::string>> names_;
};

// The line of one order under the queue view: "买 10.05 5手  前方 120 手 · 已成交 0 手 · 约 1分20秒 后排到最前".
QString MyOrderLine(const MyOrder& order);

}  // namespace duvanto::review
