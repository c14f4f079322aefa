#include "companion/ChartWidget.h"
#include "qtsupport/QtText.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace duvanto::review {
namespace {

constexpr int kPriceSteps = 4;  // grid lines above (and below) the previous close

QColor ToneColour(Tone tone) {
    switch (tone) {
        case Tone::Up:
            return ChartColours::up();
        case Tone::Down:
            return ChartColours::down();
        case Tone::Flat:
            break;
    }
    return ChartColours::flat();
}

}  // namespace

ChartAreas ChartAreasFor(QSizeF size, double labelWidth, double textHeight) {
    const double left = labelWidth + 6;
    const double right = size.width() - labelWidth - 6;
    const double top = textHeight * 0.8;
    const double bottom = size.height() - textHeight - 4;  // the time axis labels below
    const double width = std::max(1.0, right - left);
    const double total = std::max(2.0, bottom - top);
    const double gap = textHeight * 0.6;
    const double priceHeight = std::max(1.0, (total - gap) * 0.72);
    const double volumeHeight = std::max(1.0, total - gap - priceHeight);
    return {QRectF(left, top, width, priceHeight),
            QRectF(left, top + priceHeight + gap, width, volumeHeight)};
}

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("intradayChart"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click or Tab gives it the keys for the crosshair.
    setFocusPolicy(Qt::StrongFocus);
}

double ChartWidget::volumeScaleTop() const {
    return VolumeScaleTop(series_ ? series_->maxMinuteVolume() : 0);
}

void ChartWidget::setSeries(const IntradaySeries* series) {
    series_ = series;
    update();
}

double ChartWidget::labelWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("+10.00%")) + 2;
}

ChartAreas ChartWidget::areas() const {
    return ChartAreasFor(QSizeF(size()), labelWidth(), QFontMetricsF(font()).height());
}

QString ChartWidget::UnwatchedNote() {
    return QStringLiteral("灰色斜线：无行情期间的成交，按时间均摊");
}

QString ChartWidget::crosshairText(int minute) const {
    if (!series_ || minute < 0 || minute >= kSessionMinutes)
        return {};
    const MinuteBucket& b = series_->bucket(minute);
    QString text = Q(MinuteClock(minute));
    if (b.filled)
        text += QStringLiteral("  价 %1  %2  均 %3  量 %4手")
                    .arg(Q(PriceText(b.close)), Q(PercentText(b.close, series_->prevClose())),
                         Q(PriceText(b.average)), Q(LotsText(b.volume)));
    if (b.unwatchedVolume > 0) {
        const auto clock = [](int seconds) {
            return QStringLiteral("%1:%2:%3")
                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        };
        text += QStringLiteral("  %1–%2 无行情，其间共成交 %3手，本分钟约 %4手")
                    .arg(clock(b.unwatchedFrom), clock(b.unwatchedTo),
                         Q(LotsText(b.unwatchedTotal)), Q(LotsText(b.unwatchedVolume)));
    }
    return text;
}

