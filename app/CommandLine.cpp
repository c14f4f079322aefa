#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "core/WatchlistFile.h"

#include "window/QuoteWindow.h"
#include "alerts/AlertDesk.h"
#include "recording/RecordingSink.h"
#include "app/WindowFeatures.h"

namespace duvanto {
namespace {

// Options QApplication takes from the command line itself; each has a value.
constexpr const char* kQtWindowOptions[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowtitle", "qwindowicon",        "style",         "stylesheet", "display",
    "session",
};

QString HelpText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [CODE | sh600519 | sz002066] [--market SH|SZ] [--start]\n"
               "       %1 [--record FILE | --replay FILE [--speed 1|5|20|max]]\n"
               "       %1 [--alert CONDITION]... [--watch SYMBOLS]\n"
               "\n"
               "Watches one Shanghai or Shenzhen stock in real time.\n"
               "\n"
               "Arguments:\n"
               "  CODE                a six-digit stock code for the code box, alone or after\n"
               "                      its market: sh600519 (Shanghai), sz002066 (Shenzhen)\n"
               "\n"
               "Options:\n"
               "  -m, --market SH|SZ  the market button to select (SZ when not given)\n"
               "  -s, --start         press 获取数据 once the window is shown\n"
               "  --record FILE       record every answer of the session to FILE\n"
               "  --replay FILE       replay the recording FILE once the window is shown\n"
               "  --speed 1|5|20|max  the replay's pace: as recorded, 5 or 20 times as fast, or\n"
               "                      as fast as the window refreshes (1 when not given)\n"
               "  --alert CONDITION   an alert (提醒) on the stock given, for this session;\n"
               "                      repeatable: 'price>=10.05', 'price<=9.90',\n"
               "                      'change>=2%', 'change<=-2%'\n"
               "  --watch SYMBOLS     add stocks to the 自选股 list and open it: comma-separated,\n"
               "                      sh600000,sz000001 or bare codes (600000: 6, 5 and 9 are\n"
               "                      Shanghai's, 0, 1, 2 and 3 Shenzhen's)\n"
               "  -h, --help          show this help and exit\n"
               "  -v, --version       show the version and exit\n"
               "\n"
               "Environment:\n"
               "  DUVANTO_QUOTE_SERVICE  address of another quote service (ends in /list=)\n"
               "  DUVANTO_SUGGEST_SERVICE  address of the stock suggestions (ends in /suggest/;\n"
               "                         default: beside the quote service's)\n"
               "  DUVANTO_STOCK_INDEX    the file of stocks the code box completes from offline\n"
               "  QT_LOGGING_RULES       e.g. \"duvanto.net.warning=false\" or "
               "\"duvanto.*=false\"\n"
               "\n"
               "Without arguments the window starts with code 002066 on SZ and waits.\n"
               "A malformed command line exits with status 2 and opens no window.\n")
        .arg(program);
}

CommandLine Malformed(const QString& program, const QString& why) {
    CommandLine result;
    result.run = false;
    result.exitCode = 2;
    result.err = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, why);
    return result;
}

