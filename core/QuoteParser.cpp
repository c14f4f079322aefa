#include "core/QuoteParser.h"

#include "core/Convert.h"
#include "core/RuntimeError.h"

namespace duvanto {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the UTF-8 character that starts at `i`.
std::size_t CharLength(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    while (j < s.size() && IsContinuation(s[j])) {
        ++j;
    }
    return j - i;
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

const std::string& QuoteFields::operator[](std::size_t index) const {
    if (index >= fields_.size()) {
        Raise(ErrorNumber::SubscriptOutOfRange);
    }
    return fields_[index];
}

// Faults, each a runtime error that ends the refresh with the window as it was:
//   empty response (no first statement)                    error 9
//   first statement without "="                            error 13
//   last "=" at UTF-16 position 32767 or later             error 6 (positions are 16-bit)
//   value part shorter than two characters                 error 5
// Too few fields is found by the first step that reads a missing field (error 9).
std::optional<QuoteFields> ParseQuote(std::string_view responseText) {
    if (responseText.empty()) {
        Raise(ErrorNumber::SubscriptOutOfRange);
    }
    std::string_view statement = responseText.substr(0, responseText.find(';'));

    const std::size_t eq = statement.rfind('=');
    if (eq == std::string_view::npos) {
        Raise(ErrorNumber::TypeMismatch);
    }
    // Only a statement that long can put "=" that far; skip the count otherwise.
    if (eq >= 32766 && InStrRev(statement, '=') >= 32767) {
        Raise(ErrorNumber::Overflow);
    }

    const std::string_view value = statement.substr(eq + 1);
    if (Len16(value) < 2) {
        Raise(ErrorNumber::InvalidArgument);
    }
    // Drop the first and last characters (the quotes) without looking at them.
    const std::size_t first = CharLength(value, 0);
    const std::size_t last = LastCharStart(value);
    if (last <= first) {
        return std::nullopt;
    }
    const std::string_view record = value.substr(first, last - first);

    std::vector<std::string> fields;
    fields.reserve(40);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = record.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(record.substr(start));
            break;
        }
        fields.emplace_back(record.substr(start, comma - start));
        start = comma + 1;
    }
    return QuoteFields(std::move(fields));
}

std::string QuoteCaption(const QuoteFields& fields) {
    const std::string& name = fields[0];
    const std::string& date = fields[30];
    const std::string& time = fields[31];
    std::string caption;
    caption.reserve(64 + name.size() + date.size() + time.size());
    caption += "          股票名称：";
    caption += name;
    caption += "     日期：";
    caption += date;
    caption += "   时间：";
    caption += time;
    return caption;
}

}  // namespace duvanto
