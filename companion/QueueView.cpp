#include "companion/QueueView.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

#include "companion/ChartGeometry.h"

namespace duvanto::review {
namespace {

constexpr int kRows = 10;

const char* const kRowNames[kRows] = {"卖五", "卖四", "卖三", "卖二", "卖一",
                                      "买一", "买二", "买三", "买四", "买五"};

bool IsAskRow(int row) {
    return row < 5;
}

double EstimatedShares(const QueueLevel& level) {
    double total = 0;
    for (const QueuedOrder& order : level.orders) total += std::max(0.0, order.shares);
    return total;
}

}  // namespace

std::vector<QueueSegment> QueueSegments(const std::vector<QueuedOrder>& orders) {
    std::vector<QueueSegment> out;
    out.reserve(orders.size());
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const QueuedOrder& order = orders[k];
        const double shares = std::max(0.0, order.shares);
        if (order.madeUp && !out.empty() && out.back().madeUp) {
            out.back().shares += shares;
            ++out.back().count;
        } else {
            out.push_back({shares, static_cast<int>(k), 1, order.madeUp});
        }
    }
    return out;
}

std::vector<QRectF> QueueBarRects(const std::vector<QueuedOrder>& orders, const QRectF& row,
                                  double pixelsPerShare, double minWidth) {
    std::vector<QRectF> bars;
    bars.reserve(orders.size());
    double x = row.left();
    for (const QueueSegment& segment : QueueSegments(orders)) {
        const double w = std::max(minWidth, segment.shares * pixelsPerShare);
        if (x + w > row.right() + 0.5)
            break;
        bars.emplace_back(x, row.top(), w, row.height());
        x += w + 1;
    }
    return bars;
}

double QueuePixelsPerShare(const QueueEstimate& estimate, double width) {
    // Each bar may take up to 4 pixels more than its share (its least width and the gap after
    // it), so a row of n orders keeps 4n pixels aside.
    double scale = -1;
    for (const auto* side : {&estimate.ask, &estimate.bid}) {
        for (const QueueLevel& level : *side) {
            const double shares = EstimatedShares(level);
            if (shares > 0) {
                const double room =
                    std::max(0.0, width - 4.0 * static_cast<double>(level.orders.size()));
                scale = scale < 0 ? room / shares : std::min(scale, room / shares);
            }
            if (level.volume > 0)
                scale = scale < 0 ? width / level.volume : std::min(scale, width / level.volume);
        }
    }
    return std::max(0.0, scale);
}

QueueView::QueueView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("queueView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QueueView::setEstimate(QueueEstimate estimate) {
    estimate_ = std::move(estimate);
    update();
}

const QueueLevel& QueueView::levelOfRow(int row) const {
    row = std::clamp(row, 0, kRows - 1);
    return IsAskRow(row) ? estimate_.ask[static_cast<std::size_t>(4 - row)]
                         : estimate_.bid[static_cast<std::size_t>(row - 5)];
}

double QueueView::leftWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("卖五 000.00")) + 8;
}

double QueueView::rightWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("0000000手 000笔 (000)")) + 8;
}

QRectF QueueView::barArea(int row) const {
    const double rowHeight = height() / static_cast<double>(kRows);
    const double left = leftWidth();
    const double width = std::max(1.0, this->width() - left - rightWidth());
    return QRectF(left, row * rowHeight + 2, width, std::max(1.0, rowHeight - 4));
}

void QueueView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QueueColours::background());
    const QFontMetricsF metrics(font());
    // Texts are placed by their baseline: a painter asked to align a text in a rectangle lays it
    // out first, which for two hundred bar labels costs more than the bars.
    const double ascent = metrics.ascent();
    const double textHeight = metrics.height();
    const double perShare = QueuePixelsPerShare(estimate_, barArea(0).width());
    const double rowHeight = height() / static_cast<double>(kRows);
    for (int row = 0; row < kRows; ++row) {
        const QueueLevel& level = levelOfRow(row);
        const QRectF area = barArea(row);
        const double top = row * rowHeight;
        const double baseline = top + (rowHeight - textHeight) / 2 + ascent;
        if (row == 5) {
            p.setPen(QColor(0x99, 0x99, 0x99));
            p.drawLine(QPointF(0, top), QPointF(width(), top));
        }
        p.setPen(QColor(0x33, 0x33, 0x33));
        const QString head = QString::fromUtf8(kRowNames[row]) + QLatin1Char(' ') +
                             (level.price > 0 ? QString::fromStdString(PriceText(level.price))
                                              : QStringLiteral("—"));
        texts_.draw(p, QPointF(4, baseline), head, ascent);
        QString tail = QString::fromStdString(LotsText(level.volume)) + QStringLiteral("手");
        const auto segments = QueueSegments(level.orders);
        const bool anyMadeUp = std::any_of(segments.begin(), segments.end(),
                                           [](const QueueSegment& s) { return s.madeUp; });
        if (level.estimated)
            tail += (anyMadeUp ? QStringLiteral(" 约%1笔") : QStringLiteral(" %1笔"))
                        .arg(level.orderCount);
        if (level.panelEstimated)
            tail += QStringLiteral(" (%1)").arg(level.panelCount);
        texts_.draw(p, QPointF(area.right() + 6, baseline), tail, ascent);

        const QColor fill = IsAskRow(row) ? QueueColours::ask() : QueueColours::bid();
        const auto bars = QueueBarRects(level.orders, area, perShare);
        for (std::size_t k = 0; k < bars.size(); ++k) {
            const QueueSegment& segment = segments[k];
            QString lots = QString::fromStdString(LotsText(segment.shares));
            if (segment.madeUp) {
                // A volume, not orders: pale, hatched in the side's colour, framed.
                p.fillRect(bars[k], QueueColours::estimated());
                p.fillRect(bars[k], QBrush(fill, Qt::BDiagPattern));
                p.setPen(fill);
                p.drawRect(bars[k].adjusted(0.5, 0.5, -0.5, -0.5));
                p.setPen(QColor(0x33, 0x33, 0x33));
                lots = QStringLiteral("约") + lots + QStringLiteral("手");
            } else {
                p.fillRect(bars[k], fill);
                p.setPen(Qt::white);
            }
            if (bars[k].width() < 8)
                continue;  // too narrow for any figure
            const double w = texts_.width(p.font(), lots);
            if (w + 4 <= bars[k].width())
                texts_.draw(p, QPointF(bars[k].center().x() - w / 2, baseline), lots, ascent);
        }
        // The user's orders: a dark frame where each stands, its front edge at its place.
        for (const MyOrderMark& mark : level.mine) {
            const QRectF box = markRect(row, mark);
            p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
            p.setBrush(QColor(0xff, 0xd8, 0x40, 200));
            p.drawRect(box);
            p.setBrush(Qt::NoBrush);
            p.setPen(QColor(0x20, 0x20, 0x20));
            const QString me = QStringLiteral("我");
            const double w = texts_.width(p.font(), me);
            if (w + 4 <= box.width())
                texts_.draw(p, QPointF(box.center().x() - w / 2, baseline), me, ascent);
        }
    }
}