// The bytes of the value of --name in `raw`, found where `arguments` has it ("--name VALUE",
// "-name VALUE" or "--name=VALUE"); `fallback` when the two lists do not match.
QByteArray RawValue(const QStringList& arguments, const QList<QByteArray>& raw, const char* name,
                    const QByteArray& fallback) {
    if (raw.size() != arguments.size())
        return fallback;
    const QString dashes = QStringLiteral("--") + QLatin1String(name);
    const QString dash = QStringLiteral("-") + QLatin1String(name);
    QByteArray found = fallback;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--"))
            break;
        if ((a == dashes || a == dash) && i + 1 < arguments.size()) {
            found = raw[i + 1];
            ++i;
        } else if (a.startsWith(dashes + QLatin1Char('='))) {
            found = raw[i].mid(dashes.size() + 1);  // the option's name is ASCII
        }
    }
    return found;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QList<QByteArray>& raw) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("duvanto") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // "-platform offscreen" is one option, as Qt reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption market(QStringList{QStringLiteral("m"), QStringLiteral("market")},
                                    QStringLiteral("market"), QStringLiteral("SH|SZ"));
    const QCommandLineOption start(QStringList{QStringLiteral("s"), QStringLiteral("start")},
                                   QStringLiteral("start"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("help"));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("version"));
    parser.addOption(market);
    parser.addOption(start);
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption alert(QStringLiteral("alert"), QStringLiteral("alert"),
                                   QStringLiteral("CONDITION"));
    parser.addOption(alert);
    const QCommandLineOption watchOption(QStringLiteral("watch"), QStringLiteral("watch"),
                                         QStringLiteral("SYMBOLS"));
    parser.addOption(watchOption);
    review::AddReviewOptions(parser);
    for (const char* name : kQtWindowOptions) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        return Malformed(program, parser.errorText());
    }
    if (parser.isSet(help)) {
        CommandLine result;
        result.run = false;
        result.out = HelpText(program);
        return result;
    }
    if (parser.isSet(version)) {
        CommandLine result;
        result.run = false;
        result.out = QStringLiteral("duvanto " DUVANTO_VERSION "\n");
        return result;
    }

    CommandLine result;
    StartOptions& options = result.options;
    options.start = parser.isSet(start);
    QString reviewError;
    const std::optional<review::ReviewLaunch> launch =
        review::ReadReviewOptions(parser, &reviewError);
    if (!launch) {
        return Malformed(program, reviewError);
    }
    if (launch->replay && options.start) {
        return Malformed(program,
                         QStringLiteral("--start and --replay both start the window: give one"));
    }
    options.review = *launch;
    if ((options.review.record && options.review.record->isEmpty()) ||
        (options.review.replay && options.review.replay->isEmpty())) {
        return Malformed(program, QStringLiteral("--%1 needs a file name")
                                      .arg(options.review.record ? QStringLiteral("record")
                                                                 : QStringLiteral("replay")));
    }
    if (options.review.record) {
        options.review.recordPath = RawValue(arguments, raw, "record", options.review.recordPath);
        if (!review::FolderOfExists(options.review.recordPath))
            return Malformed(program, QStringLiteral("the folder of the --record file '%1' does "
                                                     "not exist: make it first")
                                          .arg(*options.review.record));
    }
    if (options.review.replay)
        options.review.replayPath = RawValue(arguments, raw, "replay", options.review.replayPath);

    const alerts::AlertArguments alertArguments = alerts::ParseAlertArguments(parser.values(alert));
    if (!alertArguments.error.isEmpty()) {
        CommandLine malformed = Malformed(program, alertArguments.error);
        return malformed;
    }
    options.alerts = alertArguments.conditions;

    for (const QString& value : parser.values(watchOption)) {
        options.openWatch = true;
        for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            std::string symbol = item.trimmed().toStdString();
            if (symbol.size() == 6) {
                const std::string_view inferred = watch::InferMarket(symbol);
                if (!inferred.empty()) symbol = std::string(inferred) + symbol;
            }
            const std::optional<std::string> normal = watch::Watchlist::Normalise(symbol);
            if (!normal) {
                return Malformed(program, QStringLiteral("--watch: '%1' is not a stock: give sh or "
                                                         "sz and six digits, or a code of either "
                                                         "market (sh600000, sz000001, 600000)")
                                              .arg(item.trimmed().left(20)));
            }
            if (std::find(options.watch.begin(), options.watch.end(), *normal) == options.watch.end())
                options.watch.push_back(*normal);
        }
        if (options.watch.size() > watch::kMaxStocks) {
            return Malformed(program, QStringLiteral("--watch: more than %1 stocks")
                                          .arg(watch::kMaxStocks));
        }
    }

    const QStringList markets = parser.values(market);
    if (markets.size() > 1) {
        return Malformed(program, QStringLiteral("--market given more than once"));
    }
    if (markets.size() == 1) {
        const QString m = markets.first().toUpper();
        if (m != QStringLiteral("SH") && m != QStringLiteral("SZ")) {
            return Malformed(
                program, QStringLiteral("unknown market '%1': use SH or SZ").arg(markets.first()));
        }
        options.shanghai = m == QStringLiteral("SH");
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return Malformed(
            program,
            QStringLiteral("one stock at a time: '%1'").arg(positional.join(QLatin1Char(' '))));
    }
    if (positional.size() == 1) {
        static const QRegularExpression form(QStringLiteral("^(?:(sh|sz))?([0-9]{6})$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QString& stock = positional.first();
        const QRegularExpressionMatch match = form.match(stock);
        if (!match.hasMatch()) {
            return Malformed(program,
                             QStringLiteral("'%1' is not a stock: give six digits, or sh or sz "
                                            "and six digits (600519, sh600519, sz002066)")
                                 .arg(stock));
        }
        options.code = match.captured(2);
        if (const QString prefix = match.captured(1).toLower(); !prefix.isEmpty()) {
            const bool shanghai = prefix == QStringLiteral("sh");
            if (options.shanghai && *options.shanghai != shanghai) {
                return Malformed(program, QStringLiteral("'%1' and --market %2 name two markets")
                                              .arg(stock, markets.first()));
            }
            options.shanghai = shanghai;
        }
    }
    return result;
}

void ApplyStartOptions(QuoteWindow& window, const StartOptions& options) {
    window.setStock(options.shanghai, options.code);
}

void ApplyStartAlerts(QuoteWindow& window, alerts::AlertDesk& alerts, const StartOptions& options) {
    if (!options.alerts.empty())
        alerts.addSessionAlerts(window.askedSymbol(), options.alerts);
}

QString StartAlertsRefusal(const StartOptions& options) {
    // The stock as the window will ask for it: the designed 002066 on SZ unless told otherwise.
    const QString code = options.code.value_or(QStringLiteral("002066"));
    const QString symbol =
        (options.shanghai.value_or(false) ? QStringLiteral("sh") : QStringLiteral("sz")) + code;
    return alerts::SessionAlertsRefusal(symbol.toStdString(), options.alerts);
}

void StartWhenShown(QuoteWindow& window, review::WindowFeatures& desk, const StartOptions& options) {
    if (const QString why = review::ApplyReviewLaunch(options.review, desk); !why.isEmpty()) {
        std::fprintf(stderr, "duvanto: %s\n", why.toLocal8Bit().constData());
    }
    if (!options.start) {
        return;
    }
    QTimer::singleShot(0, &window, [&window] { window.pressStart(); });
}

}  // namespace duvanto
