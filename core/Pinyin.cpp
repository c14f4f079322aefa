#include "core/Pinyin.h"

#include <algorithm>

#include "core/PinyinTable.h"
#include "core/Utf8.h"

namespace duvanto {

uint32_t HanInitials(char32_t code) {
    const PinyinEntry* begin = kPinyinTable;
    const PinyinEntry* end = kPinyinTable + kPinyinTableSize;
    const PinyinEntry* it = std::lower_bound(
        begin, end, code, [](const PinyinEntry& e, char32_t c) { return e.code < c; });
    return it != end && it->code == code ? it->initials : 0;
}

namespace {

constexpr InitialSet kDigitBase = InitialSet{1} << 26;

bool IsHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// The key set of one character, and whether a key is typed for it at all.
bool KeysOf(char32_t c, InitialSet& keys) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;  // full-width forms: Ａ, １
    if (c >= 'a' && c <= 'z') {
        keys = InitialSet{1} << (c - 'a');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        keys = InitialSet{1} << (c - 'A');
        return true;
    }
    if (c >= '0' && c <= '9') {
        keys = kDigitBase << (c - '0');
        return true;
    }
    if (IsHan(c)) {
        keys = HanInitials(c);
        return true;
    }
    return false;
}

int KeyIndex(char c) {
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '0' && c <= '9')
        return 26 + (c - '0');
    return -1;
}

}  // namespace

std::vector<InitialSet> NameInitials(std::string_view name) {
    std::vector<InitialSet> out;
    std::size_t i = 0;
    while (i < name.size()) {
        const Utf8Char ch = DecodeUtf8(name, i);
        if (ch.length == 0)
            break;
        i += ch.length;
        InitialSet keys = 0;
        if (KeysOf(ch.code, keys))
            out.push_back(keys);
    }
    return out;
}

bool InitialsStartWith(const std::vector<InitialSet>& initials, std::string_view typed) {
    if (typed.empty() || typed.size() > initials.size())
        return false;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        const int key = KeyIndex(typed[k]);
        if (key < 0 || (initials[k] & (InitialSet{1} << key)) == 0)
            return false;
    }
    return true;
}

std::vector<std::string> InitialsSpellings(std::string_view name, std::size_t cap) {
    std::vector<std::string> spellings{""};
    for (const InitialSet keys : NameInitials(name)) {
        std::vector<std::string> next;
        for (const std::string& s : spellings) {
            for (int key = 0; key < 36; ++key) {
                if ((keys & (InitialSet{1} << key)) == 0)
                    continue;
                if (next.size() >= cap)
                    break;
                next.push_back(s + static_cast<char>(key < 26 ? 'a' + key : '0' + key - 26));
            }
        }
        spellings = std::move(next);
        if (spellings.empty())
            break;
    }
    if (spellings.size() == 1 && spellings.front().empty())
        spellings.clear();
    return spellings;
}

std::string FoldTyped(std::string_view typed) {
    std::string out;
    for (const char c : typed) {
        if (c == ' ')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace duvanto
