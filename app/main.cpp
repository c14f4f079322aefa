#include <QApplication>

#include "ui/gkMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("duvanto"));
    // No display name: Qt would append it to every window title, and the title is the quote's.
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.duvanto.Duvanto"));
    duvanto::gkMain window;
    window.show();
    return app.exec();
}
