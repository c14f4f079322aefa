// Whatever the code box holds, the request stays one well-formed request line: the symbol is
// percent-encoded byte by byte, so no CR, LF, space, "/", "?" or "#" reaches the wire, and
// decoding the target gives back the market prefix and the trimmed code exactly.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cctype>
#include <chrono>
#include <set>
#include <string>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

using duvanto::testing::NoBrowser;

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower-case or not hex: not the form we send
}

// Decodes a target; false when it holds anything but unreserved characters and upper-case %XX
// escapes.
bool DecodeTarget(const std::string& encoded, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const auto c = static_cast<unsigned char>(encoded[i]);
        if (Unreserved(c)) {
            decoded += static_cast<char>(c);
            continue;
        }
        if (c != '%' || i + 2 >= encoded.size())
            return false;
        const int hi = HexDigit(encoded[i + 1]);
        const int lo = HexDigit(encoded[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::set<std::string> HeaderNames(const duvanto::testing::RecordedRequest& r) {
    std::set<std::string> names;
    for (const auto& header : r.headers) {
        std::string lower;
        for (const char c : header.first)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(lower);
    }
    return names;
}

std::string Trimmed(std::string s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

class BadInputTest final : public QObject {
    Q_OBJECT

private:
    NoBrowser opener;

private Q_SLOTS:
    void requestStaysWellFormed_data() {
        QTest::addColumn<QString>("code");

        QString digits;
        for (int i = 0; i < 10000; ++i) digits += QChar(u'0' + i % 10);
        QTest::newRow("10,000 digits") << digits;

        QString mixed;
        const QString piece = QStringLiteral("a/?#% =&+;\\\"'<>");
        while (mixed.size() < 10000) mixed += piece;
        mixed.truncate(10000);
        QTest::newRow("10,000 characters with every delimiter") << mixed;

        QString control;
        for (char16_t c = 0; c < 0x20; ++c) control += QChar(c);
        control += QChar(u'\x7F');
        QTest::newRow("control characters, NUL to US and DEL") << control;
        QTest::newRow("a header smuggled behind CR LF")
            << QStringLiteral("002066 HTTP/1.1\r\nX-Injected: yes\r\n\r\nGET / HTTP/1.1\r\n");
        QTest::newRow("Chinese text with spaces around") << QString::fromUtf8("  平安银行 ");
        QTest::newRow("an unpaired surrogate and a non-character")
            << (QStringLiteral("00") + QChar(0xD800) + QChar(0xFFFF) + QStringLiteral("66"));
        QTest::newRow("spaces only") << QStringLiteral("     ");
    }

    void requestStaysWellFormed() {
        QFETCH(QString, code);

        ScriptedServer server;
        server.setDefault(ScriptedResponse::record(
            duvanto::testing::SampleStatementGbk(duvanto::testing::SampleQuote{})));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);

        duvanto::testing::child<QLineEdit>(window, "Text3_0")->setText(code);
        const std::string typed = window.stockCode();
        fed.controller().start();
        QTRY_COMPARE(ended.count(), 1);
        // The server answers sz002066's record whatever was asked: never shown for another code.
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY(!fed.controller().busy());

        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const auto& r = requests.front();
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(r.version, std::string("HTTP/1.1"));
        const std::string prefix = "/list=";
        QCOMPARE(r.target.substr(0, prefix.size()), prefix);
        std::string decoded;
        QVERIFY2(DecodeTarget(r.target.substr(prefix.size()), decoded), r.target.c_str());
        QCOMPARE(decoded, "sz" + Trimmed(typed));
        QCOMPARE(fed.controller().stockSymbol(), "sz" + Trimmed(typed));

        QVERIFY(r.body.empty());

        // The window goes on: a second refresh with a plain code. Its request has the same
        // headers as the first, so nothing typed became a header.
        duvanto::testing::child<QLineEdit>(window, "Text3_0")->setText(QStringLiteral("002066"));
        fed.controller().tick();
        QTRY_COMPARE(ended.count(), 2);
        QCOMPARE(ended.at(1).at(0).toBool(), true);
        const auto plain = server.requests().back();
        QCOMPARE(plain.target, std::string("/list=sz002066"));
        QCOMPARE(HeaderNames(r), HeaderNames(plain));
        QVERIFY(!HeaderNames(r).count("x-injected"));
    }
};

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
