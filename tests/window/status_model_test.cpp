// The status logic on a test clock: which state, colour and text each refresh outcome gives,
// how the figures age, when a quote time that stands still means the market is not moving,
// and which outcomes make a log line.

#include <QDateTime>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "panels/StatusModel.h"

using namespace std::chrono_literals;
using duvanto::RefreshCause;
using duvanto::RefreshOutcome;
using duvanto::StatusKind;
using duvanto::StatusLogLine;
using duvanto::StatusModel;
using duvanto::StatusTone;

Q_DECLARE_METATYPE(RefreshCause)
Q_DECLARE_METATYPE(StatusKind)
Q_DECLARE_METATYPE(StatusTone)

namespace {

const StatusModel::Clock::time_point t0{std::chrono::hours(1000)};

// The day the quotes below are of.
std::string Today() {
    return "2026-12-22";
}

// A model whose today is the quotes' day, whatever the machine's date.
StatusModel Model(std::chrono::milliseconds stillAfter = std::chrono::minutes(1)) {
    StatusModel m(stillAfter);
    m.setToday(&Today);
    return m;
}

RefreshOutcome Quote(const std::string& time, const std::string& symbol = "sz002066") {
    RefreshOutcome o;
    o.symbol = symbol;
    o.address = "http://127.0.0.1:9/list=" + symbol;
    o.httpStatus = 200;
    o.quoteDate = "2026-12-22";
    o.quoteTime = time;
    return o;
}

RefreshOutcome Failure(RefreshCause cause, int status = 0, int error = 0,
                       const std::string& context = {}) {
    RefreshOutcome o = Quote("");
    o.cause = cause;
    o.httpStatus = status;
    o.errorNumber = error;
    o.errorContext = context;
    o.quoteDate.clear();
    o.detail = "the detail in full";
    return o;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class StatusModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stoppedUntilStartAndAfterStop() {
        StatusModel m = Model();
        QCOMPARE(m.view(t0).kind, StatusKind::Stopped);
        QCOMPARE(m.view(t0).tone, StatusTone::Idle);
        QCOMPARE(Q(m.view(t0).text), QStringLiteral("已停止"));
        m.started(t0);
        QCOMPARE(m.view(t0).kind, StatusKind::Waiting);
        QCOMPARE(m.view(t0).tone, StatusTone::Idle);
        (void)m.record(Quote("14:03:12"), t0 + 1s, "14:03:13");
        QCOMPARE(m.view(t0 + 1s).kind, StatusKind::Live);
        m.stopped();
        QCOMPARE(m.view(t0 + 2s).kind, StatusKind::Stopped);
        QCOMPARE(m.view(t0 + 2s).tone, StatusTone::Idle);
        // The details of the last refresh stay in the tooltip.
        QVERIFY(Q(m.view(t0 + 2s).toolTip).contains(QStringLiteral("14:03:13")));
    }

    // Each cause of a failed refresh: red, the age of the figures on the first line and the
    // cause, told apart, on the second.
    void everyCauseIsToldApart_data() {
        QTest::addColumn<RefreshCause>("cause");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("network");

        QTest::newRow("network library unavailable")
            << RefreshCause::Library << 0 << 0 << QString() << QStringLiteral("网络库不可用")
            << true;
        QTest::newRow("proxy setting unusable") << RefreshCause::Proxy << 0 << 0 << QString()
                                                << QStringLiteral("代理设置无效") << true;
        QTest::newRow("unusable address") << RefreshCause::BadAddress << 0 << 0 << QString()
                                          << QStringLiteral("行情地址无效") << true;
        QTest::newRow("cannot resolve") << RefreshCause::Resolve << 0 << 0 << QString()
                                        << QStringLiteral("无法解析服务器地址") << true;
        QTest::newRow("cannot connect") << RefreshCause::Connect << 0 << 0 << QString()
                                        << QStringLiteral("无法连接服务器") << true;
        QTest::newRow("time-out") << RefreshCause::Timeout << 0 << 0 << QString()
                                  << QStringLiteral("请求超时") << true;
        QTest::newRow("HTTP 403") << RefreshCause::HttpRefusal << 403 << 13
                                  << QStringLiteral("ParseQuote \"Kinsoku\"")
                                  << QStringLiteral("服务器拒绝（HTTP 403）") << true;
        QTest::newRow("HTTP 502") << RefreshCause::HttpRefusal << 502 << 0 << QString()
                                  << QStringLiteral("服务器拒绝（HTTP 502）") << true;
        QTest::newRow("not a quote") << RefreshCause::NotAQuote << 200 << 13
                                     << QStringLiteral("ParseQuote \"<html>\"")
                                     << QStringLiteral("应答不是行情数据") << false;
        QTest::newRow("empty record") << RefreshCause::EmptyRecord << 200 << 0 << QString()
                                      << QStringLiteral("空记录：无此代码或暂无数据") << false;
        QTest::newRow("conversion") << RefreshCause::Conversion << 200 << 13
                                    << QStringLiteral("ToSingle \"10.1x0\"")
                                    << QStringLiteral("数据转换错误 13：ToSingle \"10.1x0\"")
                                    << false;
        QTest::newRow("long conversion context cut in the cell")
            << RefreshCause::Conversion << 200 << 13
            << QStringLiteral("ToDouble \"123456789012345678901234567890\"")
            << QStringLiteral("数据转换错误 13：ToDouble \"1234567890…") << false;
        QTest::newRow("another runtime error") << RefreshCause::Fault << 200 << 9
                                               << QStringLiteral("FIFOStack.Item \"0\"")
                                               << QStringLiteral("刷新出错 9") << false;
    }
    void everyCauseIsToldApart() {
        QFETCH(RefreshCause, cause);
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QString, context);
        QFETCH(QString, shown);
        QFETCH(bool, network);

        StatusModel m = Model();
        m.started(t0);
        (void)m.record(Quote("14:03:12"), t0, "14:03:12");
        const RefreshOutcome failure = Failure(cause, status, error, context.toStdString());
        const std::optional<StatusLogLine> line = m.record(failure, t0 + 125s, "14:05:17");
        const auto v = m.view(t0 + 125s);
        QCOMPARE(v.kind, StatusKind::Failing);
        QCOMPARE(v.tone, StatusTone::Failing);
        QCOMPARE(Q(v.text), QStringLiteral("刷新失败 · 数据已旧 2分05秒\n") + shown);
        // The tooltip: the address, the last completed refresh, the error in full.
        const QString tip = Q(v.toolTip);
        QVERIFY2(tip.contains(QStringLiteral("请求地址：http://127.0.0.1:9/list=sz002066")),
                 qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("最近完成的刷新：14:03:12")));
        QVERIFY(tip.contains(QStringLiteral("最近错误：14:05:17 ")));
        QVERIFY(tip.contains(QStringLiteral("the detail in full")));
        if (!context.isEmpty())
            QVERIFY(tip.contains(context));  // uncut

