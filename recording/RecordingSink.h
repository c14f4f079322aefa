#pragma once

// Recording a session: every answer the window receives, bytes as received with the time, status
// and content type, goes to a recording file through a buffer that reaches the disk at least once
// a second, so a recording never holds up a poll. A write error stops the recording, never the
// polling. A replay's answers are not recorded again.

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

#include "core/RecordFile.h"
#include "panels/RefreshOutcome.h"

namespace duvanto {
class RefreshController;
struct QuoteAnswer;
}  // namespace duvanto

namespace duvanto::review {

// The short notice of a recording that stopped on an error.
inline QString RecordingFailedNotice() {
    return QStringLiteral("记录已停止");
}

// Why nothing is recorded while a replay runs, for the menu and the refusal.
inline QString ReplayingNotice() {
    return QStringLiteral("回放中不记录行情");
}

// Whether the folder of `path` (the file system's bytes; a bare name is in the working folder)
// exists: a recording is never made where the user did not make the folder.
bool FolderOfExists(const QByteArray& path);

class RecordingSink final : public QObject {
    Q_OBJECT

public:
    // Records the answers `controller` receives.
    explicit RecordingSink(RefreshController& controller);
    ~RecordingSink() override;

    // Records to `path` (the file system's bytes; created, or continued when it is a recording)
    // until stop(), a write error or the end of the sink. The folder must exist. "" when
    // recording; else why not, and nothing records: the file is another window's (held by its
    // lock), a replay is running, the folder is missing, or the file cannot be used.
    QString start(const QByteArray& path);
    QString start(const QString& path);
    // Stops the recording; one by the day (below) stays stopped until it is asked for again.
    void stop();

    // Recording by the day, the program's default: with a folder set, the answers of each
    // stock the window asks for go to that stock's file of the day in it, DayFileName of the
    // local date, opened (or continued) at the stock's first answer and closed for another
    // stock's. A recording started or stopped by hand takes over until setDayFolder is called
    // again. "" turns it off (a file it holds is closed). The folder is made if missing: it is
    // the program's own.
    void setDayFolder(const QString& folder);
    const QString& dayFolder() const { return dayFolder_; }
    // Whether the open recording is the day's file of a stock (not one the user chose).
    bool recordingByDay() const { return byDay_ && writer_.isOpen(); }
    // "20261222-sz002066.duvrec"; "" for a symbol that is no market prefix and six digits.
    static QString DayFileName(const QDate& date, const std::string& symbol);
    bool recording() const { return writer_.isOpen(); }
    QString path() const;
    // The file being written as the file system names it (path() is for showing: a name that
    // is not UTF-8 does not come back from it).
    QByteArray rawPath() const { return QByteArray::fromStdString(writer_.path()); }
    // What starting found and did besides recording: a new file beside a damaged one, damage
    // kept, a cut end cut back. "" when nothing; for the user.
    const QString& startNote() const { return startNote_; }
    // A recording stopped on a write error and none has started since.
    bool failed() const { return failed_; }
    // Writes what the buffer holds to the file now, for a reader of the file that wants every
    // answer so far (a write error stops the recording, as on the timer).
    void flush();

Q_SIGNALS:
    // Started or stopped, on request or by an error.
    void changed();
    // The recording stopped on a write error (after changed()).
    void recordingFailed(const QString& why);
    // Recording by the day opened a stock's file of the day.
    void dayFileOpened(const QString& path);

private:
    void onAnswer(const QuoteAnswer& answer, const std::string& symbol, QuoteOrigin origin);
    void fail(const QString& why);
    QString open(const QByteArray& path);
    void close();

    RefreshController& controller_;
    RecordWriter writer_;
    QTimer flushTimer_;
    bool failed_ = false;
    QString startNote_;
    QString dayFolder_;
    bool byDay_ = false;    // the open file is the day's file of a stock
    bool byHand_ = false;   // a recording started or stopped by hand has taken over
    QString refused_;       // the day's file that could not be opened or written: not retried

};

}  // namespace duvanto::review
