#include "ui/net/QuoteBody.h"

#include <QList>
#include <QStringDecoder>

#include <optional>
#include <utility>

#if __has_include(<iconv.h>)
#include <iconv.h>

#include <cerrno>
#define DUVANTO_HAS_ICONV 1
#endif

namespace duvanto {
namespace {

bool IsGbk(const QByteArray& charset) {
    return charset.isEmpty() || charset == "gbk" || charset == "gb2312" || charset == "x-gbk" ||
           charset == "gb18030";
}

#ifdef DUVANTO_HAS_ICONV
// GB18030 to UTF-8 through the C library's converter, or nullopt where it has none. Qt's own
// decoder for the charset is ICU's: its converter code and tables, opened at the first answer,
// made the polling process about a mebibyte larger for the few Chinese characters of a name.
// As Qt's decoder reads them, a byte that starts no character reads as U+FFFD and decoding
// goes on at the next byte, and a sequence cut short at the end is left out.
std::optional<std::string> Gb18030ToUtf8(const QByteArray& body) {
    const iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string text;
    // An answer is mostly ASCII; a Chinese character takes three bytes here for two there.
    text.reserve(static_cast<std::size_t>(body.size()) + static_cast<std::size_t>(body.size()) / 2);
    char* in = const_cast<char*>(body.constData());
    std::size_t inLeft = static_cast<std::size_t>(body.size());
    char chunk[4096];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
        text.append(chunk, static_cast<std::size_t>(out - chunk));
        if (error == EILSEQ) {
            text += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        } else if (error == EINVAL) {
            break;
        } else if (error != 0 && error != E2BIG) {
            iconv_close(converter);
            return std::nullopt;
        }
    }
    iconv_close(converter);
    return text;
}
#endif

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
    if (!IsGbk(charset)) {
        decoder = QStringDecoder(charset.constData());
    }
#ifdef DUVANTO_HAS_ICONV
    if (!decoder.isValid()) {
        if (std::optional<std::string> text = Gb18030ToUtf8(body))
            return std::move(*text);
    }
#endif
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