QRectF QueueView::markRect(int row, const MyOrderMark& mark) const {
    const QueueLevel& level = levelOfRow(row);
    const QRectF area = barArea(row);
    const double perShare = QueuePixelsPerShare(estimate_, area.width());
    const auto bars = QueueBarRects(level.orders, area, perShare);
    const auto segments = QueueSegments(level.orders);
    // Along the bars as drawn (each is at least a few pixels wide and a pixel apart), so that
    // the mark falls between the orders it stands between.
    double x = area.left();
    double left = mark.aheadKnown ? mark.ahead : 0;
    for (std::size_t k = 0; k < bars.size() && left > 0; ++k) {
        const double shares = segments[k].shares;
        if (shares <= left) {
            left -= shares;
            x = bars[k].right() + 1;
        } else {
            x = bars[k].left() + bars[k].width() * left / shares;
            left = 0;
        }
    }
    if (left > 0)
        x += left * perShare;
    x = std::min(x, area.right() - 4);
    const double w = std::clamp(mark.remaining * perShare, 4.0, std::max(4.0, area.right() - x));
    return QRectF(x, area.top() - 1, w, area.height() + 2);
}

QString QueueView::CountsToolTip(const QueueLevel& level) {
    QStringList lines;
    lines << QStringLiteral("%1手：这一档挂着的总量").arg(QString::fromStdString(LotsText(level.volume)));
    if (level.estimated) {
        // As the row writes it: 约 where some of the queue was never seen joining.
        const auto segments = QueueSegments(level.orders);
        const bool anyMadeUp = std::any_of(segments.begin(), segments.end(),
                                           [](const QueueSegment& s) { return s.madeUp; });
        lines << QStringLiteral("%1%2笔：估计排在这一档的委托笔数（按两次行情之间的成交和挂单增减推算%3）")
                     .arg(anyMadeUp ? QStringLiteral("约") : QString())
                     .arg(level.orderCount)
                     .arg(anyMadeUp ? QStringLiteral("；没看到进来的部分按挂单量估计") : QString());
    }
    if (level.panelEstimated)
        lines << QStringLiteral("(%1)：主窗口队列栏估计的笔数（只按挂单量增减），供对比")
                     .arg(level.panelCount);
    return lines.join(QLatin1Char('\n'));
}

QString QueueView::toolTipAt(QPointF at) const {
    const double perShare = QueuePixelsPerShare(estimate_, barArea(0).width());
    for (int row = 0; row < kRows; ++row) {
        const QRectF area = barArea(row);
        if (at.y() < area.top() || at.y() > area.bottom())
            continue;
        const QueueLevel& level = levelOfRow(row);
        // The figures at the right of the row: what each count is.
        if (at.x() > area.right() + 2)
            return CountsToolTip(level);
        for (const MyOrderMark& mark : level.mine) {
            if (markRect(row, mark).adjusted(-3, 0, 3, 0).contains(at))
                return QStringLiteral("我的委托  ") + QString::fromStdString(mark.text);
        }
        const auto bars = QueueBarRects(level.orders, area, perShare);
        const auto segments = QueueSegments(level.orders);
        for (std::size_t k = 0; k < bars.size(); ++k) {
            if (bars[k].contains(at)) {
                const QueueSegment& segment = segments[k];
                if (segment.madeUp) {
                    return QStringLiteral(
                               "第%1–%2笔  约%3手（未见其加入：按挂单量与已见的委托大小估计）")
                        .arg(segment.first + 1)
                        .arg(segment.first + segment.count)
                        .arg(QString::fromStdString(LotsText(segment.shares)));
                }
                const QueuedOrder& order = level.orders[static_cast<std::size_t>(segment.first)];
                QString text = QStringLiteral("第%1笔  %2手")
                                   .arg(segment.first + 1)
                                   .arg(QString::fromStdString(LotsText(order.shares)));
                // An estimate that does not know when an order joined gives no time.
                if (!order.joined.empty())
                    text += QStringLiteral("  约%1加入").arg(QString::fromStdString(order.joined));
                return text;
            }
        }
    }
    return {};
}

bool QueueView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace duvanto::review