        QVERIFY(line.has_value());
        QCOMPARE(line->level, StatusLogLine::Level::Warning);
        QCOMPARE(line->network, network);
        QVERIFY(Q(line->message).contains(QStringLiteral("sz002066")));
        QVERIFY(Q(line->message).contains(QStringLiteral("http://127.0.0.1:9/list=sz002066")));
        if (status >= 400)
            QVERIFY(Q(line->message).contains(QStringLiteral("HTTP %1").arg(status)));
    }

    // Failing from the first refresh: no figures to age.
    void failingWithoutFigures() {
        StatusModel m = Model();
        m.started(t0);
        (void)m.record(Failure(RefreshCause::Connect), t0 + 1s, "09:30:01");
        QCOMPARE(Q(m.view(t0 + 1s).text), QStringLiteral("刷新失败 · 尚无数据\n无法连接服务器"));
        QVERIFY(Q(m.view(t0 + 1s).toolTip).contains(QStringLiteral("最近完成的刷新：尚无")));
    }

    // The figures age on the clock alone, between refreshes too.
    void figuresAgeBetweenRefreshes() {
        StatusModel m = Model();
        m.started(t0);
        (void)m.record(Quote("14:03:12"), t0, "");
        (void)m.record(Failure(RefreshCause::Timeout), t0 + 5s, "");
        QVERIFY(Q(m.view(t0 + 5s).text).startsWith(QStringLiteral("刷新失败 · 数据已旧 5秒")));
        QVERIFY(Q(m.view(t0 + 3725s).text).startsWith(QStringLiteral("刷新失败 · 数据已旧 1小时02分")));
    }

    // Live while the quote's own date and time move; not moving once they have stood still
    // for the still time; live again when they move, or when another stock's quote comes.
    void quoteTimeStandingStill() {
        StatusModel m = Model(60s);
        m.started(t0);
        (void)m.record(Quote("11:29:57"), t0, "");
        QCOMPARE(m.view(t0).kind, StatusKind::Live);
        QCOMPARE(m.view(t0).tone, StatusTone::Live);
        QCOMPARE(Q(m.view(t0).text), QStringLiteral("实时 · 行情时间 11:29:57"));
        (void)m.record(Quote("11:30:00"), t0 + 3s, "");
        for (auto t = 6s; t < 63s; t += 3s) {
            (void)m.record(Quote("11:30:00"), t0 + t, "");
            QCOMPARE(m.view(t0 + t).kind, StatusKind::Live);
        }
        (void)m.record(Quote("11:30:00"), t0 + 63s, "");
        const auto still = m.view(t0 + 63s);
        QCOMPARE(still.kind, StatusKind::NotMoving);
        QCOMPARE(still.tone, StatusTone::Stale);
        QCOMPARE(Q(still.text),
                 QStringLiteral("行情未变动 · 行情时间 11:30:00\n已 1分00秒 未更新（午休、收盘或停牌）"));
        // The clock alone turns a quiet market amber, with no refresh in between.
        StatusModel quiet = Model(60s);
        quiet.started(t0);
        (void)quiet.record(Quote("15:00:03"), t0, "");
        QCOMPARE(quiet.view(t0 + 59s).kind, StatusKind::Live);
        QCOMPARE(quiet.view(t0 + 60s).kind, StatusKind::NotMoving);

        // A date that moves is a move (here at midnight, with today).
        RefreshOutcome nextDay = Quote("11:30:00");
        nextDay.quoteDate = "2026-12-23";
        m.setToday([] { return std::string("2026-12-23"); });
        (void)m.record(nextDay, t0 + 66s, "");
        QCOMPARE(m.view(t0 + 66s).kind, StatusKind::Live);
        m.setToday(&Today);
        // Another stock with the same time has figures of its own.
        (void)m.record(Quote("11:30:00", "sh600519"), t0 + 200s, "");
        QCOMPARE(m.view(t0 + 200s).kind, StatusKind::Live);
        // A failure in between does not make the old time new.
        (void)m.record(Failure(RefreshCause::Timeout), t0 + 261s, "");
        (void)m.record(Quote("11:30:00", "sh600519"), t0 + 262s, "");
        QCOMPARE(m.view(t0 + 262s).kind, StatusKind::NotMoving);
    }

    // A quote of another day whose time keeps moving (a mirror replaying an old session, a
    // service stuck on a day) is not live: amber, with its date. Standing still it is a quiet
    // market like any other.
    void quoteOfAnotherDay() {
        StatusModel m = Model(60s);
        m.started(t0);
        RefreshOutcome old = Quote("14:03:12");
        old.quoteDate = "2019-01-01";
        (void)m.record(old, t0, "");
        auto v = m.view(t0);
        QCOMPARE(v.kind, StatusKind::OtherDay);
        QCOMPARE(v.tone, StatusTone::Stale);
        QCOMPARE(Q(v.text), QStringLiteral("行情日期 2019-01-01 · 行情时间 14:03:12\n"
                                           "不是今天（2026-12-22）的行情"));
        old.quoteTime = "14:03:15";
        (void)m.record(old, t0 + 3s, "");
        QCOMPARE(m.view(t0 + 3s).kind, StatusKind::OtherDay);
        QCOMPARE(m.view(t0 + 63s).kind, StatusKind::NotMoving);
        // A date field that is no date is not shown as one.
        old.quoteDate = "2019-1-1\x1b[2J";
        (void)m.record(old, t0 + 66s, "");
        QVERIFY2(Q(m.view(t0 + 66s).text).startsWith(QStringLiteral("行情日期不明 · 行情时间 14:03:15\n")),
                 qPrintable(Q(m.view(t0 + 66s).text)));
        // The same quote on its own day is live.
        old.quoteDate = "2026-12-22";
        (void)m.record(old, t0 + 69s, "");
        QCOMPARE(m.view(t0 + 69s).kind, StatusKind::Live);
    }

    // Today is China's date, whatever the machine's time zone.
    void todayIsChinasDate() {
        const QString before =
            QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date().toString(Qt::ISODate);
        const QString today = Q(StatusModel::ChinaToday());
        const QString after =
            QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date().toString(Qt::ISODate);
        QVERIFY2(today == before || today == after, qPrintable(today + QLatin1Char(' ') + before));
    }

    // The tooltip has the failure in the user's words, the log in the library's.
    void tooltipInChineseLogInTheLibrarysWords() {
        StatusModel m = Model();
        m.started(t0);
        RefreshOutcome o = Failure(RefreshCause::Connect);
        o.detail = "无法连接 127.0.0.1 的端口 9（libcurl：Connection refused）";
        o.logDetail = "Connection refused";
        const std::optional<StatusLogLine> line = m.record(o, t0, "09:30:01");
        QVERIFY(Q(m.view(t0).toolTip).contains(Q(o.detail)));
        QVERIFY(line.has_value());
        QVERIFY2(Q(line->message).contains(QStringLiteral("cannot connect (Connection refused)")),
                 qPrintable(Q(line->message)));
        QVERIFY(!Q(line->message).contains(QStringLiteral("无法连接")));
    }

    // One warning when polling starts to fail, none for the same failure again, a new one
    // for another failure (at most once a minute), one info line on recovery.
    void logRate() {
        StatusModel m = Model();
        m.started(t0);
        std::vector<StatusLogLine> lines;
        auto feed = [&](const RefreshOutcome& o, std::chrono::milliseconds at) {
            if (auto line = m.record(o, t0 + at, ""))
                lines.push_back(*line);
        };
        feed(Quote("10:00:00"), 0ms);
        QVERIFY(lines.empty());
        const auto step = 1500ms;
        auto at = step;
        for (int i = 0; i < 100; ++i, at += step)
            feed(Failure(RefreshCause::Connect), at);
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].level, StatusLogLine::Level::Warning);
        QVERIFY(lines[0].network);
        QVERIFY(Q(lines[0].message).startsWith(QStringLiteral("polling sz002066 fails: cannot connect")));

        // Another failure, over a minute after the last warning: one line.
        for (int i = 0; i < 10; ++i, at += step)
            feed(Failure(RefreshCause::EmptyRecord, 200), at);
        QCOMPARE(lines.size(), std::size_t(2));
        QVERIFY(!lines[1].network);
        QVERIFY(Q(lines[1].message).contains(QStringLiteral("empty record")));
        // Two failures taking turns within the minute: nothing more.
        for (int i = 0; i < 20; ++i, at += step)
            feed(Failure(i % 2 ? RefreshCause::Connect : RefreshCause::Timeout), at);
        QCOMPARE(lines.size(), std::size_t(2));

        // Down from the first failure at 1.5 s to the recovery at 196.5 s.
        QCOMPARE(at, 196500ms);
        feed(Quote("10:03:16"), at);
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(lines[2].level, StatusLogLine::Level::Info);
        QVERIFY(lines[2].network);  // where the outage was first logged
        QCOMPARE(Q(lines[2].message),
                 QStringLiteral("polling sz002066 recovered after 195.0 s down, 130 polls failed"));
        // Healthy polling logs nothing; the next outage warns again at once.
        feed(Quote("10:03:19"), at + step);
        QCOMPARE(lines.size(), std::size_t(3));
        feed(Failure(RefreshCause::Connect), at + 2 * step);
        QCOMPARE(lines.size(), std::size_t(4));
        QCOMPARE(lines[3].level, StatusLogLine::Level::Warning);
    }

    // Another source of figures can speak over the polling state, and a notice adds a line.
    void overrideAndNotice() {
        StatusModel m = Model();
        m.started(t0);
        (void)m.record(Failure(RefreshCause::Connect), t0, "");
        m.setOverride(duvanto::StatusOverride{"回放 1234/9600", StatusTone::Live, "回放文件：a.rec"});
        auto v = m.view(t0);
        QCOMPARE(v.kind, StatusKind::Override);
        QCOMPARE(v.tone, StatusTone::Live);
        QCOMPARE(Q(v.text), QStringLiteral("回放 1234/9600"));
        QVERIFY(Q(v.toolTip).startsWith(QStringLiteral("回放文件：a.rec\n")));
        m.setNotice("记录失败：磁盘已满");
        QCOMPARE(Q(m.view(t0).text), QStringLiteral("回放 1234/9600 · 记录失败：磁盘已满"));
        QVERIFY(Q(m.view(t0).toolTip).startsWith(QStringLiteral("记录失败：磁盘已满\n回放文件")));
        m.setOverride(std::nullopt);
        QCOMPARE(Q(m.view(t0).text),
                 QStringLiteral("刷新失败 · 尚无数据 · 记录失败：磁盘已满\n无法连接服务器"));
        m.setNotice("");
        QCOMPARE(m.view(t0).kind, StatusKind::Failing);
        QVERIFY(!Q(m.view(t0).text).contains(QStringLiteral("记录失败")));
    }

    void ageText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0秒");
        QTest::newRow("59") << 59 << QStringLiteral("59秒");
        QTest::newRow("60") << 60 << QStringLiteral("1分00秒");
        QTest::newRow("3599") << 3599 << QStringLiteral("59分59秒");
        QTest::newRow("3600") << 3600 << QStringLiteral("1小时00分");
        QTest::newRow("a day") << 90061 << QStringLiteral("25小时01分");
    }
    void ageText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(Q(StatusModel::AgeText(std::chrono::seconds(seconds))), text);
    }
};

QTEST_GUILESS_MAIN(StatusModelTest)
#include "status_model_test.moc"
