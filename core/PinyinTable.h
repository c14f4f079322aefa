#pragma once

// The table of 拼音 initials generated at build time from the Unihan readings (see
// core/tablegen/PinyinTableGen.cpp): one entry per Han character that has a reading, sorted by
// code point. Bit k of `initials` is the letter 'a' + k.

#include <cstddef>
#include <cstdint>

namespace duvanto {

struct PinyinEntry {
    uint32_t code;
    uint32_t initials;
};

extern const PinyinEntry kPinyinTable[];
extern const std::size_t kPinyinTableSize;

}  // namespace duvanto
