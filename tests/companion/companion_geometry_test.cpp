// The companion's saved place and size are a setting from outside: whatever they say, the window
// opens on the screen, no larger than it and no smaller than its labels need.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <climits>

#include "companion/CompanionWindow.h"

namespace duvanto::review {
namespace {

TEST(CompanionPlacement, KeepsAWindowOnTheScreenAndWithinItsSize) {
    const QRect screen(0, 0, 1920, 1040);
    const QSize minimum(520, 460);
    struct Case {
        const char* what;
        QRect wanted;
        QRect placed;
    };
    const Case cases[] = {
        {"fits: unchanged", {100, 80, 760, 720}, {100, 80, 760, 720}},
        {"huge: the screen's size", {0, 0, 32767, 32767}, {0, 0, 1920, 1040}},
        {"far off to the left and up", {INT_MIN / 2, INT_MIN / 2, 760, 720}, {0, 0, 760, 720}},
        {"off the right and bottom edges", {1800, 1000, 760, 720}, {1160, 320, 760, 720}},
        {"tiny: the minimum", {100, 80, 10, 10}, {100, 80, 520, 460}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompanionWindow::placeOnScreen(c.wanted, screen, minimum), c.placed);
    }
    // A screen smaller than the minimum: the minimum wins, from the screen's corner.
    EXPECT_EQ(CompanionWindow::placeOnScreen({50, 50, 760, 720}, {0, 0, 400, 300}, minimum),
              QRect(0, 0, 520, 460));
}

TEST(CompanionPlacement, ItFirstOpensBesideTheMainWindowWhereTheScreenHasRoom) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize size(760, 720);
    const QRect fallback(100, 100, 760, 720);
    // Room at the right: there, level with the main window's top.
    EXPECT_EQ(CompanionWindow::besideWindow({20, 40, 780, 600}, size, screen, fallback),
              QRect(808, 40, 760, 720));
    // None at the right, room at the left.
    EXPECT_EQ(CompanionWindow::besideWindow({820, 400, 700, 500}, size, screen, fallback),
              QRect(52, 280, 760, 720));
    // Neither: where it would have gone.
    EXPECT_EQ(CompanionWindow::besideWindow({400, 40, 780, 600}, size, screen, fallback), fallback);
}

TEST(CompanionPlacement, ItsMinimumSizeHoldsEveryLabelInTheFontItIsGiven) {
    CompanionWindow window;
    QFont big = window.font();
    big.setPointSize(18);
    window.setFont(big);
    const QFontMetrics m(big);
    EXPECT_GE(window.minimumWidth(),
              m.horizontalAdvance(
                  QStringLiteral("自 10:42 起 外盘 1,234,567 手 · 内盘 1,234,567 手 · 外/内 12.34")));
    EXPECT_GE(window.minimumWidth(), CompanionWindow::minimumCompanionSize().width());
    EXPECT_GE(window.minimumHeight(), 10 * m.height());
}

TEST(CompanionPlacement, AHugeSavedGeometryOpensNoLargerThanTheScreen) {
    QTemporaryDir settingsDir;
    ASSERT_TRUE(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    {
        CompanionWindow huge;
        huge.setMinimumSize(0, 0);
        huge.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        huge.setGeometry(-30000, -30000, 32000, 32000);
        huge.show();
        huge.close();  // saves the geometry, as the user's closing does
    }
    CompanionWindow reopened;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(reopened.width(), std::max(available.width(), reopened.minimumWidth()));
    EXPECT_LE(reopened.height(), std::max(available.height(), reopened.minimumHeight()));
    EXPECT_TRUE(available.intersects(reopened.geometry())) << reopened.geometry().x();
    EXPECT_GE(reopened.width(), CompanionWindow::minimumCompanionSize().width());
}

}  // namespace
}  // namespace duvanto::review

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time runs this too, with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("duvanto-companion-geometry-test"));
    return RUN_ALL_TESTS();
}
