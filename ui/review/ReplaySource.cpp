#include "ui/review/ReplaySource.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "ui/QuoteWindow.h"

Q_LOGGING_CATEGORY(lcReplay, "duvanto.review")

namespace duvanto::review {
namespace {

constexpr int kUnreadableGapMs = 1500;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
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
    return static_cast<int>(gap / static_cast<int>(speed));
}

QString ReplayStatusText(int position, int total, const QString& quoteTime, bool paused) {
    QString text = QStringLiteral("回放 %1/%2").arg(position).arg(total);
    if (!quoteTime.isEmpty())
        text += QLatin1Char(' ') + quoteTime;
    if (paused)
        text += QStringLiteral("（已暂停）");
    return text;
}

ReplaySource::ReplaySource(QuoteWindow& window)
    : window_(window), controller_(window.controller()) {
    setObjectName(QStringLiteral("replaySource"));
    connect(&controller_, &RefreshController::quoteShown, this, &ReplaySource::onQuote);
    // The last word on a refresh: the time of its quote is known by then.
    connect(&controller_, &RefreshController::refreshOutcome, this, &ReplaySource::onRefreshEnded);
    // The window's own Stop ends the replay.
    connect(&window_, &QuoteWindow::stopPressed, this, &ReplaySource::stop);
}

ReplaySource::~ReplaySource() {
    if (controller_.pollSource() == this) {
        controller_.stop();
        controller_.setPollSource(nullptr);
    }
}

QString ReplaySource::statusText() const {
    return ReplayStatusText(position_, total(), quoteTime_, paused_);
}

QString ReplaySource::start(const QString& path, ReplaySpeed speed) {
    // The whole file is read and checked before anything changes.
    std::string error;
    std::optional<std::vector<RecordedAnswer>> answers =
        ReadAnswers(QFile::encodeName(path).toStdString(), &error);
    if (!answers || answers->empty()) {
        QString why;
        if (answers)
            why = QStringLiteral("记录中没有行情。");
        else if (!QFileInfo(path).isReadable())
            why = QStringLiteral("文件无法读取（%1）。").arg(Q(error));
        else
            why = QStringLiteral("这不是行情记录，或记录不完整、已损坏（%1）。").arg(Q(error));
        return QStringLiteral("无法回放 %1：\n%2\n窗口未作任何改动。").arg(path, why);
    }
    stop();
    controller_.stop();
    answers_ = std::move(*answers);
    position_ = 0;
    speed_ = speed;
    running_ = true;
    paused_ = false;
    path_ = path;
    quoteTime_.clear();
    controller_.setPollSource(this);
    qCInfo(lcReplay) << "replaying" << total() << "answers from" << path;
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
    // The same Start as a live session: the queue columns shown, the first refresh at once.
    controller_.start();
}

const RecordedAnswer* ReplaySource::nextAnswer() {
    if (!running_ || position_ >= total())
        return nullptr;
    const RecordedAnswer& answer = answers_[static_cast<std::size_t>(position_++)];
    quoteTime_ = RecordedClock(answer);  // until its quote shows
    return &answer;
}

std::chrono::milliseconds ReplaySource::nextPollWait() const {
    if (position_ <= 0 || position_ >= total())
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(ReplayWaitMs(answers_[static_cast<std::size_t>(position_ - 1)],
                                                  answers_[static_cast<std::size_t>(position_)],
                                                  speed_));
}

bool ReplaySource::pollsHeld() const {
    return !running_ || paused_ || position_ >= total();
}

void ReplaySource::onQuote(const QuoteSnapshot& quote) {
    if (running_ && !startPending_)
        quoteTime_ = Q(QuoteClock(quote));
}

void ReplaySource::onRefreshEnded(const RefreshOutcome&) {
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
    Q_EMIT progress(position_, total(), quoteTime_);
    if (position_ >= total()) {
        const int all = total();
        stop();
        Q_EMIT finished(all);
        return;
    }
    Q_EMIT changed();
    askForNextRecordedStock();
}

// The window asks for the stock in its code box and shows only answers for that stock, so the
// box follows the recording, as it followed the user who changed it while recording.
void ReplaySource::askForNextRecordedStock() {
    if (position_ >= total())
        return;
    const std::optional<std::string_view> named =
        StatementSymbol(answers_[static_cast<std::size_t>(position_)].body);
    if (!named || named->size() < 3)
        return;
    const QString symbol = QString::fromLatin1(named->data(), static_cast<qsizetype>(named->size()))
                               .toLower();
    const bool shanghai = symbol.startsWith(QLatin1String("sh"));
    if (!shanghai && !symbol.startsWith(QLatin1String("sz")))
        return;
    if (symbol.toStdString() == window_.askedSymbol())
        return;
    window_.setStock(shanghai, symbol.mid(2));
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
    controller_.setPollSource(nullptr);
    answers_.clear();
    answers_.shrink_to_fit();
    Q_EMIT changed();
    Q_EMIT ended();
}

}  // namespace duvanto::review
