// The real window on the offscreen platform: every cell and control where the design puts it,
// with its design-time caption, fonts, colours, the dotted lines, and the wiring of clicks.

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QFile>
#include <QTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/RuntimeError.h"
#include "app/WindowFeed.h"
#include "links/VendorLinks.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/QtColours.h"
#include "window/StatusCell.h"
#include "window/gkMain.h"
#include "panels/Colours.h"
#include "panels/Layout.h"

using namespace duvanto;
using duvanto::testing::child;

namespace {

class RecordingOpener final : public BrowserOpener {
public:
    void OpenInBrowser(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

QString Qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Name(CellArray array, int index) {
    return QString::fromStdString(layout::CellObjectName(array, index));
}

QString DesignCaption(const layout::Cell& cell) {
    switch (cell.vendor) {
        case layout::VendorText::PhoneLabel:
            return QString::fromStdString(PhoneLabelCaption());
        case layout::VendorText::UpdateLabel:
            return QString::fromStdString(UpdateLabelCaption());
        case layout::VendorText::None:
            break;
    }
    return Qs(cell.caption);
}

QRect DesignRect(int left, int top, int width, int height) {
    return QRect(layout::Pixels(left), layout::Pixels(top), layout::Pixels(width),
                 layout::Pixels(height));
}

constexpr CellArray kEntryArrays[] = {
    CellArray::lblBSHOU, CellArray::Text7,  CellArray::Text8,  CellArray::Text9,  CellArray::Text10,
    CellArray::Text11,   CellArray::Text12, CellArray::Text13, CellArray::Text14, CellArray::Text15,
};

}  // namespace

class LayoutTest final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordingOpener> opener_;
    std::unique_ptr<WindowFeed> fed_;
    gkMain* window_ = nullptr;

    QLabel* label(CellArray array, int index) const {
        return child<QLabel>(*window_, Name(array, index));
    }

    // Start, and wait until its first refresh has ended (the service address refuses).
    void startAndWait() {
        QSignalSpy ended(&fed_->controller(), &RefreshController::refreshEnded);
        child<QPushButton>(*window_, QStringLiteral("Command1"))->click();
        QVERIFY(ended.count() > 0 || ended.wait(5000));
    }

    // Cells that the design places apart and that run into each other or out of the window,
    // as "name/name" pairs; the two vendor labels are reported on their own. A label is taken
    // by the ink of its text, other controls by their frames.
    struct Clashes {
        QStringList pairs;
        bool vendorLabels = false;
    };
    Clashes clashes() const {
        struct Placed {
            QWidget* widget;
            QRect design;
            QRect drawn;
        };
        auto drawn = [](QWidget* widget) {
            if (auto* text = qobject_cast<QLabel*>(widget)) {
                const QFontMetrics metrics(text->font());
                return metrics.tightBoundingRect(text->text())
                    .translated(text->x(), text->y() + metrics.ascent());
            }
            return widget->geometry();
        };
        std::vector<Placed> placed;
        for (const layout::CellTable& table : layout::CellTables()) {
            for (const layout::Cell& cell : table.cells) {
                QWidget* widget = child<QWidget>(*window_, Name(table.array, cell.index));
                if (widget->isVisible()) {
                    placed.push_back({widget,
                                      DesignRect(cell.left, cell.top, cell.width, cell.height),
                                      drawn(widget)});
                }
            }
        }
        for (const layout::InputControl& control : layout::InputControlTable()) {
            QWidget* widget = child<QWidget>(
                *window_, QString::fromStdString(layout::ControlObjectName(control)));
            placed.push_back({widget,
                              DesignRect(control.left, control.top, control.width, control.height),
                              drawn(widget)});
        }
        // The status cell, by all it can paint: its whole rectangle.
        auto* status = child<StatusCell>(*window_, "StatusCell");
        placed.push_back({status, status->geometry(), status->geometry()});
        const QRect client(QPoint(0, 0), window_->size());
        QStringList clashes;
        bool vendorLabelsClash = false;
        for (std::size_t a = 0; a < placed.size(); ++a) {
            if (!client.contains(placed[a].widget->geometry())) {
                clashes << placed[a].widget->objectName() + QStringLiteral(" leaves the window");
            }
            for (std::size_t b = a + 1; b < placed.size(); ++b) {
                if (placed[a].design.intersects(placed[b].design))
                    continue;
                if (!placed[a].drawn.intersects(placed[b].drawn))
                    continue;
                const QString pair = placed[a].widget->objectName() + QLatin1Char('/') +
                                     placed[b].widget->objectName();
                if (pair == QStringLiteral("Label1_1/Label1_59")) {
                    vendorLabelsClash = true;
                } else {
                    clashes << pair;
                }
            }
        }
        return {clashes, vendorLabelsClash};
    }

    void checkNoClashes() const {
        const Clashes found = clashes();
        QVERIFY2(found.pairs.isEmpty(), qPrintable(found.pairs.join(QStringLiteral(", "))));
        // The update label ends before the contact label to its right starts.
        QVERIFY(!found.vendorLabels);
    }

private Q_SLOTS:
    void init() {
        RefreshSettings settings;
        settings.quoteServiceBase = "http://127.0.0.1:1/list=";
        opener_ = std::make_unique<RecordingOpener>();
        fed_ = std::make_unique<WindowFeed>(settings, opener_.get());
        window_ = &fed_->window();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        window_ = nullptr;
        fed_.reset();
        opener_.reset();
    }

