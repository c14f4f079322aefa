#pragma once

// The command line of the programs that the benchmarks start and measure (the window as main
// sets it up, the bare windows): --poll SECONDS (press Start once the first frame is out and
// poll for that long; none: do not poll), --ca FILE (trust that PEM file of certificate
// authorities in place of the system's bundle), --companion (open the companion as well),
// --watch FILE (a file of symbols, one a line, for the watchlist).

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>

namespace duvanto::bench {

struct PollOptions {
    double pollSeconds = 0;
    std::string caFile;
    bool companion = false;
    QString watchFile;
};

// Read before the application object exists (its settings depend on them); nullopt, after a
// line on the error stream, for anything else on the line or a --poll that is no number.
inline std::optional<PollOptions> ReadPollOptions(int argc, char** argv, const char* program) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption poll(QStringLiteral("poll"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption ca(QStringLiteral("ca"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption companion(QStringLiteral("companion"));
    const QCommandLineOption watch(QStringLiteral("watch"), QString(), QStringLiteral("FILE"));
    parser.addOptions({poll, ca, companion, watch});
    PollOptions options;
    bool number = true;
    if (parser.parse(arguments) && parser.positionalArguments().isEmpty()) {
        if (parser.isSet(poll))
            options.pollSeconds = parser.value(poll).toDouble(&number);
        options.caFile = QFile::encodeName(parser.value(ca)).toStdString();
        options.companion = parser.isSet(companion);
        options.watchFile = parser.value(watch);
        if (number)
            return options;
    }
    const QString why = !number ? QStringLiteral("--poll wants a number of seconds")
                        : parser.errorText().isEmpty()
                            ? QStringLiteral("unexpected argument ") + parser.positionalArguments().value(0)
                            : parser.errorText();
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(why));
    return std::nullopt;
}

}  // namespace duvanto::bench
