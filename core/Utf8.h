#pragma once

// Reading UTF-8 one character at a time, strictly: the texts of an answer come from outside,
// and what is shown or logged of them must be text every reader decodes the same way.

#include <cstddef>
#include <string_view>

namespace duvanto {

struct Utf8Char {
    std::size_t length = 0;  // bytes; 0 when no well-formed character starts there
    char32_t code = 0;
};

// The character that starts at byte `i` of `text`. A stray continuation byte, a lead byte that
// UTF-8 never uses (C0, C1, F5..FF), an overlong form, a surrogate, a code point past U+10FFFF
// and a sequence cut short all give length 0.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        return {1, lead};
    }
    const std::size_t length = lead >= 0xF8   ? 0
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    if (length == 0 || i + length > text.size()) {
        return {};
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        code = (code << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {length, code};
}

}  // namespace duvanto
