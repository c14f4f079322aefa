#include "app/ReviewDesk.h"

#include <QStringList>

#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "window/StatusCell.h"

namespace duvanto::review {

ReviewDesk::ReviewDesk(QuoteWindow& window)
    : window_(window),
      replay_(window),
      recording_(window.controller()),
      companion_(window),
      actions_(window, replay_, recording_, companion_) {
    setObjectName(QStringLiteral("reviewDesk"));
    connect(&replay_, &ReplaySource::changed, this, &ReviewDesk::showStatus);
    connect(&recording_, &RecordingSink::changed, this, &ReviewDesk::showStatus);
    connect(&replay_, &ReplaySource::finished, this, [this](int total) {
        companion_.setStatus(QStringLiteral("回放结束 %1/%1").arg(total));
    });
    connect(&recording_, &RecordingSink::recordingFailed, this, [this](const QString& why) {
        companion_.setStatus(RecordingFailedNotice() + QStringLiteral("：") + why);
    });
    // The session ends with its window: the recording is closed.
    connect(&window_, &QuoteWindow::closing, &recording_, &RecordingSink::stop);
}

ReviewDesk::~ReviewDesk() = default;

// The status cell: while a replay runs it tells the replay's place instead of the polling's
// state; a recording that stopped on an error leaves a notice until the next recording. The
// companion's status line tells both.
void ReviewDesk::showStatus() {
    StatusModel& model = window_.statusCell().model();
    if (replay_.running()) {
        StatusOverride shown;
        shown.text = replay_.statusText().toStdString();
        shown.tone = replay_.paused() ? StatusTone::Stale : StatusTone::Live;
        QString tip = QStringLiteral("回放 %1").arg(replay_.path());
        // The second line: the recorded gap being skipped (while the shortened wait runs), else
        // why the replayed answer showed nothing (red, as live), else a recording whose end was
        // cut. A failure keeps the cell red and its cause in the tooltip all the same.
        const auto& failure = replay_.failure();
        if (failure) {
            shown.tone = StatusTone::Failing;
            tip += QStringLiteral("\n回放的应答未能显示：") +
                   QString::fromStdString(StatusModel::CauseText(*failure));
            if (!failure->detail.empty())
                tip += QStringLiteral("（%1）").arg(QString::fromStdString(failure->detail));
        }
        if (!replay_.skippedGap().isEmpty()) {
            shown.text += "\n" + replay_.skippedGap().toStdString();
            tip += QStringLiteral("\n记录中超过一分钟的间隔被跳过：") + replay_.skippedGap();
        } else if (failure) {
            shown.text += "\n" + StatusModel::CauseText(*failure);
        } else if (!replay_.endNote().isEmpty()) {
            shown.text += "\n" + QStringLiteral("记录末尾不完整").toStdString();
        }
        if (!replay_.endNote().isEmpty())
            tip += QStringLiteral("\n记录末尾不完整（%1），回放其中全部完整的应答。")
                       .arg(replay_.endNote());
        shown.toolTip = tip.toStdString();
        model.setOverride(std::move(shown));
    } else {
        model.setOverride(std::nullopt);
    }
    model.setNotice(recording_.failed() ? RecordingFailedNotice().toStdString() : std::string());
    window_.statusCell().refresh();

    QStringList parts;
    if (replay_.running())
        parts << replay_.statusText();
    if (recording_.recording())
        parts << QStringLiteral("记录中：%1").arg(recording_.path());
    companion_.setStatus(parts.join(QStringLiteral("    ")));
}

}  // namespace duvanto::review
