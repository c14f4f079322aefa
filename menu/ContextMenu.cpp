#include "menu/ContextMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "companion/Companion.h"
#include "recording/RecordingSink.h"

namespace duvanto::review {

ContextMenu::ContextMenu(QuoteWindow& window, RefreshController& controller,
                             ReplaySource& replay, RecordingSink& recording,
                             Companion& companion)
    : window_(window),
      controller_(controller),
      replay_(replay),
      recording_(recording),
      companion_(companion) {
    setObjectName(QStringLiteral("contextMenu"));
    companionAction_ =
        make("actionCompanion", QStringLiteral("走势与队列"), QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(companionAction_, &QAction::triggered, &companion_, &Companion::show);
    recordAction_ =
        make("actionRecord", QStringLiteral("记录行情…"), QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(recordAction_, &QAction::triggered, this, [this] {
        if (recording_.recording())
            recording_.stop();
        else
            chooseRecording();
    });
    recordByDayAction_ = make("actionRecordByDay", QStringLiteral("自动记录行情"), QKeySequence());
    recordByDayAction_->setCheckable(true);
    recordByDayAction_->setToolTip(
        QStringLiteral("把看过的每只股票每天的行情记到数据文件夹的 records 里（保留最近的天数和总大小有上限）"));
    replayAction_ =
        make("actionReplay", QStringLiteral("回放记录…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(replayAction_, &QAction::triggered, this, &ContextMenu::chooseReplay);
    pauseAction_ =
        make("actionPauseReplay", QStringLiteral("暂停回放"), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(pauseAction_, &QAction::triggered, this, [this] {
        if (replay_.paused())
            replay_.resume();
        else
            replay_.pause();
    });
    stopReplayAction_ =
        make("actionStopReplay", QStringLiteral("停止回放"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(stopReplayAction_, &QAction::triggered, &replay_, &ReplaySource::stop);

    speedGroup_ = new QActionGroup(this);
    const std::pair<ReplaySpeed, const char*> speeds[] = {{ReplaySpeed::Recorded, "原速"},
                                                          {ReplaySpeed::Five, "5 倍速"},
                                                          {ReplaySpeed::Twenty, "20 倍速"},
                                                          {ReplaySpeed::Max, "最快"}};
    int key = Qt::Key_1;
    for (const auto& [speed, name] : speeds) {
        QAction* action = make("actionSpeed", QString::fromUtf8(name),
                               QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key++)));
        action->setObjectName(QStringLiteral("actionSpeed%1").arg(static_cast<int>(speed)));
        action->setCheckable(true);
        action->setActionGroup(speedGroup_);
        connect(action, &QAction::triggered, this, [this, speed = speed] {
            speed_ = speed;
            replay_.setSpeed(speed);
        });
        speedActions_.push_back(action);
    }
    alertsAction_ =
        make("actionAlerts", QStringLiteral("提醒…"), QKeySequence(Qt::CTRL | Qt::Key_T));
    // The same dialog as the companion's menu opens: the orders are the user's, not a window's.
    myOrdersAction_ =
        make("actionMyOrders", QStringLiteral("我的委托…"), QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(myOrdersAction_, &QAction::triggered, &companion_, &Companion::openOrderDialog);
    resumeLiveAction_ =
        make("actionResumeLive", QStringLiteral("恢复实时"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    resumeLiveAction_->setEnabled(false);
    resumeLiveAction_->setToolTip(QStringLiteral("回到回放前的股票；回放前在刷新的，接着刷新"));
    watchlistAction_ =
        make("actionWatchlist", QStringLiteral("自选股…"), QKeySequence(Qt::CTRL | Qt::Key_L));
    addToWatchlistAction_ = make("actionAddToWatchlist", QStringLiteral("加入自选"), QKeySequence());
    aboutAction_ = make("actionAbout", QStringLiteral("关于"), QKeySequence(Qt::Key_F1));
    connect(aboutAction_, &QAction::triggered, this,
            [this] { tell(QStringLiteral("关于 Duvanto"), aboutText()); });

    connect(&replay_, &ReplaySource::changed, this, &ContextMenu::updateActions);
    connect(&recording_, &RecordingSink::changed, this, &ContextMenu::updateActions);
    connect(&window_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu().popup(window_.mapToGlobal(at)); });
    updateActions();
}

ContextMenu::~ContextMenu() {
    delete menu_.data();
}

QAction* ContextMenu::make(const char* objectName, const QString& text,
                             const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window_.addAction(action);
    return action;
}

QMenu& ContextMenu::menu() {
    if (!menu_) {
        menu_ = new QMenu(&window_);
        menu_->setObjectName(QStringLiteral("reviewMenu"));
        // The reason an item is disabled (no recording during a replay) shows on hover.
        menu_->setToolTipsVisible(true);
        menu_->addAction(companionAction_);
        menu_->addSeparator();
        menu_->addAction(recordAction_);
        menu_->addAction(recordByDayAction_);
        menu_->addAction(replayAction_);
        menu_->addAction(pauseAction_);
        menu_->addAction(stopReplayAction_);
        menu_->addAction(resumeLiveAction_);
        QMenu* speedMenu = menu_->addMenu(QStringLiteral("回放速度"));
        speedMenu->setObjectName(QStringLiteral("speedMenu"));
        for (QAction* action : speedActions_) speedMenu->addAction(action);
        menu_->addSeparator();
        menu_->addAction(alertsAction_);
        menu_->addAction(myOrdersAction_);
        menu_->addSeparator();
        menu_->addAction(watchlistAction_);
        menu_->addAction(addToWatchlistAction_);
        menu_->addSeparator();
        menu_->addAction(aboutAction_);
    }
    return *menu_;
}

void ContextMenu::updateActions() {
    const bool replaying = replay_.running();
    if (replaying)
        speed_ = replay_.speed();
    recordAction_->setText(recording_.recording() ? QStringLiteral("停止记录")
                                                  : QStringLiteral("记录行情…"));
    // While a replay runs nothing is recorded: a new recording cannot start, and one under way
    // waits for the live polls after the replay.
    recordAction_->setEnabled(!replaying || recording_.recording());
    const QString recordTip = !replaying ? QString()
                              : recording_.recording()
                                  ? ReplayingNotice() + QStringLiteral("：记录在回放结束后继续")
                                  : ReplayingNotice();
    recordAction_->setToolTip(recordTip.isEmpty() ? recordAction_->text() : recordTip);
    recordAction_->setStatusTip(recordTip);
    pauseAction_->setEnabled(replaying);
    pauseAction_->setText(replay_.paused() ? QStringLiteral("继续回放")
                                           : QStringLiteral("暂停回放"));
    stopReplayAction_->setEnabled(replaying);
    for (QAction* action : speedActions_) {
        action->setChecked(action->objectName() ==
                           QStringLiteral("actionSpeed%1").arg(static_cast<int>(speed_)));
    }
}

QString ContextMenu::suggestedRecordPath() const {
    std::string symbol = controller_.stockSymbol();
    if (symbol.empty())
        symbol = window_.askedSymbol();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QStringLiteral("/records/") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           QString::fromStdString(symbol) + QStringLiteral(".duvrec");
}

QString ContextMenu::aboutText() const {
    return QStringLiteral("Duvanto %1\n许可：MIT\n行情地址：%2")
        .arg(QString::fromLatin1(DUVANTO_VERSION),
             QString::fromStdString(controller_.settings().quoteServiceBase));
}

void ContextMenu::tell(const QString& title, const QString& text) {
    if (messenger_) {
        messenger_(title, text);
        return;
    }
    // Not modal: polling and replay go on while it is open.
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool ContextMenu::recordTo(const QString& path) {
    return recordTo(QFile::encodeName(path));
}

bool ContextMenu::recordTo(const QByteArray& path) {
    const QString why = recording_.start(path);
    if (!why.isEmpty()) {
        tell(QStringLiteral("记录行情"), QStringLiteral("无法记录：%1").arg(why));
        return false;
    }
    if (!recording_.startNote().isEmpty())
        tell(QStringLiteral("记录行情"), recording_.startNote());
    return true;
}

bool ContextMenu::replayFile(const QString& path, ReplaySpeed speed) {
    return replayFile(QFile::encodeName(path), speed);
}

bool ContextMenu::replayFile(const QByteArray& path, ReplaySpeed speed) {
    const QString why = replay_.start(path, speed);
    if (!why.isEmpty()) {
        tell(QStringLiteral("回放记录"), why);
        return false;
    }
    return true;
}

void ContextMenu::chooseRecording() {
    const QString suggested = suggestedRecordPath();
    // A file where the records folder should be: said, not passed over for the current folder,
    // where nothing would look for the recording.
    const QString folder = QFileInfo(suggested).absolutePath();
    const QFileInfo place(folder);
    const bool taken = place.exists() && !place.isDir();
    if (taken || (!chooser_ && !QDir().mkpath(folder))) {
        tell(QStringLiteral("记录行情"),
             QStringLiteral("行情记录文件夹 %1 无法使用（同名的文件占用了它，或无法创建）："
                            "走势图和我的委托只在这里找今天的记录。请移走那个文件后再记录。")
                 .arg(folder));
        return;
    }
    QString path;
    if (chooser_) {
        path = chooser_(FilePurpose::Record, suggested);
    } else {
        path = QFileDialog::getSaveFileName(&window_, QStringLiteral("记录行情"), suggested,
                                            QStringLiteral("行情记录 (*.duvrec);;所有文件 (*)"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    }
    if (!path.isEmpty())
        recordTo(path);
}

void ContextMenu::chooseReplay() {
    const QString folder = QFileInfo(suggestedRecordPath()).absolutePath();
    QString path;
    if (chooser_) {
        path = chooser_(FilePurpose::Replay, folder);
    } else {
        path = QFileDialog::getOpenFileName(&window_, QStringLiteral("回放记录"), folder,
                                            QStringLiteral("行情记录 (*.duvrec);;所有文件 (*)"));
    }
    if (!path.isEmpty())
        replayFile(path, speed_);
}

}  // namespace duvanto::review