    // Every element of every table is a widget of the right kind at its designed place with
    // its design-time caption; labels are sized to their text, text boxes keep their size.
    void everyTableCellIsAWidgetAtItsPlace() {
        int count = 0;
        for (const layout::CellTable& table : layout::CellTables()) {
            for (const layout::Cell& cell : table.cells) {
                const QString name = Name(table.array, cell.index);
                QWidget* widget = child<QWidget>(*window_, name);
                QCOMPARE(widget->pos(),
                         QPoint(layout::Pixels(cell.left), layout::Pixels(cell.top)));
                if (IsTextBox(table.array)) {
                    auto* box = qobject_cast<QLineEdit*>(widget);
                    QVERIFY2(box, qPrintable(name));
                    QCOMPARE(box->text(), DesignCaption(cell));
                    QCOMPARE(box->size(),
                             DesignRect(cell.left, cell.top, cell.width, cell.height).size());
                } else {
                    auto* text = qobject_cast<QLabel*>(widget);
                    QVERIFY2(text, qPrintable(name));
                    QCOMPARE(text->text(), DesignCaption(cell));
                    QCOMPARE(text->size(), text->sizeHint());
                    QVERIFY(text->accessibleName().isEmpty());
                }
                QCOMPARE(Qs(window_->caption(table.array, cell.index)), DesignCaption(cell));
                ++count;
            }
        }
        QCOMPARE(count, 60 + 11 + 10 + 10 + 10 + 9 * 10 + 4 * 10 + 1);
    }

    // A second, hand-made reading of the design for a sample of cells, in pixels.
    void designedCells_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stock code caption") << "Label1_0" << QPoint(104, 8) << "股票代码";
        QTest::newRow("bid level 2 caption") << "Label1_5" << QPoint(16, 304) << "买二：";
        QTest::newRow("bid level 3 caption") << "Label1_4" << QPoint(16, 336) << "买三：";
        QTest::newRow("ask level 5 caption") << "Label1_11" << QPoint(16, 88) << "卖五：";
        QTest::newRow("volume") << "Label1_53" << QPoint(360, 32) << "跌停价";
        QTest::newRow("current hand") << "Label1_28" << QPoint(136, 240) << "涨停价";
        QTest::newRow("imbalance") << "Label1_34" << QPoint(784, 24) << "委差";
        QTest::newRow("count ask 4") << "Label1_44" << QPoint(704, 120) << "笔数";
        QTest::newRow("notice") << "Label1_58" << QPoint(208, 432) << "十档数据会显示公司网页";
        QTest::newRow("price header") << "lblJIA_10" << QPoint(48, 72) << "挂单价";
        QTest::newRow("ask 1 price") << "lblJIA_5" << QPoint(56, 208) << "买卖价";
        QTest::newRow("bid 5 lots") << "lblSHOU_4" << QPoint(112, 400) << "买卖手";
        QTest::newRow("ask 5 change") << "lblzjSHOU_9" << QPoint(160, 88) << "增减手";
        QTest::newRow("bid 1 queue") << "lblBSHOU_3" << QPoint(368, 272) << "买一手";
        QTest::newRow("bid 2 queue") << "Text7_0" << QPoint(224, 304) << "Text7";
        QTest::newRow("ask 5 queue") << "Text14_9" << QPoint(656, 80) << "Text14";
        QTest::newRow("ask 1 queue") << "Text15_9" << QPoint(656, 224) << "Text15";
        QTest::newRow("ask 2 times") << "Label5_0" << QPoint(224, 168) << "Label5";
        QTest::newRow("bid 1 times") << "Label3_5" << QPoint(464, 256) << "Label3";
        QTest::newRow("version") << "Label6_0" << QPoint(752, 424) << "ver 0.9";
    }
    void designedCells() {
        QFETCH(QString, name);
        QFETCH(QPoint, place);
        QFETCH(QString, caption);
        QWidget* widget = child<QWidget>(*window_, name);
        QCOMPARE(widget->pos(), place);
        if (auto* text = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(text->text(), caption);
        } else {
            QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), caption);
        }
    }

    void vendorLabels() {
        QLabel* phone = child<QLabel>(*window_, QStringLiteral("Label1_1"));
        QLabel* update = child<QLabel>(*window_, QStringLiteral("Label1_59"));
        QVERIFY(phone->text().startsWith(QStringLiteral("深度定制电话：")));
        QVERIFY(phone->text().endsWith(Qs(VendorPhone())));
        QVERIFY(update->text().startsWith(QStringLiteral("版本更新请到：")));
        QCOMPARE(phone->pos(), QPoint(528, 432));
        QCOMPARE(update->pos(), QPoint(352, 432));
    }

    void inputControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::newRow("start") << "Command1"
                               << "QPushButton" << QRect(16, 0, 70, 21) << "获取数据" << true
                               << false;
        QTest::newRow("stop") << "Command2"
                              << "QPushButton" << QRect(16, 24, 70, 21) << "停止" << true << false;
        QTest::newRow("ten levels")
            << "Check1"
            << "QCheckBox" << QRect(16, 48, 81, 17) << "十档数据" << true << false;
        QTest::newRow("code") << "Text3_0"
                              << "QLineEdit" << QRect(160, 8, 81, 21) << "002066" << true << false;
        QTest::newRow("SH") << "Option1_0"
                            << "QRadioButton" << QRect(248, 8, 41, 12) << "SH" << true << false;
        QTest::newRow("SZ") << "Option1_1"
                            << "QRadioButton" << QRect(288, 8, 33, 12) << "SZ" << true << true;
        QTest::newRow("save") << "Command3_0"
                              << "QPushButton" << QRect(8, 416, 57, 25) << "数据存盘" << false
                              << false;
        QTest::newRow("replay") << "Command3_1"
                                << "QPushButton" << QRect(72, 416, 57, 25) << "快速回放" << false
                                << false;
        QTest::newRow("chart") << "Command3_2"
                               << "QPushButton" << QRect(136, 416, 57, 25) << "实时图形" << false
                               << false;
    }
    void inputControls() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        QWidget* widget = child<QWidget>(*window_, name);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->isEnabled(), enabled);
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            QCOMPARE(box->text(), text);
        } else {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            QVERIFY(button);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->isChecked(), checked);
        }
    }

    void inputControlsSeenByTheController() {
        InputControls& controls = *window_;
        QCOMPARE(controls.stockCode(), std::string("002066"));
        QVERIFY(!controls.shanghaiSelected());
        QVERIFY(!controls.tenLevelsTicked());

        child<QLineEdit>(*window_, QStringLiteral("Text3_0"))->setText(QStringLiteral(" 600000 "));
        QTest::mouseClick(child<QRadioButton>(*window_, QStringLiteral("Option1_0")),
                          Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(*window_, QStringLiteral("Check1")), Qt::LeftButton);
        QCOMPARE(controls.stockCode(), std::string(" 600000 "));  // untrimmed
        QVERIFY(controls.shanghaiSelected());
        QVERIFY(!child<QRadioButton>(*window_, QStringLiteral("Option1_1"))->isChecked());
        QVERIFY(controls.tenLevelsTicked());

        controls.setStartEnabled(false);
        QVERIFY(!child<QPushButton>(*window_, QStringLiteral("Command1"))->isEnabled());
        controls.setStartEnabled(true);
        QVERIFY(child<QPushButton>(*window_, QStringLiteral("Command1"))->isEnabled());
    }

    void frameAtLoad() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Duvanto"));
        // The icon draws, at the sizes rendered from its SVG when the program was built, so
        // that showing it loads no SVG module.
        const QImage icon = window_->windowIcon().pixmap(QSize(32, 32)).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(qAlpha(icon.pixel(16, 16)), 255);
        const QList<QSize> sizes = window_->windowIcon().availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)),
                 "the build rendered no fixed-size icons (rsvg-convert, package librsvg2-bin)");
