#include "ui/review/RecordingSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "ui/RefreshController.h"

Q_LOGGING_CATEGORY(lcRecording, "duvanto.review")

namespace duvanto::review {
namespace {

constexpr int kFlushMs = 1000;  // the buffer goes to the disk at least this often

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

RecordingSink::RecordingSink(RefreshController& controller) : controller_(controller) {
    setObjectName(QStringLiteral("recordingSink"));
    // The answer's bytes, as received: the recording keeps what came, not what was shown.
    connect(&controller_, &RefreshController::answerReceived, this, &RecordingSink::onAnswer);
    flushTimer_.setInterval(kFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &RecordingSink::flush);
}

RecordingSink::~RecordingSink() = default;  // the writer closes the file

QString RecordingSink::path() const {
    return Q(writer_.path());
}

QString RecordingSink::start(const QString& path) {
    stop();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writer_.open(QFile::encodeName(path).toStdString())) {
        const QString why = Q(writer_.error());
        writer_.close();
        Q_EMIT changed();
        return why;
    }
    qCInfo(lcRecording) << "recording to" << path;
    failed_ = false;
    flushTimer_.start();
    Q_EMIT changed();
    return {};
}

void RecordingSink::stop() {
    if (!writer_.isOpen())
        return;
    flushTimer_.stop();
    if (!writer_.close()) {
        fail(Q(writer_.error()));
        return;
    }
    Q_EMIT changed();
}

void RecordingSink::flush() {
    if (writer_.isOpen() && !writer_.flush())
        fail(Q(writer_.error()));
}

void RecordingSink::fail(const QString& why) {
    flushTimer_.stop();
    writer_.close();
    failed_ = true;
    qCWarning(lcRecording) << "recording stopped:" << why;
    Q_EMIT changed();
    Q_EMIT recordingFailed(why);
}

void RecordingSink::onAnswer(const QuoteAnswer& answer, const std::string&) {
    // A replay's answers are not recorded again; failures brought no answer to record.
    if (!writer_.isOpen() || controller_.pollSource() || !answer.answered())
        return;
    const RecordedAnswer recorded{LocalTimeNow(), answer.status, answer.contentType.toStdString(),
                                  answer.body.toStdString()};
    if (!writer_.append(recorded))
        fail(Q(writer_.error()));
}

}  // namespace duvanto::review
