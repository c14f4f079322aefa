#include "recording/RecordedQuotes.h"

#include <QByteArray>

#include <optional>

#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "exchange/QuoteBody.h"

namespace duvanto::review {

bool RecordedQuotes::open(const QString& path, const std::string& symbol) {
    symbol_ = symbol;
    tooLong_ = false;
    error_.clear();
    // Refuses what is not a regular file before opening it (a pipe would block).
    if (!reader_.open(path.toStdString())) {
        error_ = QString::fromStdString(reader_.error());
        return false;
    }
    return true;
}

bool RecordedQuotes::next(QuoteSnapshot& quote, long long& localMilliseconds) {
    while (true) {
        if (reader_.answers() >= kMaxAnswers) {
            tooLong_ = true;
            return false;
        }
        if (!reader_.next(answer_))
            return false;
        if (answer_.oversize || answer_.body.empty())
            continue;
        const std::string text = DecodeQuoteBody(QByteArray::fromStdString(answer_.body),
                                                 QByteArray::fromStdString(answer_.contentType));
        // The first statement read once: its name, then its record, as the live refresh does.
        const QuoteStatement statement = ReadStatement(text);
        if (!statement.namesSymbol(symbol_))
            continue;
        try {
            if (!ParseQuoteInto(statement, fields_) || !FillSnapshot(fields_, symbol_, quote))
                continue;
        } catch (const RuntimeError&) {
            continue;  // the refresh's error exit: nothing of that answer is shown
        }
        const std::optional<long long> local = MillisecondsOfDay(answer_.localTime);
        localMilliseconds = local ? *local : -1;
        return true;
    }
}

QString RecordedQuotes::endNote() const {
    return QString::fromStdString(reader_.endNote());
}

}  // namespace duvanto::review
