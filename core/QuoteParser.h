#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/QuoteFieldNames.h"

namespace duvanto {

// The fields of one quote record, zero-based, empty fields included; core/QuoteFieldNames.h
// names those the program reads. Reading a field that the record does not have raises error 9,
// as reading past the end of the record's array would.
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

// "          股票名称：" + name + "     日期：" + date + "   时间：" + time, each as
// DisplayName gives it.
std::string QuoteCaption(const QuoteFields& fields);

// The quote time text, which stamps the queue entries that join in this refresh.
inline const std::string& QuoteTime(const QuoteFields& fields) {
    return fields[Field::Time];
}

}  // namespace duvanto
