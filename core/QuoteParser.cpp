#include "core/QuoteParser.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/Convert.h"
#include "core/RuntimeError.h"
#include "core/Utf8.h"

namespace duvanto {
namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte length of the UTF-8 character that starts at `i`.
std::size_t CharLength(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    while (j < s.size() && IsContinuation(s[j])) {
        ++j;
    }
    return j - i;
}

// Len16(s) >= 2, without counting the whole text: stops at the second UTF-16 unit.
bool HasTwoUnits(std::string_view s) {
    int units = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (!IsContinuation(c)) {
            units += b >= 0xF0 ? 2 : 1;
            if (units >= 2) {
                return true;
            }
        }
    }
    return false;
}

// Byte position of the last "=" in `s`, npos when absent. The "=" sits near the start of a
// statement, so forward searches (vectorised by the library) beat a byte-by-byte walk back
// over the whole record.
std::size_t LastEquals(std::string_view s) {
    std::size_t last = std::string_view::npos;
    for (std::size_t at = s.find('='); at != std::string_view::npos; at = s.find('=', at + 1)) {
        last = at;
    }
    return last;
}

// The top bit of every byte of `word` that is a ",", the others clear. Exact: no carry
// crosses a byte.
std::uint64_t CommaBytes(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t v = word ^ 0x2C2C2C2C2C2C2C2CULL;  // a "," becomes 0
    const std::uint64_t nonZero = ((v & kLow7) + kLow7) | v;
    return ~nonZero & 0x8080808080808080ULL;
}

// Byte position where the last UTF-8 character of a non-empty `s` starts.
std::size_t LastCharStart(std::string_view s) {
    std::size_t i = s.size() - 1;
    while (i > 0 && IsContinuation(s[i])) {
        --i;
    }
    return i;
}

}  // namespace

QuoteFields::QuoteFields(const std::vector<std::string>& fields) {
    ends_.reserve(fields.size());
    for (const std::string& field : fields) {
        if (!ends_.empty()) {
            text_ += ',';
        }
        text_ += field;
        ends_.push_back(text_.size());
    }
}

std::string_view QuoteFields::operator[](std::size_t index) const {
    if (index >= ends_.size()) {
        Raise(ErrorNumber::SubscriptOutOfRange, kRecordFieldOperation,
              std::to_string(index) + " of " + std::to_string(ends_.size()));
    }
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1] + 1;
    return std::string_view(text_).substr(begin, ends_[index] - begin);
}

std::vector<std::string> QuoteFields::all() const {
    std::vector<std::string> copies;
    copies.reserve(ends_.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        copies.emplace_back((*this)[i]);
    }
    return copies;
}

// Faults, each a runtime error that ends the refresh with the window as it was:
//   empty response (no first statement)                    error 9
//   first statement without "="                            error 13
//   last "=" at UTF-16 position 32767 or later             error 6 (positions are 16-bit)
//   value part shorter than two characters                 error 5
// Too few fields is found by the first step that reads a missing field (error 9).
std::optional<QuoteFields> ParseQuote(std::string_view responseText) {
    std::optional<QuoteFields> parsed(std::in_place);
    if (!ParseQuoteInto(responseText, *parsed)) {
        return std::nullopt;
    }
    return parsed;
}

bool ParseQuoteInto(std::string_view responseText, QuoteFields& fields) {
    return ParseQuoteInto(ReadStatement(responseText), fields);
}

bool ParseQuoteInto(const QuoteStatement& read, QuoteFields& fields) {
    if (read.responseEmpty) {
        Raise(ErrorNumber::SubscriptOutOfRange, kParseQuoteOperation);
    }
    const std::string_view statement = read.text;

    const std::size_t eq = LastEquals(statement);
    if (eq == std::string_view::npos) {
        Raise(ErrorNumber::TypeMismatch, kParseQuoteOperation, statement);
    }
    // Only a statement that long can put "=" that far; skip the count otherwise.
    if (eq >= 32766 && InStrRev(statement, '=') >= 32767) {
        Raise(ErrorNumber::Overflow, kParseQuoteOperation, statement);
    }

    const std::string_view value = statement.substr(eq + 1);
    if (!HasTwoUnits(value)) {
        Raise(ErrorNumber::InvalidArgument, kParseQuoteOperation, statement);
    }
    // Drop the first and last characters (the quotes) without looking at them.
    const std::size_t first = CharLength(value, 0);
    const std::size_t last = LastCharStart(value);
    if (last <= first) {
        return false;
    }
    const std::string_view record = value.substr(first, last - first);

    // One pass over the record, eight bytes at a time: fields are a few bytes long and vary in
    // length, so a test and branch per byte is both slow and badly predicted. Only the end of
    // each field is stored; the fields are views into the one copy of the record.
    fields.text_.assign(record);
    std::vector<std::size_t>& ends = fields.ends_;
    ends.clear();
    ends.reserve(40);
    const char* const data = record.data();
    const std::size_t size = record.size();
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + i, 8);
            for (std::uint64_t mask = CommaBytes(word); mask != 0; mask &= mask - 1) {
                ends.push_back(i + static_cast<std::size_t>(std::countr_zero(mask) / 8));
            }
        }
    }
    for (; i < size; ++i) {
        if (data[i] == ',') {
            ends.push_back(i);
        }
    }
    ends.push_back(size);
    return true;
}

