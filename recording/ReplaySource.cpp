#include "recording/ReplaySource.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

#include "core/CheckedFile.h"
#include "core/PrintableText.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "qtsupport/QtText.h"

Q_LOGGING_CATEGORY(lcReplay, "duvanto.review")

namespace duvanto::review {
namespace {

constexpr int kUnreadableGapMs = 1500;

// Text from the file (a header line, a name) as it may be shown: controls made visible.
QString Q(const std::string& text) {
    return QString::fromStdString(PrintableText(text));
}

// The time an answer was recorded, "HH:MM:SS", for the status while its refresh shows no quote.
QString RecordedClock(const RecordedAnswer& answer) {
    if (answer.localTime.size() >= 19)
        return Q(answer.localTime.substr(11, 8));
    return {};
}

}  // namespace

std::optional<ReplaySpeed> ParseReplaySpeed(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1"))
        return ReplaySpeed::Recorded;
    if (t == QLatin1String("5"))
        return ReplaySpeed::Five;
    if (t == QLatin1String("20"))
        return ReplaySpeed::Twenty;
    if (t == QLatin1String("max"))
        return ReplaySpeed::Max;
    return std::nullopt;
}

int ReplayWaitMs(const RecordedAnswer& before, const RecordedAnswer& next, ReplaySpeed speed) {
    if (speed == ReplaySpeed::Max)
        return 0;
    const auto from = MillisecondsOfDay(before.localTime);
    const auto to = MillisecondsOfDay(next.localTime);
    long long gap = kUnreadableGapMs;
    if (from && to && *to >= *from)
        gap = *to - *from;
    if (gap > kLongGapMs)
        return kSkippedGapWaitMs;
    return static_cast<int>(gap / static_cast<int>(speed));
}

QString SkippedGapText(const RecordedAnswer& before, const RecordedAnswer& next) {
    const auto from = MillisecondsOfDay(before.localTime);
    const auto to = MillisecondsOfDay(next.localTime);
    if (!from || !to || *to < *from || *to - *from <= kLongGapMs)
        return {};
    return QStringLiteral("跳过 %1–%2").arg(RecordedClock(before), RecordedClock(next));
}

QString ReplayStatusText(int position, int total, const QString& quoteTime, bool paused) {
    QString text = QStringLiteral("回放 %1/%2").arg(position).arg(total);
    if (!quoteTime.isEmpty())
        text += QLatin1Char(' ') + quoteTime;
    if (paused)
        text += QStringLiteral("（已暂停）");
    return text;
}

ReplaySource::ReplaySource(RefreshController& controller) : controller_(controller) {
    setObjectName(QStringLiteral("replaySource"));
    connect(&controller_, &RefreshController::quoteShown, this, &ReplaySource::onQuote);
    // The last word on a refresh: the time of its quote is known by then.
    connect(&controller_, &RefreshController::refreshOutcome, this, &ReplaySource::onRefreshEnded);
}

ReplaySource::~ReplaySource() {
    // Running, it is the controller's source.
    if (running_) {
        controller_.stop();
        controller_.setPollSource(nullptr);
    }
}

QString ReplaySource::statusText() const {
    return ReplayStatusText(position_, total(), quoteTime_, paused_);
}

QString ReplaySource::start(const QString& path, ReplaySpeed speed) {
    return start(QFile::encodeName(path), speed);
}

QString ReplaySource::start(const QByteArray& path, ReplaySpeed speed) {
    const QString shown = QFile::decodeName(path);
    // A pass over the answers' header lines, bodies skipped: the count for the status, and the
    // refusal of anything that is not a recording before anything changes. Neither this nor the
    // reading blocks on a pipe or a device: they are refused before they are opened.
    const RecordSummary summary = SummariseRecord(path.toStdString());
    auto refuse = [&shown](const QString& why) {
        return QStringLiteral("无法回放 %1：\n%2\n窗口未作任何改动。").arg(shown, why);
    };
    if (!summary.ok) {
        if (summary.openFault != OpenFault::None)
            return refuse(QStringLiteral("%1。").arg(Q(OpenFaultTextChinese(summary.openFault))));
        return refuse(QStringLiteral("这不是行情记录（%1）。").arg(Q(summary.error)));
    }
    if (summary.answers <= 0) {
        if (!summary.endNote.empty())
            return refuse(QStringLiteral("记录中没有完整的行情（%1）。").arg(Q(summary.endNote)));
        return refuse(QStringLiteral("记录中没有行情。"));
    }
    auto reader = std::make_unique<RecordReader>();
    RecordedAnswer first;
    if (!reader->open(path.toStdString()) || !reader->next(first))
        return refuse(QStringLiteral("文件无法读取（%1）。")
                          .arg(Q(reader->error().empty() ? reader->endNote() : reader->error())));
    Q_EMIT starting();
    stop();
    controller_.stop();
    reader_ = std::move(reader);
    current_ = RecordedAnswer();
    next_ = std::move(first);
    haveNext_ = true;
    total_ = static_cast<int>(std::min<long long>(summary.answers, INT_MAX));
    position_ = 0;
    speed_ = speed;
    running_ = true;
    paused_ = false;
    path_ = shown;
    symbol_.clear();
    quoteTime_.clear();
    skipped_.clear();
    failure_.reset();
    endNote_ = Q(summary.endNote);
    announced_ = total_;
    cutShort_.clear();
    damageNote_ = summary.damaged > 0
                      ? QStringLiteral("记录中有 %1 处损坏（%2 字节），已跳过，回放其余完整的应答")
                            .arg(summary.damaged)
                            .arg(summary.damagedBytes)
                      : QString();
    controller_.setPollSource(this);
    qCInfo(lcReplay).noquote() << "replaying" << total_ << "answers from" << Q(shown.toStdString());
    if (summary.damaged > 0)
        qCWarning(lcReplay).noquote()
            << "the recording" << Q(shown.toStdString()) << "has" << summary.damaged
            << "damaged stretches in the middle (" << summary.damagedBytes
            << "bytes; first:" << Q(summary.damageNote) << "): they are passed over";
    if (!endNote_.isEmpty())
        qCWarning(lcReplay).noquote()
            << "the recording" << shown << "ends cut short (" << endNote_
            << "): its" << total_ << "whole answers are replayed";
    Q_EMIT changed();
    if (controller_.busy()) {
        // A live poll is still out: its answer must not land in the replay. The replay starts
        // when that poll has ended.
        startPending_ = true;
        return {};
    }
    begin();
    return {};
}

void ReplaySource::begin() {
    startPending_ = false;
    askForNextRecordedStock();
    // The same Start as a live session, from a fresh session as after Load: nothing the window
    // showed before carries into the replay.
    controller_.startAfreshNextTime();
    controller_.start();
}

bool ReplaySource::readNext() {
    haveNext_ = position_ < total_ && reader_ && reader_->next(next_);
    if (!haveNext_) {
        next_ = RecordedAnswer();
        // The file ended before the count its first pass found (it was cut back or emptied
        // since): the end is here, and the user is told it was not the recording's end.
        if (position_ < announced_ && cutShort_.isEmpty()) {
            cutShort_ = QStringLiteral("记录文件在回放中被改动（变短或被清空），只回放了 %1/%2 条")
                            .arg(position_)
                            .arg(announced_);
            qCWarning(lcReplay).noquote()
                << "the recording" << path_ << "changed during the replay: it ended after"
                << position_ << "of the" << announced_ << "answers counted at the start";
        }
        total_ = position_;
    }
    return haveNext_;
}

const RecordedAnswer* ReplaySource::nextAnswer() {
    if (!running_ || !haveNext_)
        return nullptr;
    std::swap(current_, next_);
    ++position_;
    readNext();
    quoteTime_ = RecordedClock(current_);  // until its quote shows
    return &current_;
}

std::chrono::milliseconds ReplaySource::nextPollWait() const {
    if (position_ <= 0 || !haveNext_)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(ReplayWaitMs(current_, next_, speed_));
}

bool ReplaySource::pollsHeld() const {
    return !running_ || paused_ || !haveNext_;
}

long long ReplaySource::answerReceivedMs() const {
    if (position_ <= 0)
        return -1;
    return MillisecondsOfDay(current_.localTime).value_or(-1);
}

void ReplaySource::onQuote(const ShownQuote& shown) {
    if (running_ && !startPending_)
        quoteTime_ = Q(QuoteClock(shown.quote));
}

void ReplaySource::onRefreshEnded(const RefreshOutcome& outcome) {
    if (!running_)
        return;
    if (startPending_) {
        // The live poll that was out when the replay was asked for has ended.
        controller_.stop();
        QTimer::singleShot(0, this, [this] {
            if (running_ && startPending_)
                begin();
        });
        return;
    }
    // A replayed answer that shows nothing fails as the live one did: the status says why.
    if (outcome.cause == RefreshCause::Quote)
        failure_.reset();
    else
        failure_ = outcome;
    skipped_ = haveNext_ ? SkippedGapText(current_, next_) : QString();
    if (!skipped_.isEmpty())
        qCInfo(lcReplay).noquote() << "replay skips the recorded gap" << skipped_.mid(3);
    Q_EMIT progress(position_, total_, quoteTime_);
    if (!haveNext_) {
        const int all = total_;
        stop();
        Q_EMIT finished(all);
        return;
    }
    Q_EMIT changed();
    askForNextRecordedStock();
}

// A feed shows only answers for the stock it asks for, so the polls ask for the stock of the
// next recorded answer, as the user who changed it while recording did; what shows the feed
// hears of each change.
void ReplaySource::askForNextRecordedStock() {
    if (!haveNext_)
        return;
    const std::optional<std::string_view> named = StatementSymbol(next_.body);
    if (!named || named->size() < 3)
        return;
    const QString symbol = QString::fromLatin1(named->data(), static_cast<qsizetype>(named->size()))
                               .toLower();
    const bool shanghai = symbol.startsWith(QLatin1String("sh"));
    if (!shanghai && !symbol.startsWith(QLatin1String("sz")))
        return;
    symbol_ = symbol.toStdString();
    Q_EMIT recordedStock(shanghai, symbol.mid(2));
}

void ReplaySource::pause() {
    if (!running_ || paused_)
        return;
    paused_ = true;
    controller_.repace();
    Q_EMIT changed();
}

void ReplaySource::resume() {
    if (!running_ || !paused_)
        return;
    paused_ = false;
    controller_.repace();
    Q_EMIT changed();
}

void ReplaySource::setSpeed(ReplaySpeed speed) {
    speed_ = speed;
    // While paused too: the first wait after the resume is at the new speed.
    controller_.repace();
    Q_EMIT changed();
}

void ReplaySource::stop() {
    if (!running_)
        return;
    running_ = false;
    paused_ = false;
    startPending_ = false;
    controller_.stop();
    // Before anything else can poll: a replayed answer still out is dropped here.
    controller_.setPollSource(nullptr);
    // The first live Start after a replay starts afresh too.
    controller_.startAfreshNextTime();
    reader_.reset();
    current_ = RecordedAnswer();
    next_ = RecordedAnswer();
    haveNext_ = false;
    Q_EMIT changed();
    Q_EMIT ended();
}

}  // namespace duvanto::review
