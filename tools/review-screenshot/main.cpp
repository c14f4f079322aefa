// duvanto-review-screenshot live URL POLLS OUT_DIR
// duvanto-review-screenshot replay FILE STOP_AT OUT_DIR
//
// Offscreen pictures of the real window and its companion (走势与队列).
//   live:   polls the quote service at URL (the simulator, say, with --step) every 20 ms until
//           POLLS refreshes have ended, recording them to OUT_DIR/live.duvrec; writes
//           OUT_DIR/companion-live.png and OUT_DIR/window-live.png.
//           OUT_DIR/menu.png shows the window with its context menu open over it. Half-way it
//           places an order of ours of 10 lots at the third bid; OUT_DIR/my-orders.png shows it
//           in the 我的委托 dialog.
//   replay: replays FILE as fast as the window refreshes, pauses after answer STOP_AT, puts
//           the crosshair on the chart and writes OUT_DIR/companion-replay.png and
//           OUT_DIR/window-replay.png.
// Exit status 0 when the pictures are written, 1 otherwise.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>

#include "window/gkMain.h"
#include "app/WindowFeed.h"
#include "companion/ChartWidget.h"
#include "companion/CompanionWindow.h"
#include "orders/MyOrderDialog.h"
#include "app/WindowFeatures.h"

namespace {

class NoBrowser final : public duvanto::BrowserOpener {
public:
    void OpenInBrowser(const std::string&) override {}
};

bool Save(QWidget& widget, const QString& path) {
    const bool ok = widget.grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                 path.toLocal8Bit().constData());
    return ok;
}

void Hover(duvanto::review::ChartWidget& chart, int minute) {
    const auto a = chart.areas();
    const QPointF at(duvanto::review::MinuteCentreX(minute, a.price.left(), a.price.width()),
                     a.price.top() + a.price.height() * 0.3);
    QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("duvanto-review-screenshot"));
    QCommandLineParser parser;
    const bool parsed = parser.parse(QApplication::arguments());
    const QStringList args = parser.positionalArguments();  // the four words of the usage
    if (!parsed || args.size() != 4 ||
        (args[0] != QLatin1String("live") && args[0] != QLatin1String("replay"))) {
        std::fprintf(stderr,
                     "usage: duvanto-review-screenshot live URL POLLS OUT_DIR\n"
                     "       duvanto-review-screenshot replay FILE STOP_AT OUT_DIR\n");
        return 1;
    }
    const bool live = args[0] == QLatin1String("live");
    const int count = args[2].toInt();
    const QDir out(args[3]);
    QDir().mkpath(out.path());

    NoBrowser browser;
    duvanto::RefreshSettings settings;
    if (live)
        settings.quoteServiceBase = args[1].toStdString();
    settings.pollInterval = std::chrono::milliseconds(20);
    duvanto::WindowFeed fed(settings, &browser);
    duvanto::gkMain& window = fed.window();
    window.show();
    duvanto::review::WindowFeatures desk(window, fed.controller());
    desk.contextMenu().setMessenger([](const QString&, const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    desk.companion().show();
    duvanto::review::CompanionWindow& companion = desk.companion().window();
    companion.resize(900, 760);

    int status = 1;
    auto finish = [&](const char* name) {
        QTimer::singleShot(200, &app, [&, name] {
            const QString n = QString::fromLatin1(name);
            const bool ok =
                Save(companion, out.filePath(QStringLiteral("companion-%1.png").arg(n))) &&
                Save(window, out.filePath(QStringLiteral("window-%1.png").arg(n)));
            // The context menu as it opens over the window, right-clicked near the volume.
            QPixmap picture = window.grab();
            QMenu& menu = desk.contextMenu().menu();
            menu.ensurePolished();
            menu.adjustSize();
            {
                QPainter painter(&picture);
                painter.drawPixmap(QPoint(430, 60), menu.grab());
            }
            const QString menuPath = out.filePath(QStringLiteral("menu.png"));
            const bool menuOk = picture.save(menuPath);
            std::printf("%s %s\n", menuOk ? "wrote" : "cannot write",
                        menuPath.toLocal8Bit().constData());
            // 我的委托 with the order placed half-way, live only.
            bool ordersOk = true;
            if (n == QStringLiteral("live")) {
                QWidget* dialog = desk.companion().openOrderDialog();
                dialog->resize(560, 420);
                ordersOk = Save(*dialog, out.filePath(QStringLiteral("my-orders.png")));
            }
            status = ok && menuOk && ordersOk ? 0 : 1;
            app.quit();
        });
    };
    int ended = 0;
    if (live) {
        if (!desk.contextMenu().recordTo(out.filePath(QStringLiteral("live.duvrec"))))
            return 1;
        QObject::connect(&fed.controller(), &duvanto::RefreshController::refreshEnded, &app,
                         [&](bool) {
                             // Half-way, an order of ours at the third bid, so that the queue
                             // view shows where it stands.
                             if (++ended == count / 2) {
                                 const auto& quote = fed.controller().session().snapshot();
                                 if (quote.bid[2].price > 0)
                                     desk.orders().placeOrder(
                                         {duvanto::BookSide::Bid, quote.bid[2].price, 1000, true});
                             }
                             if (ended == count) {
                                 fed.controller().stop();
                                 desk.recording().stop();
                                 finish("live");
                             }
                         });
        fed.controller().start();
    } else {
        QObject::connect(&desk.replay(), &duvanto::review::ReplaySource::progress, &app,
                         [&](int position, int, const QString&) {
                             if (position == count) {
                                 desk.replay().pause();
                                 Hover(companion.chart(),
                                       desk.companion().chart().series().lastMinute() * 2 / 3);
                                 finish("replay");
                             }
                         });
        if (!desk.contextMenu().replayFile(args[1], duvanto::review::ReplaySpeed::Max))
            return 1;
    }
    QTimer::singleShot(240000, &app, [&] {
        std::fprintf(stderr, "timed out\n");
        app.quit();
    });
    app.exec();
    return status;
}
