#include "recording/RecordingSink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/PrintableText.h"
#include "feed/RefreshController.h"
#include "qtsupport/QtText.h"

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcRecording, "duvanto.review")

namespace duvanto::review {
namespace {

constexpr int kFlushMs = 1000;  // the buffer goes to the disk at least this often

// Text of the file system or of a file as it may be shown: controls made visible.
QString Q(const std::string& text) {
    return QString::fromStdString(PrintableText(text));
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
    return QFile::decodeName(rawPath());
}

bool FolderOfExists(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : path.left(slash);
    struct stat info {};
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString RecordingSink::start(const QString& path) {
    return start(QFile::encodeName(path));
}

QString RecordingSink::start(const QByteArray& path) {
    byHand_ = true;
    return open(path);
}

QString RecordingSink::open(const QByteArray& path) {
    close();
    const QString shown = QFile::decodeName(path);
    if (controller_.origin() == QuoteOrigin::Replay) {
        // A replay's answers are never recorded, and a file made now would stay empty.
        Q_EMIT changed();
        return ReplayingNotice();
    }
    // The folder is the user's to make: a mistyped path must not grow folders anywhere.
    if (!FolderOfExists(path)) {
        Q_EMIT changed();
        return QStringLiteral("文件夹不存在：%1").arg(QFileInfo(shown).absolutePath());
    }
    if (!writer_.open(path.toStdString())) {
        const bool locked = writer_.lockedByAnother();
        const QString why =
            locked ? QStringLiteral("记录文件正被另一窗口使用：%1").arg(shown) : Q(writer_.error());
        writer_.close();
        if (locked)
            qCWarning(lcRecording).noquote()
                << "not recording:" << shown << "is held by another window";
        Q_EMIT changed();
        return why;
    }
    startNote_.clear();
    if (!writer_.besideNote().empty()) {
        startNote_ = QStringLiteral("%1 的末尾有损坏，它保持原样；本次记录写入新文件 %2。")
                         .arg(shown, RecordingSink::path());
        qCWarning(lcRecording).noquote()
            << "the recording" << shown << "cannot be continued safely:" << Q(writer_.besideNote());
    }
    if (!writer_.repairNote().empty())
        qCWarning(lcRecording).noquote()
            << "the recording" << QFile::decodeName(rawPath())
            << "was checked before appending:" << Q(writer_.repairNote());
    qCInfo(lcRecording).noquote() << "recording to" << shown;
    failed_ = false;
    flushTimer_.start();
    Q_EMIT changed();
    return {};
}

void RecordingSink::stop() {
    byHand_ = true;
    close();
}

void RecordingSink::close() {
    byDay_ = false;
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
    // A day's file that failed is not tried again at every answer (a full disk stays full).
    if (byDay_)
        refused_ = path();
    byDay_ = false;
    flushTimer_.stop();
    writer_.close();
    failed_ = true;
    qCWarning(lcRecording) << "recording stopped:" << why;
    Q_EMIT changed();
    Q_EMIT recordingFailed(why);
}

QString RecordingSink::DayFileName(const QDate& date, const std::string& symbol) {
    // The symbol names a file: nothing but the form the window asks for.
    static const QRegularExpression form(QStringLiteral("^(sh|sz)[0-9]{6}$"));
    const QString stock = QString::fromStdString(symbol);
    if (!date.isValid() || !form.match(stock).hasMatch())
        return {};
    return date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') + stock +
           QStringLiteral(".duvrec");
}

void RecordingSink::setDayFolder(const QString& folder) {
    dayFolder_ = folder;
    byHand_ = false;
    refused_.clear();
    if (folder.isEmpty() && byDay_)
        close();
}

void RecordingSink::onAnswer(const QuoteAnswer& answer, const std::string& symbol,
                             QuoteOrigin origin) {
    // A replay's answers are not recorded again; failures brought no answer to record.
    if (origin == QuoteOrigin::Replay || !answer.answered())
        return;
    if (!dayFolder_.isEmpty() && !byHand_) {
        const QString name = DayFileName(QDate::currentDate(), symbol);
        const QString wanted = name.isEmpty() ? QString() : dayFolder_ + QLatin1Char('/') + name;
        if (!wanted.isEmpty() && wanted != refused_ && !(byDay_ && path() == wanted)) {
            QDir().mkpath(dayFolder_);
            const QString why = open(QFile::encodeName(wanted));
            if (why.isEmpty()) {
                byDay_ = true;
                Q_EMIT dayFileOpened(wanted);
            } else {
                refused_ = wanted;
                qCWarning(lcRecording).noquote() << "not recording the day:" << why;
            }
        }
    }
    if (!writer_.isOpen())
        return;
    const RecordedAnswer recorded{LocalTimeNow(), answer.status, answer.contentType.toStdString(),
                                  answer.body.toStdString()};
    if (!writer_.append(recorded))
        fail(Q(writer_.error()));
}

}  // namespace duvanto::review
