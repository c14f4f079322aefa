#pragma once

// The companion's chart of the day: the intraday series and the day's 外盘/内盘, built from every
// quote a feed shows, replayed ones included. When the day of a stock starts (its first quote)
// and a recording of the same stock and day exists, the chart and the 外盘/内盘 are first filled
// from it, so that a restart in the middle of the day still shows the day from its open (as far
// as the recording reaches back; the 外盘/内盘 say from when they count). The queue estimates
// and the orders are the live session's own. A stretch nobody watched (no answer for over a
// minute of trading, in the live session, the recording or a replay) is a gap in the chart and
// unseen volume in the 外盘/内盘.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "core/OuterInnerVolume.h"
#include "core/QuoteSnapshot.h"
#include "companion/IntradaySeries.h"
#include "panels/RefreshOutcome.h"

namespace duvanto {
class RefreshController;
}  // namespace duvanto

namespace duvanto::review {

class ChartFeed final : public QObject {
    Q_OBJECT

public:
    // Follows the quotes `controller` shows.
    explicit ChartFeed(RefreshController& controller);
    ~ChartFeed() override;

    const IntradaySeries& series() const { return series_; }
    const OuterInnerVolume& outerInner() const { return outerInner_; }
    // The latest quote drawn, or null while there is none.
    const QuoteSnapshot* quoteInView() const {
        return series_.empty() ? nullptr : &series_.lastQuote();
    }

    // Where today's recording of a stock may be, in the order they are tried (the one being
    // written, its buffer written out first, then the records folder's); empty while none is
    // to be read (a replay runs).
    // The names as the file system has them: a name that is not UTF-8 is found all the same.
    using RecordPaths = std::function<QList<QByteArray>(const std::string& symbol)>;
    void setRecordPaths(RecordPaths paths) { recordPaths_ = std::move(paths); }
    // Fills the chart from the recording at `path`: the answers of the series' stock and day,
    // up to its latest quote, each read as a live answer is. Returns the quotes taken. A
    // recording of more answers than a day's (RecordedQuotes::kMaxAnswers) fills nothing, as an
    // order's catch-up refuses it.
    int fillFromRecording(const QByteArray& path);
    int fillFromRecording(const QString& path);

private:
    void onQuote(const ShownQuote& shown);
    void startDay(const QuoteSnapshot& quote);

    RefreshController& controller_;
    IntradaySeries series_;
    OuterInnerVolume outerInner_;
    // When each live answer arrived (the replayed ones say when they were recorded), and the
    // quote time and arrival of the last one shown: what tells a stretch nobody watched.
    int lastShownSeconds_ = -1;
    long long lastShownMs_ = -1;
    RecordPaths recordPaths_;
    std::string daySymbol_, dayDate_;  // the stock and day the chart has started
};

}  // namespace duvanto::review
