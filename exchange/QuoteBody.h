#pragma once

#include <QByteArray>

#include <string>

namespace duvanto {

// The body as text: the charset named in the content type when the decoder knows it, else
// GB18030, a superset of the GBK that the service sends.
std::string DecodeQuoteBody(const QByteArray& body, const QByteArray& contentType);

// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(const QByteArray& bytes);

}  // namespace duvanto
