#pragma once

// The quotes of one stock in a recording, one at a time, each read from its answer as the live
// refresh reads it: the body decoded by its content type, an answer whose statement names
// another stock passed over, the record parsed and its snapshot filled by the same functions;
// an answer the refresh would not show (an oversized one, an empty record, a figure that does
// not read, a fault of the parser) is passed over as the refresh fails it. The file is read
// answer by answer (RecordReader): one answer and one snapshot in memory, a bounded count of
// answers.

#include <QString>

#include <string>

#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/RecordFile.h"

namespace duvanto::review {

class RecordedQuotes final {
public:
    // A day of polls every 1.5 s is under 16,000 answers; a file far beyond it is no day's
    // recording of one stock, and is not read to its end.
    static constexpr long long kMaxAnswers = 100'000;

    // False, with error(), when the file cannot be read or is no recording.
    bool open(const QString& path, const std::string& symbol);
    // The next quote of the stock, and the local time its answer was received (milliseconds
    // since midnight, -1 when the recording's time does not read); false at the end.
    bool next(QuoteSnapshot& quote, long long& localMilliseconds);

    QString error() const { return error_; }
    // After the end: what cut the file short ("" when it ended whole), and whether the count
    // of answers reached its bound before the end.
    QString endNote() const;
    bool tooLong() const { return tooLong_; }
    long long answers() const { return reader_.answers(); }

private:
    RecordReader reader_;
    std::string symbol_;
    RecordedAnswer answer_;
    QuoteFields fields_;  // the record being read, its storage reused from answer to answer
    QString error_;
    bool tooLong_ = false;
};

}  // namespace duvanto::review