#ifdef Q_OS_LINUX
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6Svg"));
#endif
        QCOMPARE(window_->size(), QSize(829, 449));
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const QPoint before = label(CellArray::Label1, 35)->pos();
        window_->resize(1200, 800);
        QCOMPARE(window_->size(), QSize(829, 449));
        QCOMPARE(label(CellArray::Label1, 35)->pos(), before);
    }

    void visibilityAndFontsAtLoad() {
        for (int k = 0; k <= 9; ++k) {
            for (const CellArray array : kEntryArrays) {
                QVERIFY2(!child<QWidget>(*window_, Name(array, k))->isVisible(),
                         qPrintable(Name(array, k)));
            }
            for (const CellArray array :
                 {CellArray::Label2, CellArray::Label3, CellArray::Label4, CellArray::Label5}) {
                QVERIFY(label(array, k)->isVisible());
            }
            QVERIFY(label(CellArray::Label1, 36 + k)->isVisible());
            QCOMPARE(label(CellArray::lblJIA, k)->font().pointSizeF(), 11.0);
            QCOMPARE(label(CellArray::lblSHOU, k)->font().pointSizeF(), 11.0);
            QCOMPARE(label(CellArray::lblzjSHOU, k)->font().pointSizeF(), 9.0);
        }
        QCOMPARE(label(CellArray::lblJIA, 10)->font().pointSizeF(), 9.0);
        QCOMPARE(window_->font().pointSizeF(), 9.0);

        const QFont version = label(CellArray::Label6, 0)->font();
        QCOMPARE(version.pointSizeF(), 12.0);
        QVERIFY(version.bold());
        QCOMPARE(child<QLineEdit>(*window_, QStringLiteral("Text3_0"))->font().pointSizeF(), 10.5);
    }

    // The fonts in use draw every character of every caption themselves (no boxes), and the
    // 9-point captions fit their designed widths.
    void captionsRenderAsGlyphsAndFit() {
        QList<QWidget*> widgets = window_->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(widget))
                text = l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(widget))
                text = b->text();
            if (auto* e = qobject_cast<QLineEdit*>(widget))
                text = e->text();
            const QRawFont raw = QRawFont::fromFont(widget->font());
            QVERIFY(raw.isValid());
            for (const QChar c : text) {
                if (c == QLatin1Char(' '))
                    continue;
                QVERIFY2(raw.supportsCharacter(c),
                         qPrintable(widget->objectName() + QStringLiteral(": ") + c +
                                    QStringLiteral(" in ") + QFontInfo(widget->font()).family()));
            }
        }
        for (const layout::CellTable& table : layout::CellTables()) {
            if (IsTextBox(table.array))
                continue;
            for (const layout::Cell& cell : table.cells) {
                if (cell.vendor != layout::VendorText::None)
                    continue;
                QLabel* text = label(table.array, cell.index);
                if (text->font().pointSizeF() != 9.0 && cell.font.points == 0)
                    continue;  // Load
                QVERIFY2(text->width() <= layout::Pixels(cell.width),
                         qPrintable(text->objectName() +
                                    QStringLiteral(" is %1 wide").arg(text->width())));
            }
        }
    }

    void cellsDesignedApartStayApart() { checkNoClashes(); }

    // The status cell lies in the band the design leaves empty: it keeps clear of every
    // designed cell with five and with ten queue columns, and its longest texts fit it.
    void statusCellKeepsApart() {
        auto* cell = child<StatusCell>(*window_, "StatusCell");
        QCOMPARE(cell->geometry(),
                 DesignRect(StatusCell::kLeft, StatusCell::kTop, StatusCell::kWidth,
                            StatusCell::kHeight));
        checkNoClashes();  // no queue column shown
        startAndWait();
        checkNoClashes();  // five
        child<QPushButton>(*window_, "Command2")->click();
        child<QCheckBox>(*window_, "Check1")->setChecked(true);
        startAndWait();
        checkNoClashes();  // ten

        StatusModel& model = cell->model();
        const auto t0 = StatusModel::Clock::now();
        cell->setClock([t0] { return t0 + std::chrono::hours(25) + std::chrono::minutes(1); });
        auto outcome = [](RefreshCause cause) {
            RefreshOutcome o;
            o.cause = cause;
            o.symbol = "sz002066";
            o.httpStatus = cause == RefreshCause::HttpRefusal ? 503 : 200;
            o.errorNumber = 94;
            // The widest characters all the way to the cut.
            o.errorContext = "瑞泰科技瑞泰科技瑞泰科技瑞泰科技瑞泰科技瑞泰科技";
            o.quoteDate = "2026-12-22";
            o.quoteTime = "23:59:59";
            return o;
        };
        const std::string notice = "记录失败：磁盘空间已满";
        QStringList shown;
        auto check = [&] {
            cell->refresh();
            const QRect needed = QFontMetrics(cell->font())
                                     .boundingRect(cell->contentsRect(),
                                                   Qt::AlignLeft | Qt::AlignTop, cell->text());
            QVERIFY2(cell->contentsRect().contains(needed),
                     qPrintable(cell->text() + QStringLiteral(" needs %1 x %2")
                                                   .arg(needed.width())
                                                   .arg(needed.height())));
            shown << cell->text();
        };
        model.started(t0);
        model.setNotice(notice);
        (void)model.record(outcome(RefreshCause::Quote), t0, "23:59:59");
        check();  // not moving for 25 hours
        for (const RefreshCause cause :
             {RefreshCause::Conversion, RefreshCause::HttpRefusal, RefreshCause::EmptyRecord,
              RefreshCause::Fault, RefreshCause::Resolve}) {
            (void)model.record(outcome(cause), t0, "23:59:59");
            check();
        }
        model.setOverride(StatusOverride{"回放 99999/99999 (16×)", StatusTone::Live, {}});
        check();
        QCOMPARE(shown.size(), 7);
        QVERIFY(shown.join(QLatin1Char('/')).contains(QStringLiteral("数据转换错误 94：瑞泰科技")));
    }

    void dottedLinesWithTheirColours() {
        for (int i = 0; i <= 4; ++i) {
            QWidget* line = child<QWidget>(*window_, QStringLiteral("Line1_%1").arg(i));
            QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(829, 449));
        const QRgb yellow = qRgb(255, 255, 0);
        const QRgb red = qRgb(255, 0, 0);
        // Counts pixels of one colour within a rectangle.
        auto count = [&](QRect area, QRgb colour) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (image.pixel(x, y) == colour)
                        ++n;
                }
            }
            return n;
        };
        // Line1(0) runs from beyond the left edge to x 240 at y 236: drawn up to the edge,
        // dotted (gaps), and nothing to the right of its end.
        const QRect line0(0, 235, 241, 2);
        QVERIFY(count(QRect(0, 234, 8, 4), yellow) > 0);
        QVERIFY(count(line0, yellow) > 100);
        QVERIFY(count(line0, yellow) < line0.width() * line0.height());
        QCOMPARE(count(QRect(244, 232, 20, 8), yellow), 0);
        // Line1(1) ends at x 216, y 268.
        QVERIFY(count(QRect(0, 267, 217, 2), yellow) > 80);
        QCOMPARE(count(QRect(220, 264, 20, 8), yellow), 0);
        // The two vertical lines at x 208 and 152, from y 64 to 432.
        QVERIFY(count(QRect(207, 64, 2, 369), yellow) > 150);
        QVERIFY(count(QRect(151, 64, 2, 369), yellow) > 150);
        // Line1(4), red, under the update label at the bottom edge, x 352 to 512.
        QVERIFY(count(QRect(352, 446, 161, 3), red) > 60);
        QCOMPARE(count(QRect(516, 444, 40, 5), red), 0);
    }

    // A line painted a piece at a time, as the cells over it change, shows exactly what it
    // shows painted whole.
    void linesPaintedInPiecesMatchTheWholeLine() {
        for (int i = 0; i <= 4; ++i) {
            QWidget* line = child<QWidget>(*window_, QStringLiteral("Line1_%1").arg(i));
            const QImage whole = line->grab().toImage();
            const bool upright = line->height() > line->width();
            for (const int piece : {1, 5, 19, 32}) {
                QImage pieces(whole.size(), whole.format());
                pieces.fill(Qt::transparent);
                QPainter painter(&pieces);
                const int extent = upright ? line->height() : line->width();
                for (int at = 0; at < extent; at += piece) {
                    const QRect part = upright ? QRect(0, at, line->width(), piece)
                                               : QRect(at, 0, piece, line->height());
                    painter.drawImage(part.topLeft(), line->grab(part).toImage());
                }
                painter.end();
                QVERIFY2(pieces == whole,
                         qPrintable(QStringLiteral("Line1_%1 in pieces of %2").arg(i).arg(piece)));
            }
        }
    }

    void colourMapping_data() {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red") << uint(colours::kRed) << QColor(255, 0, 0);
        QTest::newRow("green") << uint(colours::kGreen) << QColor(0, 128, 0);
        QTest::newRow("bright green") << uint(colours::kBrightGreen) << QColor(0, 192, 0);
        QTest::newRow("yellow") << uint(colours::kYellow) << QColor(255, 255, 0);
        QTest::newRow("BBGGRR order") << 0x123456u << QColor(0x56, 0x34, 0x12);
        QTest::newRow("button face") << uint(colours::kButtonFace) << QColor(1, 2, 3);
        QTest::newRow("tooltip text") << uint(colours::kTooltipText) << QColor(4, 5, 6);
        QTest::newRow("window (box) background") << 0x80000005u << QColor(7, 8, 9);
        QTest::newRow("unknown system index") << 0x800000FFu << QColor(10, 11, 12);
    }
    void colourMapping() {
        QFETCH(uint, value);
        QFETCH(QColor, expected);
        QPalette palette;
        palette.setColor(QPalette::Button, QColor(1, 2, 3));
        palette.setColor(QPalette::Window, QColor(200, 200, 200));
        palette.setColor(QPalette::ToolTipText, QColor(4, 5, 6));
        palette.setColor(QPalette::Base, QColor(7, 8, 9));
        palette.setColor(QPalette::WindowText, QColor(10, 11, 12));
        QCOMPARE(ToQColor(value, palette), expected);
    }

    void cellColours() {
        // Label1(34) starts in the tooltip text colour (made distinct here from plain text).
        const QPalette standard = QApplication::palette();
        QPalette marked = standard;
        marked.setColor(QPalette::ToolTipText, QColor(1, 2, 3));
        QApplication::setPalette(marked);
        {
            WindowFeed otherFeed(RefreshSettings{"http://127.0.0.1:1/list="}, opener_.get());
            gkMain& other = otherFeed.window();
            auto* imbalance = child<QLabel>(other, "Label1_34");
            QCOMPARE(imbalance->palette().color(QPalette::WindowText), QColor(1, 2, 3));
            auto* change = child<QLabel>(other, "Label1_47");
            QVERIFY(change->palette().color(QPalette::WindowText) != QColor(1, 2, 3));
        }
        QApplication::setPalette(standard);

        CellSink& cells = *window_;
        cells.setForeColour(CellArray::Label1, 55, colours::kBrightGreen);
        QCOMPARE(label(CellArray::Label1, 55)->palette().color(QPalette::WindowText),
                 QColor(0, 192, 0));
        // Button face on a cell is the window's own background: a zero change blends in.
        cells.setForeColour(CellArray::lblzjSHOU, 3, colours::kButtonFace);
        QCOMPARE(label(CellArray::lblzjSHOU, 3)->palette().color(QPalette::WindowText),
                 window_->palette().color(window_->backgroundRole()));
        QVERIFY(window_->autoFillBackground());
        cells.setForeColour(CellArray::Text9, 2, colours::kRed);
        QCOMPARE(
            child<QLineEdit>(*window_, Name(CellArray::Text9, 2))->palette().color(QPalette::Text),
            QColor(255, 0, 0));
    }

    void cellOperations() {
        CellSink& cells = *window_;
        QLabel* price = label(CellArray::lblJIA, 0);
        const QPoint place = price->pos();
        cells.setCaption(CellArray::lblJIA, 0, "10.09");
        QCOMPARE(price->text(), QStringLiteral("10.09"));
        QCOMPARE(price->pos(), place);
        QCOMPARE(price->size(), price->sizeHint());
        const int shortWidth = price->width();
        cells.setCaption(CellArray::lblJIA, 0, "1234.567");
        QVERIFY(price->width() > shortWidth);  // grows rightwards from its left edge
        QCOMPARE(price->pos(), place);
        QCOMPARE(cells.caption(CellArray::lblJIA, 0), std::string("1234.567"));
        cells.setCaption(CellArray::Label1, 53, "涨停价 & <b>x</b>");  // shown as plain text
        QCOMPARE(cells.caption(CellArray::Label1, 53), std::string("涨停价 & <b>x</b>"));
        QCOMPARE(label(CellArray::Label1, 53)->textFormat(), Qt::PlainText);

        QLineEdit* box = child<QLineEdit>(*window_, Name(CellArray::Text12, 4));
        const QRect boxGeometry = box->geometry();
        cells.setText(CellArray::Text12, 4, "123456789");
        QCOMPARE(box->text(), QStringLiteral("123456789"));
        QCOMPARE(box->geometry(), boxGeometry);
        QCOMPARE(cells.caption(CellArray::Text12, 4), std::string("123456789"));

        cells.setFontSize(CellArray::Label1, 16, 14);
        QCOMPARE(label(CellArray::Label1, 16)->font().pointSizeF(), 14.0);
        QCOMPARE(label(CellArray::Label1, 16)->size(), label(CellArray::Label1, 16)->sizeHint());

        cells.setVisible(CellArray::Text8, 7, true);
        QVERIFY(child<QWidget>(*window_, Name(CellArray::Text8, 7))->isVisible());
        cells.setVisible(CellArray::Label4, 2, false);
        QVERIFY(!label(CellArray::Label4, 2)->isVisible());

        cells.setWindowCaption("          股票名称：瑞泰科技");
        QCOMPARE(window_->windowTitle(), QStringLiteral("          股票名称：瑞泰科技"));
    }

    // Writing the caption a label already shows does not lay it out again.
    void identicalCaptionIsSkipped() {
        CellSink& cells = *window_;
        QLabel* count = label(CellArray::Label1, 40);
        cells.setCaption(CellArray::Label1, 40, "12");
        count->resize(3, 3);  // a size only a fresh layout would undo
        cells.setCaption(CellArray::Label1, 40, "12");
        QCOMPARE(count->size(), QSize(3, 3));
        cells.setCaption(CellArray::Label1, 40, "13");
        QCOMPARE(count->size(), count->sizeHint());
    }

    // A label takes the size its own size hint gives, whatever the text and the font, on the
    // first sight of a text and when it comes back.
    void labelsTakeTheSizeOfTheirText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("figure") << QStringLiteral("1234567");
        QTest::newRow("price") << QStringLiteral("10.09");
        QTest::newRow("percent") << QStringLiteral("-0.25%");
        QTest::newRow("time") << QStringLiteral("9:5");
        QTest::newRow("spaces") << QStringLiteral(" 1 2  ");
        QTest::newRow("tab") << QStringLiteral("1\t2");
        QTest::newRow("two lines") << QStringLiteral("12\n345");
        QTest::newRow("ampersand") << QStringLiteral("&1 && 2");
        QTest::newRow("Chinese") << QStringLiteral("涨停价 12");
        QTest::newRow("wide text") << QString(300, QLatin1Char('8'));
    }
    void labelsTakeTheSizeOfTheirText() {
        QFETCH(QString, text);
        CellSink& cells = *window_;
        // The default font, the level cells' 11 points, and the version label's own face.
        const std::vector<std::pair<CellArray, int>> sample = {
            {CellArray::Label1, 53}, {CellArray::lblJIA, 2}, {CellArray::Label6, 0}};
        for (const auto& [array, index] : sample) {
            QLabel* cell = label(array, index);
            const std::string utf8 = text.toStdString();
            for (int pass = 0; pass < 2; ++pass) {
                cells.setCaption(array, index, utf8);
                QCOMPARE(cell->text(), text);
                QCOMPARE(cell->size(), cell->sizeHint());
                cells.setCaption(array, index, "0");
                QCOMPARE(cell->size(), cell->sizeHint());
            }
        }
    }

    // Figures that keep coming, of every pattern a refresh writes, each size their label as its
    // own size hint does, in the default font and in the level cells' larger one.
    void newFiguresTakeTheSizeOfTheirText() {
        CellSink& cells = *window_;
        std::mt19937 random(7);
        const auto figure = [&random](int kind) {
            const long long n = std::uniform_int_distribution<long long>(0, 99999999)(random);
            switch (kind % 5) {
                case 0:
                    return std::to_string(n);
                case 1:
                    return "-" + std::to_string(n % 100000);
                case 2:
                    return std::to_string(n % 1000) + "." + std::to_string(n % 90 + 10);
                case 3:
                    return "-" + std::to_string(n % 10) + "." + std::to_string(n % 90 + 10) + "%";
                default:
                    return std::to_string(n % 24) + ":" + std::to_string(n % 60);
            }
        };
        // A proportional face too, whatever the design's face is on this machine.
        QFont proportional(QStringLiteral("DejaVu Sans"));
        proportional.setPointSizeF(10);
        label(CellArray::Label1, 54)->setFont(proportional);
        const std::vector<std::pair<CellArray, int>> sample = {
            {CellArray::Label1, 53}, {CellArray::lblSHOU, 3}, {CellArray::Label1, 54}};
        for (const auto& [array, index] : sample) {
            QLabel* cell = label(array, index);
            for (int i = 0; i < 300; ++i) {
                const std::string text = figure(i);
                cells.setCaption(array, index, text);
                QVERIFY2(cell->size() == cell->sizeHint(), text.c_str());
            }
        }
    }

    // A text is the same when it reads the same: the text a box shows now counts, not the one
    // last written to it, and text that is not ASCII or not UTF-8 compares as it shows.
    void aTextIsSkippedOnlyWhenItShowsAlready() {
        CellSink& cells = *window_;
        QLineEdit* box = child<QLineEdit>(*window_, Name(CellArray::Text9, 1));
        cells.setText(CellArray::Text9, 1, "12");
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("99"));  // typed over it
        QCOMPARE(box->text(), QStringLiteral("99"));
        QCOMPARE(cells.caption(CellArray::Text9, 1), std::string("99"));
        cells.setText(CellArray::Text9, 1, "12");
        QCOMPARE(box->text(), QStringLiteral("12"));
        cells.setText(CellArray::Text9, 1, "123");
        QCOMPARE(box->text(), QStringLiteral("123"));

        QLabel* cell = label(CellArray::Label1, 40);
        for (const std::string text : {"涨停",
                                       "\xff"
                                       "12",
                                       "1\xe6\xb6", "é"}) {
            cells.setCaption(CellArray::Label1, 40, text);
            QCOMPARE(cell->text(), Qs(text));
            cell->resize(3, 3);  // a size only a fresh layout would undo
            cells.setCaption(CellArray::Label1, 40, text);
            QCOMPARE(cell->size(), QSize(3, 3));
        }
        // Same length in bytes as in UTF-16 units, differing past an ASCII start.
        cells.setCaption(CellArray::Label1, 40, "1\xc3\xa9");  // "1é": 3 bytes, 2 units
        cells.setCaption(CellArray::Label1, 40, "1é3");
        QCOMPARE(cell->text(), QStringLiteral("1é3"));
        cells.setCaption(CellArray::Label1, 40, "12");
        cells.setCaption(CellArray::Label1, 40, "13");
        QCOMPARE(cell->text(), QStringLiteral("13"));
    }

    // A cell's colour sets its text role alone: the rest of its palette follows the window, a
    // colour comes back after another, and a system colour follows the window's palette.
    void cellColoursFollowTheWindowPalette() {
        CellSink& cells = *window_;
        QLabel* cell = label(CellArray::lblzjSHOU, 4);
        QLineEdit* box = child<QLineEdit>(*window_, Name(CellArray::Text11, 0));
        for (const OleColour colour : {colours::kRed, colours::kGreen, colours::kRed}) {
            cells.setForeColour(CellArray::lblzjSHOU, 4, colour);
            cells.setForeColour(CellArray::Text11, 0, colour);
            const QColor expected = ToQColor(colour, window_->palette());
            QCOMPARE(cell->palette().color(QPalette::WindowText), expected);
            QCOMPARE(box->palette().color(QPalette::Text), expected);
        }
        const QPalette before = window_->palette();
        QPalette changed = before;
        changed.setColor(QPalette::Button, QColor(10, 20, 30));
        changed.setColor(QPalette::Base, QColor(40, 50, 60));
        window_->setPalette(changed);
        QCOMPARE(cell->palette().color(QPalette::Button), QColor(10, 20, 30));
        QCOMPARE(box->palette().color(QPalette::Base), QColor(40, 50, 60));
        QCOMPARE(cell->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        cells.setForeColour(CellArray::lblzjSHOU, 4, colours::kButtonFace);
        QCOMPARE(cell->palette().color(QPalette::WindowText), QColor(10, 20, 30));
        changed.setColor(QPalette::Button, QColor(70, 80, 90));
        window_->setPalette(changed);
        cells.setForeColour(CellArray::lblzjSHOU, 4, colours::kButtonFace);
        QCOMPARE(cell->palette().color(QPalette::WindowText), QColor(70, 80, 90));
        window_->setPalette(before);
    }

    void elementOutsideAnArrayRaises_data() {
        QTest::addColumn<int>("array");
        QTest::addColumn<int>("index");
        QTest::newRow("Label1(60)") << int(CellArray::Label1) << 60;
        QTest::newRow("Label1(-1)") << int(CellArray::Label1) << -1;
        QTest::newRow("lblJIA(11)") << int(CellArray::lblJIA) << 11;
        QTest::newRow("lblSHOU(10)") << int(CellArray::lblSHOU) << 10;
        QTest::newRow("Text15(10)") << int(CellArray::Text15) << 10;
        QTest::newRow("Label6(1)") << int(CellArray::Label6) << 1;
    }
    void elementOutsideAnArrayRaises() {
        QFETCH(int, array);
        QFETCH(int, index);
        CellSink& cells = *window_;
        const auto a = static_cast<CellArray>(array);
        int raised = 0;
        const auto expectNine = [&](auto&& operation) {
            try {
                operation();
            } catch (const RuntimeError& error) {
                if (error.code() == 9)
                    ++raised;
            }
        };
        expectNine([&] { cells.setCaption(a, index, "x"); });
        expectNine([&] { cells.setText(a, index, "x"); });
        expectNine([&] { cells.setForeColour(a, index, colours::kRed); });
        expectNine([&] { cells.setFontSize(a, index, 11); });
        expectNine([&] { cells.setVisible(a, index, false); });
        expectNine([&] { (void)cells.caption(a, index); });
        QCOMPARE(raised, 6);
    }

    // Every Label1 element answers a click with the vendor's home page; other labels do not.
    void label1ClickOpensHomePage() {
        for (int i = 0; i <= 59; ++i) {
            QLabel* text = label(CellArray::Label1, i);
            opener_->opened.clear();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(2, text->height() / 2));
            QCOMPARE(opener_->opened.size(), std::size_t(1));
            QCOMPARE(opener_->opened.front(), VendorHomePage());
        }
        opener_->opened.clear();
        QTest::mouseClick(label(CellArray::lblJIA, 0), Qt::LeftButton);
        QTest::mouseClick(label(CellArray::Label1, 55), Qt::RightButton);
        QVERIFY(opener_->opened.empty());
    }

    // Start shows five or ten entry columns and never hides one again.
    void startShowsColumnsAndNeverHidesThem() {
        auto shown = [this](int k) {
            for (const CellArray array : kEntryArrays) {
                if (!child<QWidget>(*window_, Name(array, k))->isVisible())
                    return false;
            }
            return true;
        };
        auto* start = child<QPushButton>(*window_, QStringLiteral("Command1"));
        auto* stop = child<QPushButton>(*window_, QStringLiteral("Command2"));
        auto* ten = child<QCheckBox>(*window_, QStringLiteral("Check1"));

        startAndWait();
        QVERIFY(!start->isEnabled());
        for (int k = 0; k <= 9; ++k) QCOMPARE(shown(k), k < 5);
        QVERIFY(opener_->opened.empty());

        stop->click();
        QVERIFY(start->isEnabled());
        ten->setChecked(true);
        startAndWait();
        for (int k = 0; k <= 9; ++k) QVERIFY(shown(k));
        QCOMPARE(opener_->opened.size(), std::size_t(1));

        stop->click();
        ten->setChecked(false);
        startAndWait();
        for (int k = 0; k <= 9; ++k) QVERIFY(shown(k));
        stop->click();
    }

    // A refresh against a local service writes the figure and level cells of the window,
    // which still keep apart.
    void refreshWritesTheCells() {
        testing::ScriptedServer server;
        server.enqueue(
            testing::ScriptedResponse::record(testing::SampleStatementGbk(testing::SampleQuote{})));
        RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        fed_ = std::make_unique<WindowFeed>(settings, opener_.get());
        window_ = &fed_->window();
        window_->show();
        QSignalSpy ended(&fed_->controller(), &RefreshController::refreshEnded);
        child<QCheckBox>(*window_, QStringLiteral("Check1"))->setChecked(true);
        child<QPushButton>(*window_, QStringLiteral("Command1"))->click();
        QVERIFY(ended.count() > 0 || ended.wait(5000));
        QCOMPARE(ended.first().first().toBool(), true);
        fed_->controller().stop();
        checkNoClashes();  // with the figures in place and all ten columns shown

        QVERIFY(window_->windowTitle().contains(QStringLiteral("瑞泰科技")));
        for (const int figure :
             {28, 29, 30, 31, 32, 34, 35, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}) {
            const layout::Cell* design = layout::FindCell(CellArray::Label1, figure);
            QVERIFY2(label(CellArray::Label1, figure)->text() != Qs(design->caption),
                     qPrintable(QStringLiteral("Label1(%1)").arg(figure)));
            QCOMPARE(label(CellArray::Label1, figure)->size(),
                     label(CellArray::Label1, figure)->sizeHint());
        }
        for (int i = 0; i <= 9; ++i) {
            QVERIFY(label(CellArray::lblJIA, i)->text() != QStringLiteral("买卖价"));
            QVERIFY(label(CellArray::lblSHOU, i)->text() != QStringLiteral("买卖手"));
            QVERIFY(label(CellArray::lblzjSHOU, i)->text() != QStringLiteral("增减手"));
        }
        QCOMPARE(Qs(window_->caption(CellArray::Label1, 53)), label(CellArray::Label1, 53)->text());
    }

    // Closing the window unloads it: the poll timer stops, and the close is not refused.
    void closeUnloads() {
        startAndWait();
        QVERIFY(fed_->controller().Timer1().isActive());
        QVERIFY(window_->close());
        QVERIFY(!fed_->controller().Timer1().isActive());
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
