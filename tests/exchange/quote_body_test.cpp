// The decoding of an answer's body: the service sends GBK, which the exchange reads as
// GB18030 whether the content type names GBK, GB2312, GB18030, no charset or one Qt does not
// know; a charset the content type names otherwise goes through Qt's decoder for it.

#include <QStringDecoder>
#include <QTest>

#include <string>

#include "exchange/QuoteBody.h"

namespace {

std::string QtGb18030(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes).operator QString().toStdString();
}

}  // namespace

class QuoteBodyTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gbkNamedOrNotReadsAsGb18030_data() {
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
    }
    void gbkNamedOrNotReadsAsGb18030() {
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
