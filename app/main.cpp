#include <QApplication>

#include "ui/gkMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    duvanto::gkMain window;
    window.show();
    return app.exec();
}
