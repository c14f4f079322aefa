#pragma once

// 走势与队列: the intraday chart above the queue view, in a normal resizable window that keeps its
// size and place between runs. Its context menu saves the chart and the queue view, as shown, as
// a picture (保存图片…).

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "core/MyOrders.h"
#include "core/OuterInnerVolume.h"

class QLabel;
class QSplitter;

namespace duvanto::review {

class ChartWidget;
class QueueView;
class IntradaySeries;
struct QueueEstimate;

class CompanionWindow final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionWindow(QWidget* parent = nullptr);
    ~CompanionWindow() override;

    // One refresh's picture: the day so far and the estimate of the queues.
    // One refresh's picture: the day so far, the estimate of the queues (with the user's orders
    // marked), the day's 外盘/内盘 and the user's orders.
    void showRefresh(const IntradaySeries& series, QueueEstimate estimate,
                     const OuterInnerVolume& outerInner = OuterInnerVolume(),
                     const MyOrders& orders = MyOrders());
    // The line under the chart: recording or replay state.
    void setStatus(const QString& text);
    // The user's holding of the stock and its profit ("持仓 1000 股 · 成本 10.05 · 盈亏 …"); ""
    // hides the line.
    void setHolding(const QString& text);
    QString holdingText() const;

    ChartWidget& chart() { return *chart_; }
    QueueView& queues() { return *queues_; }
    QString headline() const;
    QString status() const;
    // The 外盘/内盘 part of the headline, and its tooltip (the auctions' volume kept apart).
    QString volumeSplit() const;
    QString volumeSplitToolTip() const;
    // The user's orders, one line each ("" when there are none).
    QString ordersText() const;

    // "外盘 123,456 手 · 内盘 98,765 手 · 外/内 1.25"
    // "外盘 123 手 · 内盘 98 手 · 外/内 1.25", with "自 10:42 起 " before it when the day was
    // not watched from the open; its tooltip names what is in neither side, the unknown as such.
    static QString VolumeSplitText(const OuterInnerVolume& volume);
    static QString VolumeSplitTip(const OuterInnerVolume& volume);

Q_SIGNALS:
    // 我的委托… was chosen in the context menu.
    void myOrdersRequested();

public:

    // The chart and the queue view as they are shown, in one picture.
    QImage picture() const;
    // Saves picture() as PNG; false, with `error` saying why, when it cannot be written.
    bool savePicture(const QString& path, QString* error = nullptr) const;

    // The settings key of the saved geometry.
    static QString geometryKey();
    // The smallest size at which the chart's axis labels and the queue view's rows stay apart,
    // and, in `font`, every label holds its longest text: the headline, the 外盘/内盘 line, the
    // queue view's prices and counts.
    static QSize minimumCompanionSize();
    static QSize minimumCompanionSize(const QFont& font);
    // Where the companion first opens (no place saved yet): beside the main window's frame
    // `beside`, at its right where the screen's free area has room, else at its left, else
    // `fallback` (placed on the screen).
    static QRect besideWindow(const QRect& beside, const QSize& size, const QRect& available,
                              const QRect& fallback);
    // Whether a saved place was restored when it was made.
    bool placeRestored() const { return placeRestored_; }
    // Where a window asking for `wanted` goes on a screen whose free area is `available`: no
    // larger than that area (a saved size is a setting from outside, and a huge one froze the
    // program while it painted), no smaller than `minimum`, and wholly inside the area when it
    // would stick out of it.
    static QRect placeOnScreen(const QRect& wanted, const QRect& available, const QSize& minimum);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void saveGeometry() const;

    QLabel* headline_ = nullptr;
    QLabel* volumeSplit_ = nullptr;
    QLabel* orders_ = nullptr;
    QLabel* holding_ = nullptr;
    ChartWidget* chart_ = nullptr;
    QueueView* queues_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* status_ = nullptr;
    bool placeRestored_ = false;
};

}  // namespace duvanto::review
