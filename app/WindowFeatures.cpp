#include "app/WindowFeatures.h"

#include <QAction>
#include <QDate>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

#include "core/QuoteRequest.h"
#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "window/StatusCell.h"
#include "qtsupport/ProgramSettings.h"
#include "recording/RecordsFolder.h"

namespace duvanto::review {

WindowFeatures::WindowFeatures(QuoteWindow& window, RefreshController& controller)
    : window_(window),
      controller_(controller),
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
    // The live session a replay leaves, and how the replay ended: the window says so until
    // the user goes back (恢复实时, or 获取数据 on a stock of their choosing).
    connect(&replay_, &ReplaySource::starting, this, [this] {
        if (!liveBefore_ && !replay_.running())
            liveBefore_ = Live{window_.askedSymbol(), controller_.polling()};
        ended_.reset();
    });
    connect(&replay_, &ReplaySource::ended, this, [this] {
        // The file changed under the replay (cut back, emptied): it did not reach its end.
        const QString cut = replay_.cutShort();
        if (!cut.isEmpty())
            ended_ = QStringLiteral("回放中断：") + cut;
        else if (replay_.position() >= replay_.total())
            ended_ = QStringLiteral("回放结束 %1/%1").arg(replay_.total());
        else
            ended_ = QStringLiteral("回放已停止 %1/%2").arg(replay_.position()).arg(replay_.total());
        contextMenu_.resumeLiveAction()->setEnabled(liveBefore_.has_value());
        showStatus();
    });
    connect(contextMenu_.resumeLiveAction(), &QAction::triggered, this, [this] { resumeLive(); });
    connect(&controller_, &RefreshController::pollingChanged, this, [this](bool polling) {
        // Live polling again, however it was started: the replay's end is no longer the state.
        if (polling && !replay_.running() && (ended_ || liveBefore_)) {
            ended_.reset();
            liveBefore_.reset();
            contextMenu_.resumeLiveAction()->setEnabled(false);
            showStatus();
        }
    });
    // The companion's status names the stock of the live session it follows.
    connect(&controller_, &RefreshController::quoteShown, this, [this](const ShownQuote& shown) {
        if (!shown.replayed() && shown.quote.symbol != shownSymbol_) {
            shownSymbol_ = shown.quote.symbol;
            showStatus();
        }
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

    // Recording by the day: on unless the user turned it off; the folder kept within its bound
    // at each day's file opened (a new day, another stock).
    connect(contextMenu_.recordByDayAction(), &QAction::toggled, this, &WindowFeatures::setRecordByDay);
    connect(&recording_, &RecordingSink::dayFileOpened, this, [this] { pruneRecords(); });
    const bool byDay = ProgramSettings().value(RecordByDayKey(), true).toBool();
    {
        const QSignalBlocker quiet(contextMenu_.recordByDayAction());
        contextMenu_.recordByDayAction()->setChecked(byDay);
    }
    recording_.setDayFolder(byDay ? RecordsFolder() : QString());
}

QString WindowFeatures::RecordsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/records");
}

void WindowFeatures::setRecordByDay(bool on) {
    ProgramSettings().setValue(RecordByDayKey(), on);
    if (contextMenu_.recordByDayAction()->isChecked() != on) {
        const QSignalBlocker quiet(contextMenu_.recordByDayAction());
        contextMenu_.recordByDayAction()->setChecked(on);
    }
    recording_.setDayFolder(on ? RecordsFolder() : QString());
    showStatus();
}

QStringList WindowFeatures::pruneRecords() {
    // The settings are the user's to edit: read within sane bounds.
    QSettings settings = ProgramSettings();
    RecordsBound bound;
    bool ok = false;
    const int days = settings.value(KeepDaysKey(), bound.days).toInt(&ok);
    if (ok)
        bound.days = std::clamp(days, 1, 3650);
    const qlonglong bytes = settings.value(KeepBytesKey(), bound.bytes).toLongLong(&ok);
    if (ok)
        bound.bytes = std::clamp<qlonglong>(bytes, 1LL << 20, 1LL << 50);
    const QStringList removed = PruneRecords(RecordsFolder(), bound, QDate::currentDate());
    if (!removed.isEmpty() && !toldPruned_) {
        toldPruned_ = true;
        contextMenu_.inform(
            QStringLiteral("已删除旧的行情记录"),
            QStringLiteral("为了不占满磁盘，已删除最早几天的自动行情记录：%1。\n"
                           "自动记录保留最近 %2 天、总共不超过 %3 MiB（设置 %4、%5）；"
                           "右键菜单“自动记录行情”可以关掉自动记录。\n记录文件夹：%6")
                .arg(removed.join(QStringLiteral("、")))
                .arg(bound.days)
                .arg(bound.bytes / (1024 * 1024))
                .arg(KeepDaysKey(), KeepBytesKey(), RecordsFolder()));
    }
    return removed;
}

WindowFeatures::~WindowFeatures() = default;

bool WindowFeatures::resumeLive() {
    if (replay_.running() || !liveBefore_)
        return false;
    const Live live = *liveBefore_;
    liveBefore_.reset();
    ended_.reset();
    contextMenu_.resumeLiveAction()->setEnabled(false);
    if (live.symbol.size() == 8)
        window_.setStock(live.symbol.rfind("sh", 0) == 0,
                         QString::fromStdString(live.symbol.substr(2)));
    showStatus();
    if (live.polling)
        window_.pressStart();
    return true;
}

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
    } else if (ended_) {
        // The replay's last frame stays on the window until the user goes back to the market.
        StatusOverride shown;
        shown.text = QString(*ended_ + QStringLiteral("\n右键菜单“恢复实时”回到实时行情")).toStdString();
        shown.tone = StatusTone::Stale;
        shown.toolTip = QStringLiteral("窗口显示的是回放的最后一帧，不是现在的行情。\n"
                                       "恢复实时（Ctrl+Shift+L）：回到回放前的股票；回放前在刷新的，接着刷新。")
                            .toStdString();
        model.setOverride(std::move(shown));
    } else {
        model.setOverride(std::nullopt);
    }
    model.setNotice(recording_.failed() ? RecordingFailedNotice().toStdString() : std::string());
    window_.statusCell().refresh();

    QStringList parts;
    if (replay_.running())
        parts << replay_.statusText();
    else if (ended_)
        parts << *ended_ + QStringLiteral("：右键菜单“恢复实时”（Ctrl+Shift+L）回到实时行情");
    else if (!shownSymbol_.empty())
        parts << QStringLiteral("实时 %1").arg(QString::fromStdString(shownSymbol_));
    if (recording_.recording())
        parts << (recording_.recordingByDay() ? QStringLiteral("自动记录：%1")
                                              : QStringLiteral("记录中：%1"))
                     .arg(recording_.path());
    companion_.setStatus(parts.join(QStringLiteral("    ")));
}

}  // namespace duvanto::review
