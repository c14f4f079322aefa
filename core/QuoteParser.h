#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvanto {

class RuntimeError;

// The operations that a fault of the answer's form names in its RuntimeError: the answer is no
// quote record (no statement, no "=", no quotes, too few fields), as opposed to a record whose
// figures do not convert.
inline constexpr std::string_view kParseQuoteOperation = "ParseQuote";
inline constexpr std::string_view kRecordFieldOperation = "record field";
bool IsRecordFormError(const RuntimeError& error);

// The fields of one quote record, zero-based, empty fields included. Reading a field that the
// record does not have raises error 9, as reading past the end of the record's array would.
class QuoteFields final {
public:
    QuoteFields() = default;
    explicit QuoteFields(std::vector<std::string> fields) : fields_(std::move(fields)) {}

    const std::string& operator[](std::size_t index) const;
    std::size_t size() const noexcept { return fields_.size(); }
    const std::vector<std::string>& all() const noexcept { return fields_; }

private:
    std::vector<std::string> fields_;
};

// Picks the record out of the first statement of a response and splits it. An empty record
// gives nullopt. Faults raise RuntimeError (see the .cpp for the list).
std::optional<QuoteFields> ParseQuote(std::string_view responseText);

// Whether the first statement of a response is the quote of `symbol` ("sz002066"): the name
// before its first "=" must be hq_str_ and the symbol, compared without case, so that an answer
// for another stock is never shown as the one asked for. A statement without "=" names nothing;
// it passes here and the parser reports it.
bool StatementNamesSymbol(std::string_view responseText, std::string_view symbol);

// The stock name of field 0 as it may go into a title: control characters (which cut a title
// short or break it into lines) and bidirectional controls (which reorder what follows them)
// are dropped. Bytes that are not UTF-8 are kept as they are.
std::string DisplayName(std::string_view name);

// "          股票名称：" + field 0 + "     日期：" + field 30 + "   时间：" + field 31, each
// as DisplayName gives it.
std::string QuoteCaption(const QuoteFields& fields);

// Field 31, the quote time text, which stamps the queue entries that join in this refresh.
inline const std::string& QuoteTime(const QuoteFields& fields) { return fields[31]; }

}  // namespace duvanto
