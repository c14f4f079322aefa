#pragma once

// The intraday chart (分时图): last price and average price over the 240 minutes, a price scale
// symmetric about the previous close with prices on the left and percentages on the right,
// per-minute volume bars below with their scale, the day's limit prices where the scale reaches
// them, and a crosshair that follows the mouse or the arrow keys (minute by minute; Home and
// End the day's first and last minute; Esc hides it). A stretch nobody watched is a break in
// the lines, and what traded over it a hatched grey band over its minutes, named in the
// crosshair's box and in a note at the volume pane's corner.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "companion/IntradaySeries.h"
#include "companion/TextCache.h"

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
    // The limit lines: the up and down colours, lighter, so the day's own lines stay in front.
    static QColor limitUp() { return QColor(0xf0, 0x90, 0x90); }
    static QColor limitDown() { return QColor(0x80, 0xc8, 0x98); }
    // What traded while nobody watched, spread over the stretch: hatched grey, apart from the
    // minutes' own bars.
    static QColor unwatched() { return QColor(0x99, 0x99, 0x99); }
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
    // The minute under the crosshair, if it is shown (the mouse over the chart, or the keys).
    std::optional<int> crosshairMinute() const { return hover_; }
    // The volume pane's top in shares, as its scale labels it.
    double volumeScaleTop() const;
    // What the crosshair box says for a minute: time, price, percent, average, volume in lots,
    // and for a minute of a stretch nobody watched, that stretch and what it traded.
    QString crosshairText(int minute) const;
    // The note at the volume pane's corner while the day has a stretch nobody watched.
    static QString UnwatchedNote();

    QSize sizeHint() const override { return {720, 380}; }
    QSize minimumSizeHint() const override { return {360, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct FrameKey {
        QSize size;
        double ratio = 0;
        QFont font;
        bool hasDay = false;
        double prevClose = 0;
        double halfRange = 0;
        double volumeTop = 0;
        bool operator==(const FrameKey&) const = default;
    };
    void paintFrame(QPainter& painter, const ChartAreas& a, bool hasDay, const PriceScale& scale,
                    double volumeTop);
    // Moves the crosshair to `minute` from the keys: its line through the minute's price.
    void crosshairTo(int minute);
    double labelWidth() const;
    const IntradaySeries* series_ = nullptr;
    std::optional<int> hover_;
    double hoverY_ = 0;
    bool fromKeys_ = false;  // the crosshair follows the keys, not the mouse
    TextCache texts_;
    QPixmap frame_;
    FrameKey frameKey_;
};

}  // namespace duvanto::review
