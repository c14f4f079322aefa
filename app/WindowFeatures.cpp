#include "app/WindowFeatures.h"

#include <QStringList>

#include "core/QuoteRequest.h"
#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "window/StatusCell.h"

namespace duvanto::review {

WindowFeatures::WindowFeatures(QuoteWindow& window, RefreshController& controller)
    : window_(window),
      replay_(controller),
      recording_(controller),
      orders_(controller),
      companion_(window, controller, orders_),
      contextMenu_(window, controller, replay_, recording_, companion_) {
    setObjectName(QStringLiteral("windowFeatures"));
    // The window's own Stop ends the replay.
    connect(&window_, &QuoteWindow::stopPressed, &replay_, &ReplaySource::stop);
    // The code box shows the stock the replay is on, as it showed the user's while recording.
    connect(&replay_, &ReplaySource::recordedStock, &window_,
            [this](bool shanghai, const QString& code) {
                if (ComposeStockSymbol(shanghai, code.toStdString()) != window_.askedSymbol())
                    window_.setStock(shanghai, code);
            });
    connect(&replay_, &ReplaySource::changed, this, &WindowFeatures::showStatus);
    connect(&recording_, &RecordingSink::changed, this, &WindowFeatures::showStatus);
    connect(&replay_, &ReplaySource::finished, this, [this](int total) {
        const QString cut = replay_.cutShort();
        companion_.setStatus(cut.isEmpty() ? QStringLiteral("回放结束 %1/%1").arg(total)
                                           : QStringLiteral("回放中断：") + cut);
        // The cell too: the replay did not reach its end.
        window_.statusCell().model().setNotice(cut.isEmpty() ? std::string() : "回放中断");
        window_.statusCell().refresh();
    });
    connect(&recording_, &RecordingSink::recordingFailed, this, [this](const QString& why) {
        companion_.setStatus(RecordingFailedNotice() + QStringLiteral("：") + why);
    });
    // An order is placed against the quote the companion's chart shows.
    orders_.setQuoteInView([this] { return companion_.chart().quoteInView(); });
    // The session ends with its window: the orders are kept, the companion closes, the
    // recording is closed.
    connect(&window_, &QuoteWindow::closing, &orders_, &orders::OrderTracker::save);
    connect(&window_, &QuoteWindow::closing, &companion_, &Companion::close);
    connect(&window_, &QuoteWindow::closing, &recording_, &RecordingSink::stop);
}

WindowFeatures::~WindowFeatures() = default;

// The status cell: while a replay runs it tells the replay's place instead of the polling's
// state; a recording that stopped on an error leaves a notice until the next recording. The
// companion's status line tells both.
void WindowFeatures::showStatus() {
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
        } else if (!replay_.damageNote().isEmpty()) {
            shown.text += "\n" + QStringLiteral("记录中有损坏").toStdString();
        }
        if (!replay_.endNote().isEmpty())
            tip += QStringLiteral("\n记录末尾不完整（%1），回放其中全部完整的应答。")
                       .arg(replay_.endNote());
        if (!replay_.damageNote().isEmpty())
            tip += QStringLiteral("\n") + replay_.damageNote() + QStringLiteral("。");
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
