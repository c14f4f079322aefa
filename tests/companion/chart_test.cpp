// The intraday chart as a trader reads it: the volume scale, the limit lines, the crosshair by
// keyboard, and the companion's picture of the chart and the queue view, offscreen.

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <optional>
#include <string>

#include "companion/ChartGeometry.h"
#include "companion/ChartWidget.h"
#include "companion/CompanionWindow.h"
#include "companion/IntradaySeries.h"
#include "companion/QueueEstimate.h"
#include "companion/QueueView.h"
#include "core/QuoteSnapshot.h"
#include "core/TradingDay.h"
#include "panels/QuoteSession.h"
#include "tests/support/NullCells.h"
#include "tools/test-server/ScriptedServer.h"

using duvanto::review::ChartColours;
using duvanto::review::ChartWidget;
using duvanto::review::IntradaySeries;

namespace {

// A day of minutes `from`..`to`, the price going from the previous close to `peak` and back
// over it, the volume of minute m growing with m (the largest minute is the last).
IntradaySeries Day(const std::string& symbol, double prevClose, double peak, int from, int to) {
    IntradaySeries series;
    double volume = 0;
    for (int m = from; m <= to; ++m) {
        const double t = static_cast<double>(m - from) / std::max(1, to - from);
        const double price =
            std::round((prevClose + (peak - prevClose) * std::sin(t * 3.14159)) * 100) / 100;
        volume += 1000.0 * (m + 1);
        duvanto::QuoteSnapshot quote;
        quote.symbol = symbol;
        quote.name = "测试";
        quote.date = "2026-12-22";
        quote.time = duvanto::review::MinuteClock(m) + ":05";
        quote.seconds = duvanto::TradingDay::MinuteStart(m) + 5;
        quote.prevClose = std::llround(prevClose * 1000);
        quote.last = std::llround(price * 1000);
        quote.volume = std::llround(volume);
        quote.turnover = std::llround(volume * price * 1000);
        series.add(quote);
    }
    return series;
}

QColor PixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// Pixels of `colour` along row `y` of the price area.
int RowCount(const QImage& image, const QRectF& area, double y, const QColor& colour) {
    int count = 0;
    if (y < 0 || y >= image.height())
        return 0;
    for (int x = static_cast<int>(area.left()) + 2; x < static_cast<int>(area.right()) - 2; ++x)
        count += image.pixelColor(x, static_cast<int>(std::floor(y))) == colour;
    return count;
}

int ImageCount(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
    return count;
}

}  // namespace

class ChartTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLimitLinesShowWhereTheScaleReachesThem_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("prevClose");
        QTest::addColumn<double>("peak");
        QTest::addColumn<bool>("upShown");
        QTest::addColumn<bool>("downShown");
        // A quiet day's scale stops short of both limits.
        QTest::newRow("quiet") << QStringLiteral("sz002066") << 10.0 << 10.5 << false << false;
        // At the limit up the scale's top is the limit; the symmetric scale reaches the limit
        // down as well.
        QTest::newRow("limit up") << QStringLiteral("sz002066") << 10.0 << 11.0 << true << true;
        // 9.87 x 1.1 = 10.857, shown as 10.86; 9.87 x 0.9 = 8.883, shown as 8.88: both inside.
        QTest::newRow("rounded limits")
            << QStringLiteral("sz002066") << 9.87 << 10.86 << true << true;
        // ChiNext's limits are ±20 %: a day up 16 % stops short of both lines, one at the limit
        // reaches both.
        QTest::newRow("ChiNext short of its limits")
            << QStringLiteral("sz300750") << 10.0 << 11.6 << false << false;
        QTest::newRow("ChiNext at its limit")
            << QStringLiteral("sz300750") << 10.0 << 12.0 << true << true;
    }
    void theLimitLinesShowWhereTheScaleReachesThem() {
        QFETCH(QString, symbol);
        QFETCH(double, prevClose);
        QFETCH(double, peak);
        QFETCH(bool, upShown);
        QFETCH(bool, downShown);
        const IntradaySeries series = Day(symbol.toStdString(), prevClose, peak, 0, 200);
        ChartWidget chart;
        chart.setSeries(&series);
        chart.resize(720, 380);
        const QImage image = chart.grab().toImage();
        const auto areas = chart.areas();
        const auto scale = duvanto::review::MakePriceScale(prevClose, series.low(), series.high());
        const auto limits = duvanto::review::LimitPricesOf(series.lastQuote());
        const auto rowOf = [&](double price) {
            return std::round(
                duvanto::review::PriceToY(price, scale, areas.price.top(), areas.price.height()));
        };
        // Most of the row is the limit's colour (the day's lines cross it in a few places).
        const double width = areas.price.width();
        QCOMPARE(
            RowCount(image, areas.price, rowOf(limits.up), ChartColours::limitUp()) > width * 0.5,
            upShown);
        QCOMPARE(RowCount(image, areas.price, rowOf(limits.down), ChartColours::limitDown()) >
                     width * 0.5,
                 downShown);
        if (!upShown)
            QCOMPARE(ImageCount(image, ChartColours::limitUp()), 0);
        if (!downShown)
            QCOMPARE(ImageCount(image, ChartColours::limitDown()), 0);
    }

    // Watched 09:30-10:00, nobody watching until 11:00, then watched again: no line across the
    // hour, and its volume a hatched band over it instead of one bar at 11:00.
    void aStretchNobodyWatchedIsABreakInTheLinesAndABandOfVolume() {
        IntradaySeries series;
        double volume = 0;
        double turnover = 0;
        const auto add = [&](int m, double price, double shares) {
            volume += shares;
            turnover += shares * price;
            duvanto::QuoteSnapshot q;
            q.symbol = "sz002066";
            q.date = "2026-12-22";
            q.seconds = duvanto::TradingDay::MinuteStart(m) + 5;
            q.time = duvanto::review::MinuteClock(m) + ":05";
            q.prevClose = 10'000;
            q.last = std::llround(price * 1000);
            q.volume = std::llround(volume);
            q.turnover = std::llround(turnover * 1000);
            series.add(q);
        };
        for (int m = 0; m <= 30; ++m) add(m, 10.0 + 0.01 * m, 10'000);
        add(90, 10.6, 600'000);  // the hour's 6,000 lots, seen only as the volume's growth
        for (int m = 91; m <= 120; ++m) add(m, 10.6 - 0.01 * (m - 90), 10'000);
        ChartWidget chart;
        chart.setSeries(&series);
        chart.resize(720, 380);
        const QImage image = chart.grab().toImage();
        const auto areas = chart.areas();
        // The lines are antialiased: a pixel of theirs is any shade of their hue.
        const auto blue = [](QColor c) { return c.blue() > c.red() + 40; };
        const auto orange = [](QColor c) { return c.red() > c.blue() + 40 && c.green() > c.blue(); };
        const auto columnCount = [&](int fromMinute, int toMinute, const QRectF& area,
                                     auto matches) {
            int count = 0;
            const int x0 = static_cast<int>(
                duvanto::review::MinuteCentreX(fromMinute, area.left(), area.width()));
            const int x1 = static_cast<int>(
                duvanto::review::MinuteCentreX(toMinute, area.left(), area.width()));
            for (int x = x0; x <= x1; ++x)
                for (int y = static_cast<int>(area.top()) + 1; y < area.bottom() - 1; ++y)
                    count += matches(image.pixelColor(x, y));
            return count;
        };
        QCOMPARE(columnCount(32, 88, areas.price, blue), 0);
        QCOMPARE(columnCount(32, 88, areas.price, orange), 0);
        QVERIFY(columnCount(1, 29, areas.price, blue) > 0);
        QVERIFY(columnCount(92, 119, areas.price, blue) > 0);
        QVERIFY(columnCount(92, 119, areas.price, orange) > 0);
        // The band: hatched in the gap's columns, and no minute taller than 6,000 lots / 60.
        QVERIFY(columnCount(40, 80, areas.volume,
                            [](QColor c) { return c == ChartColours::unwatched(); }) > 50);
        QVERIFY(series.maxMinuteVolume() < 600'000.0 / 30);
        QVERIFY(series.bucket(90).afterGap);
        QVERIFY(chart.crosshairText(60).contains(QStringLiteral("无行情，其间共成交 6000手")));
    }

    void theVolumePaneHasARoundScaleThatTheBarsAreDrawnAgainst() {
        const IntradaySeries series = Day("sz002066", 10.0, 10.3, 0, 150);
        ChartWidget chart;
        chart.setSeries(&series);
        chart.resize(720, 380);
        const QImage image = chart.grab().toImage();
        const auto areas = chart.areas();
        const double top = chart.volumeScaleTop();
        QCOMPARE(top, duvanto::review::VolumeScaleTop(series.maxMinuteVolume()));
        QVERIFY(top >= series.maxMinuteVolume());
        // The tallest bar (the last minute) ends where its share of the scale puts it.
        const double x =
            duvanto::review::MinuteCentreX(150, areas.volume.left(), areas.volume.width());
        const QColor bar = PixelAt(image, x, areas.volume.bottom() - 2);
        QVERIFY(bar == ChartColours::up() || bar == ChartColours::down());
        int y = static_cast<int>(areas.volume.bottom()) - 2;
        while (y > areas.volume.top() && image.pixelColor(static_cast<int>(x), y - 1) == bar) --y;
        const double expected =
            areas.volume.bottom() - series.maxMinuteVolume() / top * (areas.volume.height() - 1);
        QVERIFY2(std::abs(y - expected) <= 1.5,
                 qPrintable(QStringLiteral("bar top %1, expected %2").arg(y).arg(expected)));
        // Labels left of the pane: some ink in the label column beside its top.
        int ink = 0;
        for (int ly = static_cast<int>(areas.volume.top()); ly < areas.volume.top() + 14; ++ly)
            for (int lx = 0; lx < static_cast<int>(areas.volume.left()) - 6; ++lx)
                ink += image.pixelColor(lx, ly) != ChartColours::background();
        QVERIFY(ink > 10);
    }

    void theArrowKeysMoveTheCrosshairMinuteByMinute() {
        const IntradaySeries series = Day("sz002066", 10.0, 10.3, 5, 130);
        ChartWidget chart;
        chart.setSeries(&series);
        chart.resize(720, 380);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.setFocus();
        QCOMPARE(chart.crosshairMinute(), std::nullopt);
        struct Step {
            Qt::Key key;
            std::optional<int> minute;
        };
        const Step steps[] = {
            {Qt::Key_Left, 130},  // the first key shows it at the latest minute
            {Qt::Key_Left, 129},  {Qt::Key_Right, 130}, {Qt::Key_Right, 130},  // not past it
            {Qt::Key_Home, 5},    {Qt::Key_Left, 5},  // nor before the first
            {Qt::Key_Right, 6},   {Qt::Key_End, 130},   {Qt::Key_Escape, std::nullopt},
            {Qt::Key_Right, 130},
        };
        for (const Step& s : steps) {
            QTest::keyClick(&chart, s.key);
            QCOMPARE(chart.crosshairMinute(), s.minute);
        }
        // The keys' crosshair runs through the minute's price, and its box tells the minute.
        QTest::keyClick(&chart, Qt::Key_Home);
        QTest::keyClick(&chart, Qt::Key_Right);
        const QImage image = chart.grab().toImage();
        const auto areas = chart.areas();
        const auto scale = duvanto::review::MakePriceScale(10.0, series.low(), series.high());
        const double y = std::round(duvanto::review::PriceToY(
            series.bucket(6).close, scale, areas.price.top(), areas.price.height()));
        QVERIFY(RowCount(image, areas.price, y, ChartColours::crosshair()) >
                areas.price.width() / 4);
        QVERIFY(chart.crosshairText(6).startsWith(QStringLiteral("09:36  价 ")));
        // The mouse takes it over; leaving the chart hides the mouse's crosshair.
        QTest::mouseMove(&chart, areas.price.center().toPoint());
        QTRY_VERIFY(chart.crosshairMinute() != std::optional<int>(6));
        // Ctrl with an arrow is the window's, not the crosshair's.
        const auto before = chart.crosshairMinute();
        QTest::keyClick(&chart, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(chart.crosshairMinute(), before);
    }

    // A queue first seen whole holds orders nobody saw join: the view draws it as a hatched
    // volume written 约, not as an order of that size; the order seen joining behind it is a bar
    // of its own size.
    void aQueueNeverSeenIsDrawnAsAVolumeNotAsOrders() {
        using namespace duvanto;
        QuoteSession session;
        testing::NullCells cells;
        session.Load(cells);
        testing::SampleQuote q;
        q.time = "10:15:00";
        session.processResponse(testing::SampleStatementUtf8(q), cells);
        q.time = "10:15:03";
        q.bidVolume[0] += 500;
        session.processResponse(testing::SampleStatementUtf8(q), cells);

        review::QueueView view;
        view.resize(800, 300);
        view.setEstimate(review::TradeAwareQueueEstimate(session));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int bid1 = 5;
        const review::QueueLevel& level = view.levelOfRow(bid1);
        const QRectF area = view.barArea(bid1);
        const auto bars = review::QueueBarRects(
            level.orders, area, review::QueuePixelsPerShare(view.estimate(), area.width()));
        QCOMPARE(bars.size(), std::size_t{2});
        const QString unseen = view.toolTipAt(bars[0].center());
        QVERIFY2(
            unseen.contains(QStringLiteral("约")) && unseen.contains(QStringLiteral("未见其加入")),
            qPrintable(unseen));
        QCOMPARE(view.toolTipAt(bars[1].center()), QStringLiteral("第2笔  5手"));

        // Hatched: along the unseen block both the side's colour and the pale ground show;
        // the order seen is solid.
        const QImage image = view.grab().toImage();
        const QRgb bid = review::QueueColours::bid().rgb();
        int coloured = 0, pale = 0;
        const int y = static_cast<int>(bars[0].top()) + 3;
        for (int x = static_cast<int>(bars[0].left()) + 2; x < bars[0].right() - 2; ++x) {
            const QRgb c = image.pixel(x, y);
            coloured += c == bid ? 1 : 0;
            pale += c == review::QueueColours::estimated().rgb() ? 1 : 0;
        }
        QVERIFY2(coloured > 0 && pale > coloured,
                 qPrintable(QStringLiteral("%1 %2").arg(coloured).arg(pale)));
        QCOMPARE(image.pixel(static_cast<int>(bars[1].left()) + 1, y), bid);
        session.Unload();
    }

    void theCompanionSavesTheChartAndTheQueueViewAsShown() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const IntradaySeries series = Day("sz002066", 10.0, 10.3, 0, 100);
        duvanto::review::CompanionWindow companion;
        companion.resize(760, 720);
        companion.showRefresh(series, duvanto::review::QueueEstimate{});
        companion.show();
        QVERIFY(QTest::qWaitForWindowExposed(&companion));

        // The context menu offers it.
        QStringList items;
        QTimer::singleShot(0, &companion, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) items << action->text();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                companion.mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&companion, &event);
        QCOMPARE(items, (QStringList{QStringLiteral("我的委托…"), QStringLiteral("保存图片…")}));

        const QString path = folder.filePath(QStringLiteral("day.png"));
        QString error;
        QVERIFY2(companion.savePicture(path, &error), qPrintable(error));
        QImage saved;
        QVERIFY(saved.load(path, "PNG"));
        const QImage chart = companion.chart().grab().toImage();
        const QImage queues = companion.queues().grab().toImage();
        // Both views, one above the other, as the window shows them.
        QVERIFY(saved.width() >= chart.width());
        QVERIFY(saved.height() >= chart.height() + queues.height());
        QWidget* splitter = companion.chart().parentWidget();
        const QPoint chartAt = companion.chart().mapTo(splitter, QPoint(0, 0));
        const QPoint queueAt = companion.queues().mapTo(splitter, QPoint(0, 0));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32).copy(QRect(chartAt, chart.size())),
                 chart.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32).copy(QRect(queueAt, queues.size())),
                 queues.convertToFormat(QImage::Format_RGB32));

        QVERIFY(!companion.savePicture(folder.filePath(QStringLiteral("no/such/folder/x.png")),
                                       &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
