#pragma once

// The intraday chart (分时图): last price and average price over the 240 minutes, a price scale
// symmetric about the previous close with prices on the left and percentages on the right,
// per-minute volume bars below, and a crosshair that follows the mouse.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "ui/review/IntradaySeries.h"
#include "ui/review/TextCache.h"

namespace duvanto::review {

// The chart's colours, named so that renders can be checked at known pixels.
struct ChartColours {
    static QColor background() { return QColor(0xff, 0xff, 0xff); }
    static QColor grid() { return QColor(0xdd, 0xdd, 0xdd); }
    static QColor prevCloseLine() { return QColor(0x80, 0x80, 0x80); }
    static QColor up() { return QColor(0xe0, 0x10, 0x10); }
    static QColor down() { return QColor(0x00, 0x99, 0x33); }
    static QColor flat() { return QColor(0x33, 0x33, 0x33); }
    static QColor price() { return QColor(0x1a, 0x4c, 0xc8); }
    static QColor average() { return QColor(0xe8, 0x9a, 0x00); }
    static QColor crosshair() { return QColor(0x55, 0x55, 0x55); }
};

// Where the parts of the chart go in a widget of `size`.
struct ChartAreas {
    QRectF price;   // the price lines
    QRectF volume;  // the volume bars
};
ChartAreas ChartAreasFor(QSizeF size, double labelWidth, double textHeight);

class ChartWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ChartWidget(QWidget* parent = nullptr);

    // The chart shows `series`, which must outlive the widget; call after it changes.
    void setSeries(const IntradaySeries* series);
    ChartAreas areas() const;
    // The minute under the crosshair, if the mouse is over the chart.
    std::optional<int> crosshairMinute() const { return hover_; }
    // What the crosshair box says for a minute: time, price, percent, average, volume in lots.
    QString crosshairText(int minute) const;

    QSize sizeHint() const override { return {720, 380}; }
    QSize minimumSizeHint() const override { return {360, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct FrameKey {
        QSize size;
        double ratio = 0;
        QFont font;
        bool hasDay = false;
        double prevClose = 0;
        double halfRange = 0;
        bool operator==(const FrameKey&) const = default;
    };
    void paintFrame(QPainter& painter, const ChartAreas& a, bool hasDay, const PriceScale& scale);
    double labelWidth() const;
    const IntradaySeries* series_ = nullptr;
    std::optional<int> hover_;
    double hoverY_ = 0;
    TextCache texts_;
    QPixmap frame_;
    FrameKey frameKey_;
};

}  // namespace duvanto::review
