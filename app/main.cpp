#include <QApplication>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/StopSignals.h"

// The program: the command line read, then the window, its review desk and its alerts put
// together (Program) and started as the command line says.
int main(int argc, char* argv[]) {
    // Read before the application object exists: --help, --version and a malformed line need
    // no display and open no window.
    QStringList arguments;
    QList<QByteArray> raw;  // file names reach the file system as given
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        raw << QByteArray(argv[i]);
    }
    const duvanto::CommandLine commandLine = duvanto::ParseCommandLine(arguments, raw);
    if (!commandLine.run) {
        std::fputs(commandLine.out.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.err.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    // An --alert that cannot be added to the stock's kept alerts (the cap, a duplicate) is an
    // error of the command line: the settings tell, and no window is needed to read them.
    QCoreApplication::setApplicationName(QStringLiteral("duvanto"));
    if (const QString why = duvanto::StartAlertsRefusal(commandLine.options); !why.isEmpty()) {
        std::fprintf(stderr, "duvanto: %s\n", why.toLocal8Bit().constData());
        return 2;
    }

    QApplication app(argc, argv);
    duvanto::SetUpApplication(app);
    duvanto::Program program;
    // A kill, Ctrl+C or the desktop's logout close the window as its close button does.
    duvanto::StopSignals stops([&program] { program.close(); });
    program.start(commandLine.options);
    return app.exec();
}
