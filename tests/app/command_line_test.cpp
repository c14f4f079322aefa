// The command line: a table of forms through the parser, the built program run with good and
// malformed ones (exit codes, messages, no window), and a start on a given stock that reaches
// the scripted server as that stock's request.

#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <chrono>

#include "core/AlertFile.h"
#include "core/Alerts.h"
#include "core/RecordFile.h"
#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "app/CommandLine.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::ParseCommandLine;

class CommandLineTest final : public QObject {
    Q_OBJECT

private:
    // The program run with `args`; the display is taken away, so only a run that never
    // builds the application object can exit cleanly.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run RunHeadless(const QStringList& args, const QString& locale = QStringLiteral("C")) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The user's language as the environment names it, and nothing that overrides it.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DUVANTO_BINARY), args);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

private Q_SLOTS:
    // The parser's own table is read in English, whatever the machine's language.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void forms_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");    // "" none
        QTest::addColumn<QString>("market");  // "" none
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("message");  // in the output or the error

        using L = std::initializer_list<const char*>;
        auto row = [](const char* name, L words, bool run, int exitCode, const char* code,
                      const char* market, bool start, const char* message) {
            QStringList args;
            for (const char* word : words)
                args << QString::fromUtf8(word);
            QTest::newRow(name) << args << run << exitCode << QString::fromUtf8(code)
                                << QString::fromUtf8(market) << start << QString::fromUtf8(message);
        };
        row("nothing", L{}, true, 0, "", "", false, "");
        row("a code", L{"600519"}, true, 0, "600519", "", false, "");
        row("Shanghai symbol", L{"sh600519"}, true, 0, "600519", "SH", false, "");
        row("Shenzhen symbol, capitals", L{"SZ002066"}, true, 0, "002066", "SZ", false, "");
        row("code and market", L{"600519", "--market", "SH"}, true, 0, "600519", "SH", false, "");
        row("market in lower case, with =", L{"--market=sz"}, true, 0, "", "SZ", false, "");
        row("short options", L{"-m", "SH", "-s", "600519"}, true, 0, "600519", "SH", true, "");
        row("symbol and the same market", L{"sz002066", "--market", "SZ", "--start"}, true, 0,
            "002066", "SZ", true, "");
        row("start only", L{"--start"}, true, 0, "", "", true, "");
        row("Qt's own options pass", L{"-platform", "offscreen", "-style", "fusion", "600519"},
            true, 0, "600519", "", false, "");
        row("help", L{"--help"}, false, 0, "", "", false, "[--market SH|SZ] [--start]");
        row("help, short", L{"-h", "nonsense"}, false, 0, "", "", false, "Usage: duvanto");
        row("version", L{"--version"}, false, 0, "", "", false, "duvanto " DUVANTO_TEST_VERSION);
        row("five digits", L{"60051"}, false, 2, "", "", false, "'60051' is not a stock");
        row("seven digits", L{"6005190"}, false, 2, "", "", false, "is not a stock");
        row("letters", L{"maotai"}, false, 2, "", "", false, "is not a stock");
        row("unknown market prefix", L{"hk600519"}, false, 2, "", "", false, "is not a stock");
        row("prefix without a code", L{"sh"}, false, 2, "", "", false, "is not a stock");
        row("full-width digits", L{"６００５１９"}, false, 2, "", "", false, "is not a stock");
        row("two stocks", L{"600519", "002066"}, false, 2, "", "", false, "one stock at a time");
        row("unknown market", L{"--market", "HK"}, false, 2, "", "", false,
            "unknown market 'HK'");
        row("market without a value", L{"--market"}, false, 2, "", "", false,
            "Missing value after '--market'");
        row("two markets", L{"-m", "SH", "-m", "SZ"}, false, 2, "", "", false,
            "--market given more than once");
        row("symbol against market", L{"sh600519", "--market", "SZ"}, false, 2, "", "", false,
            "name two markets");
        row("unknown option", L{"--fast"}, false, 2, "", "", false, "Unknown option 'fast'");
        row("value on a switch", L{"--start=yes"}, false, 2, "", "", false,
            "Unexpected value after '--start'");
        row("alerts", L{"sh600519", "--alert", "price>=10.05", "--alert=change<=-2%"}, true, 0,
            "600519", "SH", false, "");
        row("a malformed alert", L{"--alert", "price>=10.05", "--alert", "price>>3"}, false, 2,
            "", "", false, "--alert 'price>>3'");
        row("an alert's price beyond three decimals", L{"--alert", "price<=9.9001"}, false, 2,
            "", "", false, "--alert 'price<=9.9001'");
        row("an alert without its value", L{"--alert"}, false, 2, "", "", false,
            "Missing value after '--alert'");
    }

    void forms() {
        QFETCH(QStringList, args);
        QFETCH(bool, run);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        QFETCH(QString, market);
        QFETCH(bool, start);
        QFETCH(QString, message);

        const duvanto::CommandLine parsed =
            ParseCommandLine(QStringList{QStringLiteral("/usr/bin/duvanto")} + args);
        QCOMPARE(parsed.run, run);
        if (run) {
            QCOMPARE(parsed.options.code.value_or(QString()), code);
            const QString shownMarket =
                parsed.options.shanghai ? (*parsed.options.shanghai ? QStringLiteral("SH")
                                                                    : QStringLiteral("SZ"))
                                        : QString();
            QCOMPARE(shownMarket, market);
            QCOMPARE(parsed.options.start, start);
            QVERIFY(parsed.out.isEmpty() && parsed.err.isEmpty());
            // Each --alert read as the alert file reads its conditions, in order.
            QStringList alerts;
            for (const duvanto::alerts::Condition& c : parsed.options.alerts)
                alerts << QString::fromStdString(duvanto::alerts::ConditionText(c));
            QStringList given;
            for (int i = 0; i < args.size(); ++i) {
                if (args[i] == QStringLiteral("--alert"))
                    given << args[i + 1];
                else if (args[i].startsWith(QStringLiteral("--alert=")))
                    given << args[i].mid(8);
            }
            QCOMPARE(alerts, given);
            return;
        }
        QCOMPARE(parsed.exitCode, exitCode);
        const QString& text = exitCode == 0 ? parsed.out : parsed.err;
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY((exitCode == 0 ? parsed.err : parsed.out).isEmpty());
        if (exitCode == 2)
            QVERIFY(parsed.err.contains(QStringLiteral("Try 'duvanto --help'.")));
    }

    // The built program: what does not start a window exits at once with its status, even
    // with no display to open one on.
    void programExits_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString c = QStringLiteral("C");
        const QString zh = QStringLiteral("zh_CN.UTF-8");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << c << 0
                                << QStringLiteral("Usage: duvanto [CODE") << QString();
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << c << 0
            << QStringLiteral("duvanto " DUVANTO_TEST_VERSION "\n") << QString();
        QTest::newRow("bad code") << QStringList{QStringLiteral("60051")} << c << 2 << QString()
                                  << QStringLiteral("duvanto: '60051' is not a stock");
        QTest::newRow("bad market") << QStringList{QStringLiteral("-m"), QStringLiteral("BJ")}
                                    << c << 2 << QString()
                                    << QStringLiteral("duvanto: unknown market 'BJ'");
        QTest::newRow("--record ''") << QStringList{QStringLiteral("--record"), QString()} << c << 2
                                     << QString()
                                     << QStringLiteral("duvanto: --record needs a file name");
        QTest::newRow("--alert twice")
            << QStringList{QStringLiteral("--alert"), QStringLiteral("price>=10"),
                           QStringLiteral("--alert"), QStringLiteral("price>=10.00")}
            << c << 2 << QString() << QStringLiteral("duvanto: --alert 'price>=10.00': 重复给出");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << c << 2
                                        << QString()
                                        << QStringLiteral("duvanto: Unknown option 'fast'.");
        // Under a Chinese locale the program's own words and Qt's parser speak Chinese.
        QTest::newRow("--help, zh_CN") << QStringList{QStringLiteral("--help")} << zh << 0
                                       << QStringLiteral("用法：duvanto [代码 | sh600519")
                                       << QString();
        QTest::newRow("--version, zh_CN")
            << QStringList{QStringLiteral("--version")} << zh << 0
            << QStringLiteral("duvanto " DUVANTO_TEST_VERSION "\n") << QString();
        QTest::newRow("bad code, zh_CN")
            << QStringList{QStringLiteral("60000")} << zh << 2 << QString()
            << QStringLiteral("duvanto：“60000”不是股票代码，请给六位数字");
        QTest::newRow("--record '', zh_CN")
            << QStringList{QStringLiteral("--record"), QString()} << zh << 2 << QString()
            << QStringLiteral("duvanto：--record 后面要给文件名");
        QTest::newRow("unknown option, zh_CN") << QStringList{QStringLiteral("--fast")} << zh << 2
                                               << QString()
                                               << QStringLiteral("duvanto：未知选项“fast”。\n"
                                                                 "请运行 'duvanto --help' 查看用法。");
    }
    void programExits() {
        QFETCH(QStringList, args);
        QFETCH(QString, locale);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = RunHeadless(args, locale);
        QCOMPARE(run.exitCode, exitCode);
        if (out.isEmpty())
            QVERIFY(run.out.isEmpty());
        else
            QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        if (err.isEmpty())
            QVERIFY(run.err.isEmpty());
        else
            QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
    }

    // An --alert beside the alerts kept for the stock: past the cap of 32, or one kept already,
    // it could never be added; the program says so and exits with 2 (it used to drop it).
    void anAlertThatCannotJoinTheKeptOnesExits2() {
        QTemporaryDir home;
        {
            std::vector<duvanto::alerts::Condition> kept;
            for (int k = 0; k < 32; ++k)
                kept.push_back(*duvanto::alerts::ParseCondition(
                                    "price>=" + std::to_string(10 + k)).value);
            QSettings settings(home.filePath(QStringLiteral("config/duvanto/duvanto.conf")),
                               QSettings::NativeFormat);
            settings.setValue(QStringLiteral("alerts/sz002066"),
                              QString::fromStdString(duvanto::alerts::ExportJson({"sz002066", kept})));
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const struct {
            const char* condition;
            const char* message;
        } cases[] = {
            {"price>=9.5", "sz002066 已有 32 条提醒"},
            {"price>=12", "sz002066 已保存这条提醒"},
        };
        for (const auto& c : cases) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(DUVANTO_BINARY),
                          {QStringLiteral("sz002066"), QStringLiteral("--alert"),
                           QString::fromLatin1(c.condition)});
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitCode(), 2);
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            QVERIFY2(err.contains(QString::fromUtf8(c.message)), qPrintable(err));
        }
    }

    // `duvanto sh600519 --start` asks for sh600519 at once; without --start nothing is asked.
    void programStartsOnTheGivenStock_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("target");  // "" no request
        QTest::newRow("sh600519 --start")
            << QStringList{QStringLiteral("sh600519"), QStringLiteral("--start")}
            << QStringLiteral("/list=sh600519");
        QTest::newRow("--start 000001 -m SZ")
            << QStringList{QStringLiteral("--start"), QStringLiteral("000001"), QStringLiteral("-m"),
                           QStringLiteral("SZ")}
            << QStringLiteral("/list=sz000001");
        QTest::newRow("--start alone: the designed stock")
            << QStringList{QStringLiteral("--start")} << QStringLiteral("/list=sz002066");
        QTest::newRow("no arguments: waits") << QStringList{} << QString();
        QTest::newRow("a stock without --start: waits")
            << QStringList{QStringLiteral("sh600519")} << QString();
    }
    void programStartsOnTheGivenStock() {
        QFETCH(QStringList, args);
        QFETCH(QString, target);
        duvanto::testing::ScriptedServer server;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DUVANTO_QUOTE_SERVICE"), QString::fromStdString(server.base()));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DUVANTO_BINARY), args);
        QVERIFY(process.waitForStarted(5000));
        if (target.isEmpty()) {
            QVERIFY(!server.waitForRequests(1, 1500ms));
            QCOMPARE(process.state(), QProcess::Running);  // the window is up, waiting
        } else {
            QVERIFY(server.waitForRequests(1, 10s));
            QCOMPARE(QString::fromStdString(server.requests().front().target), target);
        }
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // A kill or Ctrl+C right after a poll: the program ends as its close button ends it, the
    // recording written out to its last answer. (Before, the default action of the signal ended
    // it with the last second's answers still in the buffer.)
    void aStopSignalEndsTheProgramWithTheRecordingWhole_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aStopSignalEndsTheProgramWithTheRecordingWhole() {
        QFETCH(int, signal);
        duvanto::testing::ScriptedServer server;
        server.setDefault(duvanto::testing::ScriptedResponse::record(
            duvanto::testing::SampleStatementGbk({})));
        QTemporaryDir home;
        const QString record = home.filePath(QStringLiteral("day.duvrec"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DUVANTO_QUOTE_SERVICE"), QString::fromStdString(server.base()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DUVANTO_BINARY),
                      {QStringLiteral("--start"), QStringLiteral("--record"), record});
        QVERIFY(process.waitForStarted(5000));
        QVERIFY(server.waitForRequests(4, 20s));
        QTest::qWait(200);
        const std::size_t asked = server.requestCount();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Every answer the server gave before the signal is in the file (one more may have been
        // asked for in between).
        duvanto::RecordReader reader;
        QVERIFY2(reader.open(record.toStdString()), reader.error().c_str());
        duvanto::RecordedAnswer answer;
        long long answers = 0;
        while (reader.next(answer)) ++answers;
        QCOMPARE(QString::fromStdString(reader.endNote()), QString());
        QVERIFY2(answers >= static_cast<long long>(asked) && answers <= static_cast<long long>(asked) + 1,
                 qPrintable(QStringLiteral("%1 answers recorded of %2 asked").arg(answers).arg(asked)));
    }

    // Set at Load as typed and clicked: the box holds the code, the button is selected, and
    // the other market's button is not.
    void appliedToTheWindow() {
        duvanto::testing::NoBrowser opener;
        duvanto::WindowFeed fed({}, &opener);
        duvanto::gkMain& window = fed.window();
        const duvanto::CommandLine parsed =
            ParseCommandLine({QStringLiteral("duvanto"), QStringLiteral("sh600519")});
        duvanto::ApplyStartOptions(window, parsed.options);
        QCOMPARE(duvanto::testing::child<QLineEdit>(window, "Text3_0")->text(),
                 QStringLiteral("600519"));
        QVERIFY(duvanto::testing::child<QRadioButton>(window, "Option1_0")->isChecked());
        QVERIFY(!duvanto::testing::child<QRadioButton>(window, "Option1_1")->isChecked());
        QCOMPARE(window.stockCode(), std::string("600519"));
        QVERIFY(window.shanghaiSelected());

        duvanto::ApplyStartOptions(window, {});  // nothing given: nothing changes
        QCOMPARE(window.stockCode(), std::string("600519"));
        QVERIFY(window.shanghaiSelected());
        QVERIFY(duvanto::testing::child<QPushButton>(window, "Command1")->isEnabled());
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