bool IsRecordFormError(const RuntimeError& error) {
    return error.operation() == kParseQuoteOperation || error.operation() == kRecordFieldOperation;
}

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The name of a statement: the last word before its first "=" ("var hq_str_sz002066=..."
// gives "hq_str_sz002066"); nullopt without "=".
std::optional<std::string_view> StatementName(std::string_view statement) {
    const std::size_t eq = statement.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view name = statement.substr(0, eq);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!name.empty() && isSpace(name.back())) {
        name.remove_suffix(1);
    }
    std::size_t start = name.size();
    while (start > 0 && !isSpace(name[start - 1])) {
        --start;
    }
    name.remove_prefix(start);
    return name;
}

constexpr std::string_view kSymbolPrefix = "hq_str_";

bool HasSymbolPrefix(std::string_view name) {
    return name.size() >= kSymbolPrefix.size() &&
           EqualIgnoringCase(name.substr(0, kSymbolPrefix.size()), kSymbolPrefix);
}

}  // namespace

QuoteStatement ReadStatement(std::string_view responseText) {
    QuoteStatement read;
    read.responseEmpty = responseText.empty();
    read.text = responseText.substr(0, responseText.find(';'));
    read.name = StatementName(read.text);
    return read;
}

bool QuoteStatement::namesSymbol(std::string_view symbol) const {
    if (!name) {
        return true;
    }
    return HasSymbolPrefix(*name) && EqualIgnoringCase(name->substr(kSymbolPrefix.size()), symbol);
}

std::optional<std::string_view> QuoteStatement::symbol() const {
    if (!name || !HasSymbolPrefix(*name)) {
        return std::nullopt;
    }
    return name->substr(kSymbolPrefix.size());
}

bool StatementNamesSymbol(std::string_view responseText, std::string_view symbol) {
    return ReadStatement(responseText).namesSymbol(symbol);
}

std::optional<std::string_view> StatementSymbol(std::string_view responseText) {
    return ReadStatement(responseText).symbol();
}

std::string DisplayName(std::string_view name) {
    std::string shown;
    DisplayNameInto(name, shown);
    return shown;
}

void DisplayNameInto(std::string_view name, std::string& shown) {
    shown.clear();
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b0 = static_cast<unsigned char>(name[i]);
        if (b0 < 0x20 || b0 == 0x7F) {
            ++i;  // C0 controls and DEL
            continue;
        }
        if (b0 < 0x80) {
            shown += name[i++];
            continue;
        }
        // Anything but a well-formed character becomes U+FFFD, byte by byte: kept, such bytes
        // would hand the title text that no decoder reads the same way, and could join the bytes
        // around a dropped control into a bidirectional control.
        const Utf8Char c = DecodeUtf8(name, i);
        if (c.length == 0) {
            shown += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const std::size_t length = c.length;
        const char32_t code = c.code;
        const bool c1Control = code >= 0x80 && code <= 0x9F;
        const bool bidiControl = code == 0x061C || code == 0x200E || code == 0x200F ||
                                 (code >= 0x202A && code <= 0x202E) ||
                                 (code >= 0x2066 && code <= 0x2069);
        if (!c1Control && !bidiControl) {
            shown.append(name.substr(i, length));
        }
        i += length;
    }
}

std::string QuoteCaption(const QuoteFields& fields) {
    std::string caption;
    QuoteCaptionInto(fields, caption);
    return caption;
}

void QuoteCaptionInto(const QuoteFields& fields, std::string& caption) {
    // Names of up to five Chinese characters, dates and times stay in the strings' own storage.
    const std::string name = DisplayName(fields[Field::Name]);
    // The date and time are as exposed to a hostile answer as the name.
    const std::string date = DisplayName(fields[Field::Date]);
    const std::string time = DisplayName(fields[Field::Time]);
    caption.clear();
    caption.reserve(64 + name.size() + date.size() + time.size());
    caption += "          股票名称：";
    caption += name;
    caption += "     日期：";
    caption += date;
    caption += "   时间：";
    caption += time;
}

}  // namespace duvanto
