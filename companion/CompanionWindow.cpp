#include "companion/CompanionWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHideEvent>
#include <QImageWriter>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QMenu>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "qtsupport/ProgramSettings.h"
#include "companion/ChartWidget.h"
#include "orders/OrderTracker.h"
#include "companion/IntradaySeries.h"
#include "companion/QueueView.h"

namespace duvanto::review {

namespace {

// Seconds of the day as "10:42" or "10:42:03".
QString ClockText(int seconds, bool withSeconds) {
    QString text = QStringLiteral("%1:%2")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
    if (withSeconds)
        text += QStringLiteral(":%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return text;
}

}  // namespace

QString CompanionWindow::geometryKey() {
    return QStringLiteral("companion/geometry");
}

CompanionWindow::CompanionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("companionWindow"));
    setWindowTitle(QStringLiteral("走势与队列"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    headline_ = new QLabel(this);
    headline_->setObjectName(QStringLiteral("companionHeadline"));
    // The stock name comes from the quote service: shown as text, never as markup.
    headline_->setTextFormat(Qt::PlainText);
    volumeSplit_ = new QLabel(this);
    volumeSplit_->setObjectName(QStringLiteral("companionVolumeSplit"));
    volumeSplit_->setTextFormat(Qt::PlainText);
    volumeSplit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Two lines: at any width the headline's figures and the 外盘/内盘 stay apart.
    layout->addWidget(headline_);
    layout->addWidget(volumeSplit_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter_ = splitter;
    chart_ = new ChartWidget(splitter);
    queues_ = new QueueView(splitter);
    splitter->addWidget(chart_);
    splitter->addWidget(queues_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    orders_ = new QLabel(this);
    orders_->setObjectName(QStringLiteral("companionOrders"));
    orders_->setTextFormat(Qt::PlainText);
    orders_->hide();
    layout->addWidget(orders_);
    holding_ = new QLabel(this);
    holding_->setObjectName(QStringLiteral("companionHolding"));
    holding_->setTextFormat(Qt::PlainText);
    holding_->hide();
    layout->addWidget(holding_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("companionStatus"));
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);

    setMinimumSize(minimumCompanionSize(font()));
    resize(760, 720);
    const QByteArray saved = ProgramSettings().value(geometryKey()).toByteArray();
    if (!saved.isEmpty())
        placeRestored_ = restoreGeometry(saved);
    // Whatever was saved, the window opens on a screen and no larger than it.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect placed = placeOnScreen(geometry(), screen->availableGeometry(), minimumSize());
        if (placed != geometry())
            setGeometry(placed);
    }
}

QSize CompanionWindow::minimumCompanionSize() {
    // The chart keeps room for its nine price and percent labels one above the other and its
    // five time labels side by side, the queue view for its ten rows of levels (at 520 x 460 they
    // all but touch).
    return {560, 500};
}

QSize CompanionWindow::minimumCompanionSize(const QFont& font) {
    const QFontMetrics m(font);
    const int margins = 6 + 6;
    // The longest texts each label can hold, in the shapes they take.
    const int headline = m.horizontalAdvance(
        QStringLiteral("平潭发展（测试名称长）  sz002066   2026-12-22 10:00:00   1234.56   +10.00%"));
    const int split = m.horizontalAdvance(
        QStringLiteral("自 10:42 起 外盘 1,234,567 手 · 内盘 1,234,567 手 · 外/内 12.34"));
    // The queue view's row: the level and price, some bars, the lots and both counts.
    const int queue = m.horizontalAdvance(QStringLiteral("卖五 000.00")) + 8 +
                      m.horizontalAdvance(QStringLiteral("0000000手 000笔 (000)")) + 8 + 160;
    const int width = std::max({minimumCompanionSize().width(), headline, split, queue}) + margins;
    // Ten queue rows and the chart's nine labels, the two header lines and the status line.
    const int rows = 10 * (m.height() + 4) + 9 * m.height() + 4 * (m.height() + 4) + 40;
    return {width, std::max(minimumCompanionSize().height(), rows)};
}

QRect CompanionWindow::besideWindow(const QRect& beside, const QSize& size, const QRect& available,
                                    const QRect& fallback) {
    constexpr int kGap = 8;
    const auto fits = [&](int x) {
        return x >= available.left() && x + size.width() - 1 <= available.right() &&
               size.height() <= available.height();
    };
    const int y = std::clamp(beside.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    if (const int right = beside.right() + 1 + kGap; fits(right))
        return QRect(QPoint(right, y), size);
    if (const int left = beside.left() - kGap - size.width(); fits(left))
        return QRect(QPoint(left, y), size);
    return fallback;
}

void CompanionWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The main window's face, given after it is made: its labels need room in it.
    if (event->type() == QEvent::FontChange)
        setMinimumSize(minimumCompanionSize(font()));
}

QRect CompanionWindow::placeOnScreen(const QRect& wanted, const QRect& available,
                                     const QSize& minimum) {
    if (available.isEmpty())
        return wanted;
    QSize size = wanted.size().boundedTo(available.size()).expandedTo(minimum);
    size = size.boundedTo(available.size().expandedTo(minimum));
    QRect placed(wanted.topLeft(), size);
    if (!available.contains(placed)) {
        // Moved in by the least that brings it wholly onto the screen (where it fits).
        const int x = std::clamp(placed.x(), available.left(),
                                 std::max(available.left(), available.right() + 1 - size.width()));
        const int y = std::clamp(placed.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - size.height()));
        placed.moveTo(x, y);
    }
    return placed;
}

CompanionWindow::~CompanionWindow() = default;

QString CompanionWindow::VolumeSplitText(const OuterInnerVolume& volume) {
    const QLocale english(QLocale::English);
    const auto lots = [&](int64_t shares) {
        return english.toString(static_cast<qlonglong>((shares + 50) / 100));
    };
    // Not seen from the open, the sides are the day's since the first quote, and say so.
    QString text = volume.fromOpen() || volume.since() < 0
                       ? QString()
                       : QStringLiteral("自 %1 起 ").arg(ClockText(volume.since(), false));
    text += QStringLiteral("外盘 %1 手 · 内盘 %2 手")
                .arg(lots(volume.activeBuy()), lots(volume.activeSell()));
    if (volume.activeSell() > 0)
        text += QStringLiteral(" · 外/内 %1").arg(volume.ratio(), 0, 'f', 2);
    return text;
}

QString CompanionWindow::VolumeSplitTip(const OuterInnerVolume& volume) {
    const QLocale english(QLocale::English);
    const auto lots = [&](int64_t shares) -> QString {
        return english.toString(static_cast<qlonglong>((shares + 50) / 100)) + QStringLiteral(" 手");
    };
    QStringList lines;
    lines << QStringLiteral("外盘：主动买入（按卖价成交）；内盘：主动卖出（按买价成交）。");
    if (!volume.fromOpen()) {
        if (volume.since() >= 0)
            lines << QStringLiteral("从 %1 的行情起计算，之前的成交没看到。")
                         .arg(ClockText(volume.since(), true));
        else
            lines << QStringLiteral("从第一次行情起计算，之前的成交没看到。");
    }
    QString auction = QStringLiteral("集合竞价成交：") + lots(volume.auction());
    if (!volume.auctionSeen())
        auction += QStringLiteral("，另有开盘集合竞价未知（当时没看到）");
    lines << auction + QStringLiteral("，不计入外盘和内盘。");
    if (volume.unseen() > 0) {
        const QString when = volume.hadGap()
                                 ? QStringLiteral("开始看之前，以及中途超过一分钟没有行情时")
                                 : QStringLiteral("开始看之前");
        lines << QStringLiteral("没看到方向的成交：%1（%2），不计入。").arg(lots(volume.unseen()), when);
    }
    if (volume.unsplit() > 0)
        lines << QStringLiteral("行情里看不出方向的成交：%1，不计入。").arg(lots(volume.unsplit()));
    return lines.join(QLatin1Char('\n'));
}

void CompanionWindow::showRefresh(const IntradaySeries& series, QueueEstimate estimate,
                                  const OuterInnerVolume& outerInner, const MyOrders& orders) {
    chart_->setSeries(&series);
    queues_->setEstimate(std::move(estimate));
    if (outerInner.started()) {
        volumeSplit_->setText(VolumeSplitText(outerInner));
        volumeSplit_->setToolTip(VolumeSplitTip(outerInner));
    } else {
        volumeSplit_->clear();
        volumeSplit_->setToolTip(QString());
    }
    QStringList lines;
    for (int k = 0; k < orders.count(); ++k) {
        const MyOrder& o = orders.at(k);
        if (!series.empty() && o.symbol == series.symbol())
            lines << QStringLiteral("我的委托 ") + orders::MyOrderLine(o);
    }
    orders_->setText(lines.join(QLatin1Char('\n')));
    orders_->setVisible(!lines.isEmpty());
    if (series.empty()) {
        headline_->setText(QString::fromStdString(series.symbol()));
        return;
    }
    const QuoteSnapshot& quote = series.lastQuote();
    // The record's texts as the title shows them (the snapshot holds them cleaned of control and
    // bidirectional characters), and a name of any length stays one short line.
    const auto shown = [](const std::string& text) {
        return QString::fromStdString(text).simplified();
    };
    QString name = shown(quote.name);
    if (name.size() > 24)
        name = name.left(24) + QStringLiteral("…");
    const double last = IntradaySeries::Yuan(quote.last);
    headline_->setText(
        QStringLiteral("%1  %2   %3 %4   %5   %6")
            .arg(name, QString::fromStdString(quote.symbol), shown(quote.date), shown(quote.time),
                 QString::fromStdString(PriceText(last)),
                 QString::fromStdString(PercentText(last, series.prevClose()))));
}

void CompanionWindow::setStatus(const QString& text) {
    status_->setText(text);
}

void CompanionWindow::setHolding(const QString& text) {
    holding_->setText(text);
    holding_->setVisible(!text.isEmpty());
}

QString CompanionWindow::holdingText() const {
    return holding_->text();
}

QString CompanionWindow::headline() const {
    return headline_->text();
}
QString CompanionWindow::status() const {
    return status_->text();
}
QString CompanionWindow::volumeSplit() const {
    return volumeSplit_->text();
}
QString CompanionWindow::volumeSplitToolTip() const {
    return volumeSplit_->toolTip();
}
QString CompanionWindow::ordersText() const {
    return orders_->text();
}

QImage CompanionWindow::picture() const {
    return splitter_->grab().toImage();
}

bool CompanionWindow::savePicture(const QString& path, QString* error) const {
    QImageWriter writer(path, "png");
    if (writer.write(picture()))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

void CompanionWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* mine = menu.addAction(QStringLiteral("我的委托…"));
    mine->setObjectName(QStringLiteral("myOrders"));
    connect(mine, &QAction::triggered, this, &CompanionWindow::myOrdersRequested);
    QAction* save = menu.addAction(QStringLiteral("保存图片…"));
    save->setObjectName(QStringLiteral("savePicture"));
    connect(save, &QAction::triggered, this, [this] {
        const QString suggested =
            QStringLiteral("duvanto-%1.png")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存图片"), suggested,
                                                          QStringLiteral("PNG 图片 (*.png)"));
        if (path.isEmpty())
            return;
        QString why;
        if (!savePicture(path, &why))
            QMessageBox::warning(this, QStringLiteral("保存图片"),
                                 QStringLiteral("无法保存 %1：%2").arg(path, why));
    });
    menu.exec(event->globalPos());
}

void CompanionWindow::saveGeometry() const {
    ProgramSettings().setValue(geometryKey(), QWidget::saveGeometry());
}

void CompanionWindow::closeEvent(QCloseEvent* event) {
    saveGeometry();
    QWidget::closeEvent(event);
}

void CompanionWindow::hideEvent(QHideEvent* event) {
    saveGeometry();
    QWidget::hideEvent(event);
}

}  // namespace duvanto::review
