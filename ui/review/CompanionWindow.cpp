#include "ui/review/CompanionWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHideEvent>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/review/ChartWidget.h"
#include "ui/review/IntradaySeries.h"
#include "ui/review/QueueView.h"

namespace duvanto::review {

namespace {

// The program names no organisation, and a QSettings without one reads and writes nothing: the
// program's own name stands in for it.
QSettings Settings() {
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("duvanto")
                                    : QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName().isEmpty()
                                     ? application
                                     : QCoreApplication::organizationName();
    return QSettings(QSettings::UserScope, organisation, application);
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
    layout->addWidget(headline_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter_ = splitter;
    chart_ = new ChartWidget(splitter);
    queues_ = new QueueView(splitter);
    splitter->addWidget(chart_);
    splitter->addWidget(queues_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("companionStatus"));
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);

    setMinimumSize(minimumCompanionSize());
    resize(760, 720);
    const QByteArray saved = Settings().value(geometryKey()).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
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

QRect CompanionWindow::placeOnScreen(const QRect& wanted, const QRect& available,
                                     const QSize& minimum) {
    // An empty area gives no bounds to fit the window into.
    if (available.isEmpty())
        return wanted;
    // The minimum is applied last and so wins over the screen: 3000 x 2000 wanted on 1920 x 1040
    // becomes 1920 x 1040, but on a 500 x 400 area the result is the minimum, 560 x 500.
    QSize size = wanted.size().boundedTo(available.size()).expandedTo(minimum);
    // The upper bound is itself raised to the minimum, so this cap cannot undo the line above.
    size = size.boundedTo(available.size().expandedTo(minimum));
    QRect placed(wanted.topLeft(), size);
    if (!available.contains(placed)) {
        // Moved in by the least that brings it wholly onto the screen (where it fits).
        const int x = std::clamp(placed.x(), available.left(),
                                 std::max(available.left(), available.right() + 1 - size.width()));
        // QRect::bottom() is top + height - 1, hence the + 1: a window 720 high in an area 1040
        // high from 0 has y held to 0..320. When the window is taller than the area, std::max
        // keeps the upper bound from falling below the lower one, which std::clamp requires, and
        // the window sits at the top edge.
        const int y = std::clamp(placed.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - size.height()));
        placed.moveTo(x, y);
    }
    return placed;
}

// The child widgets belong to Qt's parent chain, which deletes them.
CompanionWindow::~CompanionWindow() = default;

void CompanionWindow::showRefresh(const IntradaySeries& series, QueueEstimate estimate) {
    chart_->setSeries(&series);
    queues_->setEstimate(std::move(estimate));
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

QString CompanionWindow::headline() const {
    return headline_->text();
}
QString CompanionWindow::status() const {
    return status_->text();
}

QImage CompanionWindow::picture() const {
    // Renders the widgets themselves rather than copying the screen, so windows lying on top do
    // not appear. Headline, order lines and status are outside the splitter and not in the
    // picture.
    return splitter_->grab().toImage();
}

bool CompanionWindow::savePicture(const QString& path, QString* error) const {
    // The format is given outright, so the file is PNG whatever extension the path has.
    QImageWriter writer(path, "png");
    if (writer.write(picture()))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

void CompanionWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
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
    Settings().setValue(geometryKey(), QWidget::saveGeometry());
}

void CompanionWindow::closeEvent(QCloseEvent* event) {
    saveGeometry();
    QWidget::closeEvent(event);
}

// Covers a window hidden without being closed. A close that also hides the window merely stores
// the geometry again.
void CompanionWindow::hideEvent(QHideEvent* event) {
    saveGeometry();
    QWidget::hideEvent(event);
}

}  // namespace duvanto::review
