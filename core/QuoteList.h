#pragma once

// The answer to a request for many symbols (the service's list form): one statement per symbol,
// "var hq_str_sh600000=\"...\";" after another. Each statement is read on its own, by the same
// reading of the statement's name (StatementSymbol) and of the record (ParseQuoteInto,
// FillSnapshot) as the answer for one stock, so that a statement which cannot be read spoils
// that statement alone.

#include <string_view>

#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"

namespace duvanto {

// Calls `each(statement)` for every statement of a list answer, in order: the text between two
// ";", without the spaces and line breaks around it; blank pieces are skipped. A statement never
// holds ";" (the record is expected to hold none), so the pieces are the statements.
template <class Each>
void ForEachStatement(std::string_view answer, Each&& each) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find(';', start);
        if (end == std::string_view::npos) end = answer.size();
        std::string_view piece = answer.substr(start, end - start);
        while (!piece.empty() && isSpace(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && isSpace(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) each(piece);
        start = end + 1;
    }
}

enum class StatementRead : unsigned char {
    Quote,       // a record whose figures read: `out` holds it
    Empty,       // the service's answer for a symbol it does not know: an empty record
    Unreadable,  // no record of the form (no quotes, too few fields) or figures that do not read
};

// Reads one statement (as ForEachStatement gives it) into `out` for `symbol`, reusing the
// storage of `fields` and `out`. Never raises: a fault of the statement is Unreadable, and then
// `out` holds nothing of use.
StatementRead ReadStatement(std::string_view statement, std::string_view symbol,
                            QuoteFields& fields, QuoteSnapshot& out);

}  // namespace duvanto