// The part of the chart that only the size, the font and the price scale change: background,
// grid, frame, time and price labels and the previous close. Painting it takes as long as the
// day's lines and bars, so it is kept as a picture and painted again only when one of those
// changes (in a session, when a new high or low widens the scale).
void ChartWidget::paintFrame(QPainter& p, const ChartAreas& a, bool hasDay,
                             const PriceScale& scale, double volumeTop) {
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), ChartColours::background());
    const QFontMetricsF metrics(font());
    const double ascent = metrics.ascent();
    const double labelW = labelWidth();

    // Grid: the time boundaries every hour, the lunch break in the middle.
    p.setPen(QPen(ChartColours::grid(), 1));
    for (int boundary = 0; boundary <= kSessionMinutes; boundary += 60) {
        const double x = std::round(MinuteLeftX(boundary, a.price.left(), a.price.width())) + 0.5;
        p.drawLine(QPointF(x, a.price.top()), QPointF(x, a.price.bottom()));
        p.drawLine(QPointF(x, a.volume.top()), QPointF(x, a.volume.bottom()));
        const QString label = Q(AxisTimeLabel(boundary));
        const double w = metrics.horizontalAdvance(label);
        const double lx = std::clamp(x - w / 2, 0.0, width() - w);
        p.setPen(ChartColours::flat());
        texts_.draw(p, QPointF(lx, a.volume.bottom() + 2 + ascent), label, ascent);
        p.setPen(QPen(ChartColours::grid(), 1));
    }
    p.drawRect(a.price);
    p.drawRect(a.volume);

    const double prevClose = scale.prevClose;
    // Price grid and its labels, prices left and percentages right.
    for (int step = -kPriceSteps; step <= kPriceSteps; ++step) {
        const double y = std::round(a.price.top() + a.price.height() / 2 -
                                    step * a.price.height() / 2 / kPriceSteps) +
                         0.5;
        if (step != 0) {
            // Solid and faint: a dotted pen costs as much as the rest of the chart.
            p.setPen(QPen(ChartColours::grid(), 1));
            p.drawLine(QPointF(a.price.left(), y), QPointF(a.price.right(), y));
        }
        if (!hasDay)
            continue;
        const double price = prevClose + step * scale.halfRange / kPriceSteps;
        p.setPen(ToneColour(step > 0 ? Tone::Up : step < 0 ? Tone::Down : Tone::Flat));
        const QString priceLabel = Q(PriceText(price));
        const double ty = std::clamp(y + ascent / 2 - 1, ascent, a.price.bottom() + ascent / 2);
        texts_.draw(p, QPointF(labelW - texts_.width(p.font(), priceLabel), ty), priceLabel,
                    ascent);
        texts_.draw(p, QPointF(a.price.right() + 6, ty), Q(PercentText(price, prevClose)), ascent);
    }
    if (hasDay) {
        // The volume scale: the round top and its half, in lots, left of the pane, and the
        // unit right of it. The top's label sits inside the pane, clear of the price labels.
        const double halfY = std::round(a.volume.bottom() - a.volume.height() / 2) + 0.5;
        p.setPen(QPen(ChartColours::grid(), 1));
        p.drawLine(QPointF(a.volume.left(), halfY), QPointF(a.volume.right(), halfY));
        p.setPen(ChartColours::flat());
        const QString top = Q(VolumeScaleLabel(volumeTop));
        const QString half = Q(VolumeScaleLabel(volumeTop / 2));
        const double topY = a.volume.top() + ascent;
        texts_.draw(p, QPointF(labelW - texts_.width(p.font(), top), topY), top, ascent);
        if (halfY + ascent / 2 - 1 > topY + ascent)
            texts_.draw(p, QPointF(labelW - texts_.width(p.font(), half), halfY + ascent / 2 - 1),
                        half, ascent);
        texts_.draw(p, QPointF(a.volume.right() + 6, topY), QStringLiteral("手"), ascent);

        // The day's limit prices, where the scale reaches them: a faint line each, named at its
        // right end, above the line for the limit up and below it for the limit down.
        const LimitPrices limits = LimitPricesOf(series_->lastQuote());
        const struct {
            double price;
            QColor colour;
            QString name;
            bool above;
        } lines[] = {{limits.up, ChartColours::limitUp(), QStringLiteral("涨停"), true},
                     {limits.down, ChartColours::limitDown(), QStringLiteral("跌停"), false}};
        for (const auto& line : lines) {
            if (!InsideScale(line.price, scale))
                continue;
            const double y =
                std::round(PriceToY(line.price, scale, a.price.top(), a.price.height())) + 0.5;
            p.setPen(QPen(line.colour, 1));
            p.drawLine(QPointF(a.price.left() + 1, y), QPointF(a.price.right() - 1, y));
            const QString label = line.name + QLatin1Char(' ') + Q(PriceText(line.price));
            const double w = texts_.width(p.font(), label);
            const double ty =
                line.above ? std::max(y - 3, a.price.top() + ascent + 1)
                           : std::min(y + ascent + 2, a.price.bottom() - metrics.descent() - 1);
            p.setPen(line.above ? ChartColours::up() : ChartColours::down());
            texts_.draw(p, QPointF(a.price.right() - w - 4, ty), label, ascent);
        }
    }

    // The previous close: the middle line, solid.
    const double closeY =
        hasDay ? std::round(PriceToY(prevClose, scale, a.price.top(), a.price.height())) + 0.5
               : std::round(a.price.center().y()) + 0.5;
    p.setPen(QPen(ChartColours::prevCloseLine(), 1));
    p.drawLine(QPointF(a.price.left() + 1, closeY), QPointF(a.price.right() - 1, closeY));
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ChartAreas a = areas();
    const QFontMetricsF metrics(font());
    const bool hasDay = series_ && !series_->empty() && series_->prevClose() > 0;
    const double prevClose = hasDay ? series_->prevClose() : 0;
    const PriceScale scale =
        hasDay ? MakePriceScale(prevClose, series_->low(), series_->high()) : PriceScale{};

    const double volumeTop = hasDay ? VolumeScaleTop(series_->maxMinuteVolume()) : 0;
    const FrameKey key{size(),  devicePixelRatioF(), font(),   hasDay,
                       scale.prevClose, scale.halfRange, volumeTop};
    if (!(key == frameKey_) || frame_.isNull()) {
        frame_ = QPixmap(size() * devicePixelRatioF());
        frame_.setDevicePixelRatio(devicePixelRatioF());
        QPainter framePainter(&frame_);
        framePainter.setFont(font());
        paintFrame(framePainter, a, hasDay, scale, volumeTop);
        frameKey_ = key;
    }
    p.drawPixmap(0, 0, frame_);
    if (!hasDay)
        return;

    // Volume bars, from the bottom of their area against the scale's round top; red when the
    // minute closed at or above the minute before.
    const double slice = a.volume.width() / kSessionMinutes;
    const double maxVolume = std::max(1.0, volumeTop);
    double before = prevClose;
    bool anyUnwatched = false;
    const QBrush hatch(ChartColours::unwatched(), Qt::BDiagPattern);
    for (int m = 0; m < kSessionMinutes; ++m) {
        const MinuteBucket& b = series_->bucket(m);
        if (!b.filled && b.unwatchedVolume <= 0)
            continue;
        const double h = b.volume / maxVolume * (a.volume.height() - 1);
        const double x = MinuteLeftX(m, a.volume.left(), a.volume.width());
        const double w = std::max(1.0, slice * 0.7);
        if (b.filled) {
            p.fillRect(QRectF(x + (slice - w) / 2, a.volume.bottom() - h, w, h),
                       VolumeBarIsUp(b.close, before) ? ChartColours::up() : ChartColours::down());
            before = b.close;
        }
        // The minute's share of a stretch nobody watched, on top of what it was seen to trade:
        // the full width of its slice, so that the stretch reads as one band.
        if (b.unwatchedVolume > 0) {
            anyUnwatched = true;
            const double u = b.unwatchedVolume / maxVolume * (a.volume.height() - 1);
            p.fillRect(QRectF(x, a.volume.bottom() - h - u, slice, u), hatch);
        }
    }
    if (anyUnwatched) {
        p.setPen(ChartColours::unwatched());
        p.drawText(QRectF(a.volume.left() + 4, a.volume.top() + 1, a.volume.width() - 8,
                          metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, UnwatchedNote());
    }

    // Last price and average price lines through the filled minutes, broken where a stretch
    // nobody watched lies between two of them. One-pixel cosmetic pens: the painter's fast
    // antialiased stroker draws them, where a wider pen goes through the general path stroker
    // at several times the cost.
    QPolygonF pricePoints;
    QPolygonF averagePoints;
    pricePoints.reserve(kSessionMinutes);
    averagePoints.reserve(kSessionMinutes);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(a.price);
    QPen averagePen(ChartColours::average(), 1);
    averagePen.setCosmetic(true);
    QPen pricePen(ChartColours::price(), 1);
    pricePen.setCosmetic(true);
    const auto drawLines = [&] {
        p.setPen(averagePen);
        p.drawPolyline(averagePoints);
        p.setPen(pricePen);
        p.drawPolyline(pricePoints);
        // A minute alone between two stretches is a point of its own.
        if (pricePoints.size() == 1)
            p.drawEllipse(pricePoints.front(), 1.5, 1.5);
        pricePoints.clear();
        averagePoints.clear();
    };
    for (int m = 0; m < kSessionMinutes; ++m) {
        const MinuteBucket& b = series_->bucket(m);
        if (!b.filled)
            continue;
        if (b.afterGap)
            drawLines();
        const double x = MinuteCentreX(m, a.price.left(), a.price.width());
        pricePoints << QPointF(x, PriceToY(b.close, scale, a.price.top(), a.price.height()));
        averagePoints << QPointF(x, PriceToY(b.average, scale, a.price.top(), a.price.height()));
    }
    drawLines();
    p.setPen(pricePen);
    // The latest minute's price as a dot, so a day of one poll still shows.
    const int lastMinute = series_->lastMinute();
    const MinuteBucket& lastBucket = series_->bucket(lastMinute);
    p.setBrush(ChartColours::price());
    p.drawEllipse(QPointF(MinuteCentreX(lastMinute, a.price.left(), a.price.width()),
                          PriceToY(lastBucket.close, scale, a.price.top(), a.price.height())),
                  2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The crosshair: through the hovered minute's price, with its figures in a box.
    if (hover_) {
        const double x = std::round(MinuteCentreX(*hover_, a.price.left(), a.price.width())) + 0.5;
        p.setPen(QPen(ChartColours::crosshair(), 1, Qt::DashLine));
        p.drawLine(QPointF(x, a.price.top()), QPointF(x, a.volume.bottom()));
        // From the keys the line goes through the minute's price; from the mouse, the mouse.
        const MinuteBucket& hovered = series_->bucket(*hover_);
        const double y =
            fromKeys_ && hovered.filled
                ? std::round(PriceToY(hovered.close, scale, a.price.top(), a.price.height())) + 0.5
                : std::clamp(hoverY_, a.price.top(), a.volume.bottom());
        p.drawLine(QPointF(a.price.left(), y), QPointF(a.price.right(), y));
        const QString text = crosshairText(*hover_);
        const double w = metrics.horizontalAdvance(text) + 10;
        const double h = metrics.height() + 4;
        double bx = x + 8;
        if (bx + w > a.price.right())
            bx = x - 8 - w;
        const QRectF box(std::max(a.price.left(), bx), a.price.top() + 2, w, h);
        p.fillRect(box, QColor(255, 255, 240));
        p.setPen(ChartColours::crosshair());
        p.drawRect(box);
        p.setPen(ChartColours::flat());
        p.drawText(box.adjusted(5, 2, -5, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const ChartAreas a = areas();
    const QPointF at = event->position();
    const bool inside = at.x() >= a.price.left() && at.x() <= a.price.right() &&
                        at.y() >= a.price.top() && at.y() <= a.volume.bottom();
    std::optional<int> minute;
    if (inside)
        minute = MinuteAtX(at.x(), a.price.left(), a.price.width());
    if (minute != hover_ || at.y() != hoverY_ || fromKeys_) {
        hover_ = minute;
        hoverY_ = at.y();
        fromKeys_ = false;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::leaveEvent(QEvent* event) {
    // The mouse's crosshair goes with the mouse; the keys' stays until Esc.
    if (hover_ && !fromKeys_) {
        hover_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void ChartWidget::crosshairTo(int minute) {
    fromKeys_ = true;
    if (hover_ != minute) {
        hover_ = minute;
        update();
    }
}

void ChartWidget::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);  // the window's shortcuts (Ctrl+G, …) go on
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (hover_) {
            hover_.reset();
            fromKeys_ = false;
            update();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // The keys move over the minutes the day has so far: from its first filled minute to its
    // latest one (the minutes after it have not happened).
    if (!series_ || series_->empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int first = 0;
    while (first < series_->lastMinute() && !series_->bucket(first).filled) ++first;
    const int last = series_->lastMinute();
    const int at = hover_ ? std::clamp(*hover_, first, last) : -1;
    switch (event->key()) {
        case Qt::Key_Left:
            crosshairTo(at < 0 ? last : std::max(first, at - 1));
            break;
        case Qt::Key_Right:
            crosshairTo(at < 0 ? last : std::min(last, at + 1));
            break;
        case Qt::Key_Home:
            crosshairTo(first);
            break;
        case Qt::Key_End:
            crosshairTo(last);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace duvanto::review
