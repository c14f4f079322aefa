// The decoding of an answer's body: the service sends GBK, which the exchange reads as
// GB18030 through the C library's converter; each byte string here must read exactly as Qt's
// own GB18030 decoder reads it, invalid and cut sequences included, and a charset the content
// type names goes through Qt's decoder for it.

#include <QStringDecoder>
#include <QTest>

#include <string>

#include "ui/net/QuoteBody.h"

namespace {

std::string QtGb18030(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes).operator QString().toStdString();
}

}  // namespace

class QuoteBodyTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gbkReadsAsQtReadsIt_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        const QByteArray name("\xC8\xF0\xCC\xA9\xBF\xC6\xBC\xBC");  // 瑞泰科技 in GBK
        QTest::newRow("a record") << QByteArray("var hq_str_sz002066=\"" + name +
                                                ",10.20,2026-12-22\";\n")
                                  << QStringLiteral("application/javascript; charset=GBK");
        QTest::newRow("no charset named") << name << QString();
        QTest::newRow("gb2312 and quotes")
            << name << QStringLiteral("text/html; charset=\"gb2312\"");
        QTest::newRow("gb18030 named") << name << QStringLiteral("text/plain;charset=GB18030");
        QTest::newRow("an unknown charset")
            << name << QStringLiteral("text/plain; charset=nonesuch");
        QTest::newRow("four bytes: U+0080") << QByteArray("\x81\x30\x81\x30") << QString();
        QTest::newRow("four bytes: U+10000") << QByteArray("\x90\x30\x81\x30") << QString();
        QTest::newRow("a lead byte before ASCII") << QByteArray(
                                                         "A\x81"
                                                         "B\xC8\xF0")
                                                  << QString();
        QTest::newRow("bytes that start nothing") << QByteArray(
                                                         "\x80\xFF"
                                                         "A")
                                                  << QString();
        QTest::newRow("cut at the end") << QByteArray("A\xC8") << QString();
        QTest::newRow("four bytes cut at the end") << QByteArray("A\x81\x30\x81") << QString();
        QTest::newRow("a bad second pair") << QByteArray("\x81\x30\xFF\x30Z") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("longer than one chunk")
            << QByteArray(5000, 'a').append(name).append(QByteArray(5000, 'b')) << QString();
    }
    void gbkReadsAsQtReadsIt() {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QCOMPARE(duvanto::DecodeQuoteBody(body, contentType.toLatin1()), QtGb18030(body));
    }

    void aNamedCharsetIsHonoured() {
        const QByteArray utf8 = QString::fromUtf8("瑞泰科技").toUtf8();
        QCOMPARE(duvanto::DecodeQuoteBody(utf8, "text/plain; charset=UTF-8"),
                 std::string("瑞泰科技"));
        QCOMPARE(duvanto::DecodeQuoteBody("caf\xE9", "text/plain; charset=ISO-8859-1"),
                 std::string("café"));
    }
};

QTEST_GUILESS_MAIN(QuoteBodyTest)
#include "quote_body_test.moc"
