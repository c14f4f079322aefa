#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/WatchlistFile.h"

#include "window/QuoteWindow.h"
#include "alerts/AlertDesk.h"
#include "recording/RecordingSink.h"
#include "app/WindowFeatures.h"

// The translations are compiled into a static library: their resources must be registered by
// name, from outside any namespace.
static void InitTranslationResources() {
    Q_INIT_RESOURCE(duvanto_translations);
}

namespace duvanto {
namespace {

// Options QApplication takes from the command line itself; each has a value.
constexpr const char* kQtWindowOptions[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowtitle", "qwindowicon",        "style",         "stylesheet", "display",
    "session",
};

QString HelpText(const QString& program) {
    return QCoreApplication::translate(
               "CommandLine",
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
    result.err = QCoreApplication::translate("CommandLine", "%1: %2\nTry '%1 --help'.\n")
                     .arg(program, why);
    return result;
}

// The command line's words in the user's language. The line is read before the application
// object exists, so that --help and a malformed line need no display, and Qt translates only
// through an application object: for the few runs that print something, a plain core
// application is made for the reading, with the program's translation and Qt's own (the
// parser's messages) installed, and taken down after. English where the user's language is not
// one the program has.
class Speaking final {
public:
    explicit Speaking(const QLocale& locale) {
        InitTranslationResources();
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        if (own_.load(locale, QStringLiteral("duvanto"), QStringLiteral("_"),
                      QStringLiteral(":/i18n")) ||
            (locale.language() == QLocale::Chinese &&
             own_.load(QStringLiteral(":/i18n/duvanto_zh_CN.qm"))))
            QCoreApplication::installTranslator(&own_);
        if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt_);
    }
    Speaking(const Speaking&) = delete;
    Speaking& operator=(const Speaking&) = delete;
    // The translators leave the application as they go, before it goes.
    ~Speaking() {
        QCoreApplication::removeTranslator(&qt_);
        QCoreApplication::removeTranslator(&own_);
    }

    // Whether the program's own Chinese is in use.
    bool chinese() const {
        return !own_.isEmpty() && own_.language().startsWith(QStringLiteral("zh"));
    }

    // Whether the program has words of its own for `locale`: English needs none.
    static bool Needed(const QLocale& locale) {
        return locale.language() != QLocale::C && locale.language() != QLocale::English;
    }

private:
    int argc_ = 1;
    char name_[8] = "duvanto";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    QTranslator own_;
    QTranslator qt_;
};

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

// `chinese`: the messages that come in two languages from their reader (the --alert conditions)
// are given in Chinese.
CommandLine Parse(const QStringList& arguments, const QList<QByteArray>& raw, bool chinese) {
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
                         QCoreApplication::translate(
                             "CommandLine", "--start and --replay both start the window: give one"));
    }
    options.review = *launch;
    if ((options.review.record && options.review.record->isEmpty()) ||
        (options.review.replay && options.review.replay->isEmpty())) {
        return Malformed(program,
                         QCoreApplication::translate("CommandLine", "--%1 needs a file name")
                             .arg(options.review.record ? QStringLiteral("record")
                                                        : QStringLiteral("replay")));
    }
    if (options.review.record) {
        options.review.recordPath = RawValue(arguments, raw, "record", options.review.recordPath);
        if (!review::FolderOfExists(options.review.recordPath))
            return Malformed(program,
                             QCoreApplication::translate("CommandLine",
                                                         "the folder of the --record file '%1' "
                                                         "does not exist: make it first")
                                 .arg(*options.review.record));
    }
    if (options.review.replay)
        options.review.replayPath = RawValue(arguments, raw, "replay", options.review.replayPath);

    const alerts::AlertArguments alertArguments = alerts::ParseAlertArguments(parser.values(alert), chinese);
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
                return Malformed(program,
                                 QCoreApplication::translate(
                                     "CommandLine",
                                     "--watch: '%1' is not a stock: give sh or sz and six digits, "
                                     "or a code of either market (sh600000, sz000001, 600000)")
                                     .arg(item.trimmed().left(20)));
            }
            if (std::find(options.watch.begin(), options.watch.end(), *normal) == options.watch.end())
                options.watch.push_back(*normal);
        }
        if (options.watch.size() > watch::kMaxStocks) {
            return Malformed(program, QCoreApplication::translate("CommandLine",
                                                                  "--watch: more than %1 stocks")
                                          .arg(watch::kMaxStocks));
        }
    }

    const QStringList markets = parser.values(market);
    if (markets.size() > 1) {
        return Malformed(program,
                         QCoreApplication::translate("CommandLine", "--market given more than once"));
    }
    if (markets.size() == 1) {
        const QString m = markets.first().toUpper();
        if (m != QStringLiteral("SH") && m != QStringLiteral("SZ")) {
            return Malformed(program, QCoreApplication::translate(
                                          "CommandLine", "unknown market '%1': use SH or SZ")
                                          .arg(markets.first()));
        }
        options.shanghai = m == QStringLiteral("SH");
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return Malformed(
            program,
            QCoreApplication::translate("CommandLine", "one stock at a time: '%1'")
                .arg(positional.join(QLatin1Char(' '))));
    }
    if (positional.size() == 1) {
        static const QRegularExpression form(QStringLiteral("^(?:(sh|sz))?([0-9]{6})$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QString& stock = positional.first();
        const QRegularExpressionMatch match = form.match(stock);
        if (!match.hasMatch()) {
            return Malformed(program,
                             QCoreApplication::translate(
                                 "CommandLine",
                                 "'%1' is not a stock: give six digits, or sh or sz and six "
                                 "digits (600519, sh600519, sz002066)")
                                 .arg(stock));
        }
        options.code = match.captured(2);
        if (const QString prefix = match.captured(1).toLower(); !prefix.isEmpty()) {
            const bool shanghai = prefix == QStringLiteral("sh");
            if (options.shanghai && *options.shanghai != shanghai) {
                return Malformed(program,
                                 QCoreApplication::translate("CommandLine",
                                                             "'%1' and --market %2 name two markets")
                                     .arg(stock, markets.first()));
            }
            options.shanghai = shanghai;
        }
    }
    return result;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QList<QByteArray>& raw,
                             const QLocale& locale) {
    // A line that runs prints nothing and is read once, with no translation loaded; one that
    // prints is read again in the user's language.
    CommandLine result = Parse(arguments, raw, false);
    if (result.run || !Speaking::Needed(locale))
        return result;
    const Speaking speaking(locale);
    return Parse(arguments, raw, speaking.chinese());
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
