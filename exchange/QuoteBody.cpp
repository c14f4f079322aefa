#include "exchange/QuoteBody.h"

#include <QList>
#include <QStringDecoder>

namespace duvanto {
namespace {

QByteArray CharsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray name = p.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\''))) {
                name = name.mid(1, name.size() - 2);
            }
            return name;
        }
    }
    return {};
}

}  // namespace

std::string DecodeQuoteBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = CharsetOf(contentType).toLower();
    QStringDecoder decoder;
    // GBK and GB2312 bodies go through the GB18030 decoder, which reads both.
    if (!charset.isEmpty() && charset != "gbk" && charset != "gb2312" && charset != "x-gbk") {
        decoder = QStringDecoder(charset.constData());
    }
    if (!decoder.isValid()) {
        decoder = QStringDecoder("GB18030");
    }
    const QString text = decoder.decode(body);
    return text.toStdString();
}

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder reports errors only once its result has been made.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace duvanto
