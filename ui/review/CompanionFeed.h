#pragma once

// The companion window's feed: the intraday series built from every quote the window shows, and
// the companion window itself, made on first use. Hidden, the window takes no refreshes;
// show() brings it up to date.

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/review/IntradaySeries.h"

namespace duvanto {
class QuoteWindow;
struct QuoteSnapshot;
}  // namespace duvanto

namespace duvanto::review {

class CompanionWindow;

class CompanionFeed final : public QObject {
    Q_OBJECT

public:
    explicit CompanionFeed(QuoteWindow& window);
    ~CompanionFeed() override;

    // The companion window, made on first use (with the main window's face and shortcuts).
    CompanionWindow& window();
    bool hasWindow() const { return !companion_.isNull(); }
    // Brings the companion up to date and shows it in front.
    void show();
    // The line under its chart (recording or replay state), kept for a window made later.
    void setStatus(const QString& text);

    const IntradaySeries& series() const { return series_; }

Q_SIGNALS:
    // After the companion has taken a shown quote.
    void updated();

private:
    void onQuote(const QuoteSnapshot& quote);

    QuoteWindow& main_;
    QPointer<CompanionWindow> companion_;
    IntradaySeries series_;
    QString status_;
};

}  // namespace duvanto::review
