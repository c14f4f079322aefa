#include "core/PrintableText.h"

#include <cstdio>

#include "core/Utf8.h"

namespace duvanto {

namespace {

// C0 and C1 controls, DEL, and the characters that reorder or hide what follows them: the
// bidirectional embeddings, overrides and isolates, the line and paragraph separators.
bool Unprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[16];
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = DecodeUtf8(text, i);
        if (c.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
            continue;
        }
        if (Unprintable(c.code)) {
            if (c.code < 0x100)
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c.code));
            else
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.code));
            out += escape;
        } else {
            out.append(text.substr(i, c.length));
        }
        i += c.length;
    }
    return out;
}

}  // namespace duvanto
