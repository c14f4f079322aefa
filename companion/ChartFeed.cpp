#include "companion/ChartFeed.h"

#include <QFile>
#include <QLoggingCategory>

#include "core/WatchGaps.h"
#include "feed/RefreshController.h"
#include "recording/RecordedQuotes.h"

Q_LOGGING_CATEGORY(lcChart, "duvanto.companion")

namespace duvanto::review {

ChartFeed::ChartFeed(RefreshController& controller) : controller_(controller) {
    setObjectName(QStringLiteral("chartFeed"));
    connect(&controller, &RefreshController::quoteShown, this, &ChartFeed::onQuote);
    // A session started afresh (a replay, the first live Start after one) draws a new day.
    connect(&controller, &RefreshController::sessionReset, this, [this] {
        series_.clear();
        outerInner_.restart();
        daySymbol_.clear();
        dayDate_.clear();
        lastShownSeconds_ = -1;
        lastShownMs_ = -1;
    });
}

ChartFeed::~ChartFeed() = default;

int ChartFeed::fillFromRecording(const QString& path) {
    return fillFromRecording(QFile::encodeName(path));
}

int ChartFeed::fillFromRecording(const QByteArray& path) {
    if (series_.empty() && daySymbol_.empty())
        return 0;
    const std::string date = dayDate_;
    const int until = series_.empty() ? 86'400 : series_.lastQuote().seconds;
    RecordedQuotes recorded;
    if (!recorded.open(path, daySymbol_)) {
        qCDebug(lcChart) << "no recording to fill the chart from:" << recorded.error();
        return 0;
    }
    IntradaySeries filled;
    OuterInnerVolume volume;
    QuoteSnapshot snapshot;
    long long local = -1;
    int previousSeconds = -1;
    long long previousLocal = -1;
    int taken = 0;
    while (recorded.next(snapshot, local)) {
        if (snapshot.date != date || snapshot.seconds < 0 || snapshot.seconds > until)
            continue;
        volume.update(snapshot,
                      UnwatchedBetween(previousSeconds, previousLocal, snapshot.seconds, local));
        previousSeconds = snapshot.seconds;
        previousLocal = local;
        if (filled.add(snapshot, local))
            ++taken;
    }
    if (recorded.tooLong()) {
        qCWarning(lcChart).noquote() << "the chart is not filled from" << QFile::decodeName(path)
                                     << ": more than" << RecordedQuotes::kMaxAnswers
                                     << "answers is no day's recording";
        return 0;
    }
    if (recorded.damaged() > 0)
        qCWarning(lcChart).noquote() << "the recording" << QFile::decodeName(path) << "has"
                                     << recorded.damaged() << "damaged stretches, passed over";
    if (taken == 0)
        return 0;
    // The live quotes seen so far come after the recorded ones (the live day is at most a quote
    // old when this runs: it starts with the day's first quote). The recording's clock is not
    // the live one: the quote times alone tell whether nobody watched in between.
    if (!series_.empty())
        filled.add(series_.lastQuote());
    if (outerInner_.started()) {
        volume.update(outerInner_.last(),
                      UnwatchedBetween(previousSeconds, -1, outerInner_.last().seconds, -1));
        outerInner_ = volume;
    }
    series_ = filled;
    qCInfo(lcChart).noquote() << "chart filled with" << taken << "recorded quotes from"
                              << QFile::decodeName(path);
    return taken;
}

void ChartFeed::startDay(const QuoteSnapshot& quote) {
    daySymbol_ = quote.symbol;
    dayDate_ = quote.date;
    if (!recordPaths_)
        return;
    for (const QByteArray& path : recordPaths_(quote.symbol)) {
        if (fillFromRecording(path) > 0)
            break;
    }
}

void ChartFeed::onQuote(const ShownQuote& shown) {
    const QuoteSnapshot& quote = shown.quote;
    const bool newDay = quote.symbol != daySymbol_ || quote.date != dayDate_;
    if (newDay) {
        daySymbol_ = quote.symbol;
        dayDate_ = quote.date;
    }
    const long long receivedMs = shown.receivedMs;
    const bool unwatched =
        !newDay && UnwatchedBetween(lastShownSeconds_, lastShownMs_, quote.seconds, receivedMs);
    lastShownSeconds_ = quote.seconds;
    lastShownMs_ = receivedMs;
    series_.add(quote, receivedMs);
    outerInner_.update(quote, unwatched);
    if (newDay)
        startDay(quote);
}

}  // namespace duvanto::review
