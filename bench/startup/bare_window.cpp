// startup_bare: the baseline of the start-up measure. A bare Qt window with as many plain
// labels, text boxes and controls as ours, shown until its first frame is drawn.

#include <QApplication>

#include "bench/startup/FirstFrame.h"
#include "bench/support/BareWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    duvanto::bench::BareWindow window;
    duvanto::bench::FirstFrame firstFrame(window);
    window.show();
    return app.exec();
}
