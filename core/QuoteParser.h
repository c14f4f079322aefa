#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/QuoteFieldNames.h"

namespace duvanto {

class RuntimeError;

// The operations that a fault of the answer's form names in its RuntimeError: the answer is no
// quote record (no statement, no "=", no quotes, too few fields), as opposed to a record whose
// figures do not convert.
inline constexpr std::string_view kParseQuoteOperation = "ParseQuote";
inline constexpr std::string_view kRecordFieldOperation = "record field";
bool IsRecordFormError(const RuntimeError& error);

struct QuoteStatement;

// The fields of one quote record, zero-based, empty fields included; core/QuoteFieldNames.h
// names those the program reads. Reading a field that the record does not have raises error 9,
// as reading past the end of the record's array would.
//
// The record text is kept whole and each field is a view into it: splitting a record allocates
// once for the text and once for the field ends, however many fields it has. A view stays valid
// as long as the QuoteFields it came from.
class QuoteFields final {
public:
    QuoteFields() = default;
    // The given fields in order, as if split from their texts joined by ",". A field may hold a
    // "," of its own.
    explicit QuoteFields(const std::vector<std::string>& fields);

    std::string_view operator[](std::size_t index) const;
    std::size_t size() const noexcept { return ends_.size(); }
    // Every field as a string of its own (a copy: for callers that edit or compare whole
    // records; the refresh reads fields through operator[]).
    std::vector<std::string> all() const;

private:
    friend bool ParseQuoteInto(const QuoteStatement& statement, QuoteFields& fields);
// The same from the statement as read.
bool ParseQuoteInto(const QuoteStatement& statement, QuoteFields& fields);

    std::string text_;
    // ends_[i]: where field i ends in text_ (at its "," or at the end); it starts one past the
    // end of field i - 1, or at 0.
    std::vector<std::size_t> ends_;
};

// The first statement of a response, read once for everything that reads its head: its text
// (up to the first ";") and its name (the last word before its first "=").
struct QuoteStatement {
    bool responseEmpty = true;
    std::string_view text;
    std::optional<std::string_view> name;  // nullopt without "="

    // Whether it is the quote of `symbol` ("sz002066"): its name must be hq_str_ and the
    // symbol, compared without case, so that an answer for another stock is never shown as the
    // one asked for. A statement without "=" names nothing; it passes here and the parser
    // reports it.
    bool namesSymbol(std::string_view symbol) const;
    // The symbol its name gives, as written ("sz002066" of "var hq_str_sz002066=..."); nullopt
    // without "=" or for a name that is not hq_str_ and a symbol.
    std::optional<std::string_view> symbol() const;
};
// Views into `responseText`.
QuoteStatement ReadStatement(std::string_view responseText);

// Picks the record out of the first statement of a response and splits it. An empty record
// gives nullopt. Faults raise RuntimeError (see the .cpp for the list).
std::optional<QuoteFields> ParseQuote(std::string_view responseText);
// The same into `fields`, whose storage is reused (a refresh of a record no longer than the
// last allocates nothing here); false for an empty record. After a fault or an empty record
// `fields` holds nothing of use.
bool ParseQuoteInto(std::string_view responseText, QuoteFields& fields);

// ReadStatement(responseText).namesSymbol(symbol), for a caller that reads nothing more of it.
bool StatementNamesSymbol(std::string_view responseText, std::string_view symbol);

// ReadStatement(responseText).symbol(), for a caller that reads nothing more of it.
std::optional<std::string_view> StatementSymbol(std::string_view responseText);

// The stock name of field 0 as it may go into a title: control characters (which cut a title
// short or break it into lines) and bidirectional controls (which reorder what follows them)
// are dropped. A byte that is not part of a UTF-8 character becomes U+FFFD.
std::string DisplayName(std::string_view name);
// The same into `out`, whose storage is reused.
void DisplayNameInto(std::string_view name, std::string& out);

// "          股票名称：" + name + "     日期：" + date + "   时间：" + time, each as
// DisplayName gives it.
std::string QuoteCaption(const QuoteFields& fields);
// The same into `caption`, whose storage is reused.
void QuoteCaptionInto(const QuoteFields& fields, std::string& caption);

// The quote time text, which stamps the queue entries that join in this refresh.
inline std::string_view QuoteTime(const QuoteFields& fields) {
    return fields[Field::Time];
}

}  // namespace duvanto
