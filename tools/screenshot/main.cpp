// duvanto-screenshot [--ten] [--polling] OUT.png [RECORD_FILE ...]
//
// Builds the real window offscreen and writes it to OUT.png. Each RECORD_FILE holds one answer
// of the quote service as it is sent (GBK, or UTF-8, which is served as such); the answers go
// through the real refresh path in order: a local scripted server serves them, Start is
// pressed, and the picture is taken once every answer has been refreshed. --ten ticks the
// ten-level box before Start, so that all ten queue columns show. --polling takes the picture
// while the window still polls (the poll timer held), so the status cell shows how the last
// refresh went rather than that polling stopped.
//
// Exit status: 0 picture written; 1 usage, input or output error; 2 picture written but some
// refresh did not complete (the picture shows what the window kept), or the refreshes did not
// all end in time.

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/test-server/ScriptedServer.h"
#include "app/WindowFeed.h"
#include "exchange/QuoteBody.h"
#include "window/gkMain.h"

namespace {

// The tool never opens a browser.
class NoBrowser final : public duvanto::BrowserOpener {
public:
    void OpenInBrowser(const std::string&) override {}
};

int Usage() {
    std::fputs("usage: duvanto-screenshot [--ten] [--polling] OUT.png [RECORD_FILE ...]\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Qt's own options (-platform, -style) are gone from the arguments by now.
    QCommandLineParser parser;
    const QCommandLineOption tenOption(QStringLiteral("ten"));
    const QCommandLineOption pollingOption(QStringLiteral("polling"));
    parser.addOptions({tenOption, pollingOption});
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "duvanto-screenshot: %s\n", qPrintable(parser.errorText()));
        return Usage();
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return Usage();
    const bool ten = parser.isSet(tenOption);
    const bool polling = parser.isSet(pollingOption);
    const QString out = args.takeFirst();

    duvanto::testing::ScriptedServer server;
    for (const QString& path : args) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "duvanto-screenshot: cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray body = file.readAll();
        auto response = duvanto::testing::ScriptedResponse::record(body.toStdString());
        if (duvanto::IsUtf8(body))
            response.contentType = "application/javascript; charset=UTF-8";
        server.enqueue(std::move(response));
    }

    duvanto::RefreshSettings settings;
    settings.quoteServiceBase = server.base();
    settings.pollInterval = std::chrono::milliseconds(50);
    NoBrowser browser;
    duvanto::WindowFeed fed(settings, &browser);
    duvanto::gkMain& window = fed.window();
    window.show();

    const auto wanted = static_cast<int>(args.size());
    int ended = 0;
    int failed = 0;
    bool timedOut = false;
    if (wanted > 0) {
        window.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(ten);
        QObject::connect(&fed.controller(), &duvanto::RefreshController::refreshEnded, &app,
                         [&](bool completed) {
                             ++ended;
                             if (!completed)
                                 ++failed;
                             if (ended == wanted) {
                                 // While polling the window keeps its polling face: no
                                 // further poll runs once the loop has quit.
                                 if (!polling)
                                     fed.controller().stop();
                                 app.quit();
                             }
                         });
        QTimer::singleShot(0, &window, [&] {
            window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        });
        QTimer::singleShot(std::chrono::seconds(10 + 5 * wanted), &app, [&] {
            timedOut = true;
            app.quit();
        });
        app.exec();
    } else {
        QApplication::processEvents();
    }

    if (!window.grab().save(out, "PNG")) {
        std::fprintf(stderr, "duvanto-screenshot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    if (timedOut) {
        std::fprintf(stderr, "duvanto-screenshot: %d of %d refreshes ended in time\n", ended,
                     wanted);
        return 2;
    }
    if (failed > 0) {
        std::fprintf(stderr, "duvanto-screenshot: %d of %d refreshes did not complete\n", failed,
                     wanted);
        return 2;
    }
    return 0;
}
