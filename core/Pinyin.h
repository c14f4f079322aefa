#pragma once

// 拼音 initials of stock names, from the table built out of the Unihan readings. A character
// with several readings keeps the initial of each (行 háng and xíng, 长 cháng and zhǎng, 重
// chóng and zhòng), so a name matches whatever reading the user has in mind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace duvanto {

// The keys a user may type for one character of a name: bits 0-25 the letters a to z, bits
// 26-35 the digits 0 to 9. A Han character without a known reading has none.
using InitialSet = uint64_t;

// The initials of a Han character (bit k: letter 'a' + k); 0 when none is known.
uint32_t HanInitials(char32_t code);

// One set per character of the name that a user types a key for: Han characters, ASCII and
// full-width letters and digits. Spaces, '*', '-' and other signs are skipped (*ST华仪 is
// typed "sthy"). Bytes that are not UTF-8 end the name.
std::vector<InitialSet> NameInitials(std::string_view name);

// Whether `typed` (lower-case letters and digits) spells the first characters of the name
// under one choice of readings.
bool InitialsStartWith(const std::vector<InitialSet>& initials, std::string_view typed);

// Every spelling of the initials, at most `cap` of them, in order of the letters: 长江电力
// gives "cjdl" and "zjdl". For tests and diagnostics.
std::vector<std::string> InitialsSpellings(std::string_view name, std::size_t cap = 16);

// `typed` lower-cased (ASCII only) with its spaces dropped.
std::string FoldTyped(std::string_view typed);

}  // namespace duvanto
