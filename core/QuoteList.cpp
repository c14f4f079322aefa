#include "core/QuoteList.h"

#include "core/RuntimeError.h"

namespace duvanto {

StatementRead ReadStatement(std::string_view statement, std::string_view symbol,
                            QuoteFields& fields, QuoteSnapshot& out) {
    try {
        if (!ParseQuoteInto(statement, fields)) return StatementRead::Empty;
    } catch (const RuntimeError&) {
        return StatementRead::Unreadable;
    }
    return FillSnapshot(fields, symbol, out) ? StatementRead::Quote : StatementRead::Unreadable;
}

}  // namespace duvanto
