// ParseQuote and the caption step on arbitrary bytes, decoded as the window decodes the service's
// body (GBK, and UTF-8 when a server names it), and on the raw bytes as they are. The parse is
// compared with a plain reading of the record rules in code points; only our runtime error may
// come out, and valid UTF-8 in must give valid UTF-8 fields and caption out. The caption shows
// each field without control characters, and plain ASCII fields exactly as sent.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "tests/fuzz/FuzzCheck.h"
#include "exchange/QuoteBody.h"

namespace {

using duvanto::fuzz::Check;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 units of valid UTF-8: one per character, two for those beyond U+FFFF.
std::size_t Utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) {
        if (!IsContinuation(c)) {
            n += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
        }
    }
    return n;
}

bool HasAsciiControl(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

bool IsPrintableAscii(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) {
            return false;
        }
    }
    return true;
}

struct Expected {
    bool fault = false;
    bool empty = false;
    std::vector<std::string> fields;
};

// The record rules read plainly: first statement, last "=", its 16-bit position, the value
// without its first and last character, split at ",".
Expected Reference(std::string_view text) {
    Expected e;
    if (text.empty()) {
        e.fault = true;
        return e;
    }
    const std::string_view statement = text.substr(0, text.find(';'));
    const std::size_t eq = statement.rfind('=');
    if (eq == std::string_view::npos || Utf16Length(statement.substr(0, eq)) + 1 >= 32767) {
        e.fault = true;
        return e;
    }
    const std::string_view value = statement.substr(eq + 1);
    if (Utf16Length(value) < 2) {
        e.fault = true;
        return e;
    }
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t j = i + 1;
        while (j < value.size() && IsContinuation(value[j])) {
            ++j;
        }
        chars.emplace_back(value.substr(i, j - i));
        i = j;
    }
    std::string record;
    for (std::size_t k = 1; k + 1 < chars.size(); ++k) {
        record += chars[k];
    }
    if (record.empty()) {
        e.empty = true;
        return e;
    }
    std::string field;
    for (const char c : record) {
        if (c == ',') {
            e.fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    e.fields.push_back(field);
    return e;
}

void ParseAndCaption(std::string_view text, bool compare) {
    std::optional<duvanto::QuoteFields> parsed;
    bool faulted = false;
    try {
        parsed = duvanto::ParseQuote(text);
    } catch (const duvanto::RuntimeError& e) {
        duvanto::fuzz::CheckErrorNumber(e);
        faulted = true;
    }
    if (compare) {
        const Expected expected = Reference(text);
        Check(faulted == expected.fault,
              "fault where the record rules see none, or none where they do");
        if (!faulted) {
            Check(parsed.has_value() != expected.empty, "empty record disagrees with the rules");
            if (parsed) {
                Check(parsed->all() == expected.fields, "fields differ from the record rules");
            }
        }
    }
    if (!parsed) {
        return;
    }
    const duvanto::QuoteFields& fields = *parsed;
    try {
        const std::string caption = duvanto::QuoteCaption(fields);
        Check(fields.size() >= 32, "caption built from a record of fewer than 32 fields");
        Check(!HasAsciiControl(caption), "a control character reached the caption");
        if (IsPrintableAscii(fields[0]) && IsPrintableAscii(fields[30]) &&
            IsPrintableAscii(fields[31])) {
            Check(caption == "          股票名称：" + std::string(fields[0]) + "     日期：" +
                                 std::string(fields[30]) + "   时间：" + std::string(fields[31]),
                  "plain name, date and time not shown as sent");
        }
        // Whatever came in, the title gets well-formed text without bidirectional controls (so
        // that searching its bytes for their encodings is exact).
        Check(duvanto::fuzz::IsValidUtf8(caption), "broken UTF-8 in the caption");
        for (const char* control : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C",
                                    "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
            Check(caption.find(control) == std::string::npos,
                  "a bidirectional control reached the caption");
        }
    } catch (const duvanto::RuntimeError& e) {
        Check(e.code() == 9 && fields.size() < 32,
              "caption failed on a record of 32 fields or more");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The service's own content type, then a server that says UTF-8.
    for (const char* type : {"application/javascript; charset=GBK", "text/html; charset=utf-8"}) {
        const std::string text = duvanto::DecodeQuoteBody(body, QByteArray(type));
        Check(duvanto::fuzz::IsValidUtf8(text), "the decoder gave broken UTF-8");
        ParseAndCaption(text, true);
    }
    // Bytes that never went through a decoder must not break the parser either.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    ParseAndCaption(raw, duvanto::fuzz::IsValidUtf8(raw));
    return 0;
}
