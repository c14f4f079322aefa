#pragma once

// The queue view: the five ask levels above the five bid levels, each a row of bars, one bar per
// estimated order, oldest at the left, width by size, the lots written in the bar where they
// fit; the level's price on the left, its total and order count on the right, the queue
// panel's count beside it. A tooltip per bar gives its size and estimated joining time.
// Orders the estimate never saw join (a queue made up from its volume) are no bars of sizes
// nobody saw: each run of them is one hatched block of their volume, written 约 N 手, and the
// count beside a row that holds one is 约 too.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

#include "companion/QueueEstimate.h"
#include "companion/TextCache.h"

namespace duvanto::review {

// What one bar of a row stands for: one order seen, or a run of orders made up.
struct QueueSegment {
    double shares = 0;
    int first = 0;  // index of its first order
    int count = 1;  // orders in it
    bool madeUp = false;
};
std::vector<QueueSegment> QueueSegments(const std::vector<QueuedOrder>& orders);

// The bars of one row, one per segment: segment k's bar follows segment k-1's, widths in
// proportion to the shares at `pixelsPerShare`, each at least `minWidth` wide and 1 pixel apart.
// Bars past the row's right edge are dropped (the count on the right still tells them).
std::vector<QRectF> QueueBarRects(const std::vector<QueuedOrder>& orders, const QRectF& row,
                                  double pixelsPerShare, double minWidth = 3);

// One scale for all ten rows: the widest row (by its estimated shares, or its volume when
// larger) fills `width`.
double QueuePixelsPerShare(const QueueEstimate& estimate, double width);

struct QueueColours {
    static QColor bid() { return QColor(0xf0, 0x6a, 0x6a); }
    static QColor ask() { return QColor(0x4c, 0xb0, 0x6c); }
    static QColor background() { return QColor(0xff, 0xff, 0xff); }
    // Under the hatching of a made-up queue.
    static QColor estimated() { return QColor(0xee, 0xee, 0xee); }
};

class QueueView final : public QWidget {
    Q_OBJECT

public:
    explicit QueueView(QWidget* parent = nullptr);

    void setEstimate(QueueEstimate estimate);
    const QueueEstimate& estimate() const { return estimate_; }

    // Row r (0..9): ask 5 .. ask 1, then bid 1 .. bid 5.
    QRectF barArea(int row) const;
    const QueueLevel& levelOfRow(int row) const;
    // Where the user's order `mark` of row `row` is drawn: its place (the shares ahead of it
    // along the row's bars) and its own remaining shares after it.
    QRectF markRect(int row, const MyOrderMark& mark) const;
    // The tooltip of the bar under `at`, or of the counts at the right of a row ("1,234手 18笔
    // (8)": what each is); empty where there is neither.
    QString toolTipAt(QPointF at) const;
    static QString CountsToolTip(const QueueLevel& level);

    QSize sizeHint() const override { return {720, 300}; }
    QSize minimumSizeHint() const override { return {360, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double leftWidth() const;
    double rightWidth() const;
    QueueEstimate estimate_;
    TextCache texts_;
};

}  // namespace duvanto::review
