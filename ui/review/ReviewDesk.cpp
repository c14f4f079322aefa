/*
 * Adds recording, replay and the companion chart to the quote window, through actions shared by a
 * context menu and shortcuts. Each answer passes through onAnswer, which keeps its text and may
 * record its bytes; onRefreshEnded then feeds the chart and, in a replay, sets the wait for the
 * next answer. A replay puts its own exchange factory and timer interval into the controller, and
 * stopReplay takes both back out. Code that changes the recording, pause or speed state has to
 * call updateActions and showStatus as needed, since the menu texts and status lines are not
 * derived by themselves.
 */
#include "ui/review/ReviewDesk.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include "core/QuoteRequest.h"
#include "ui/net/QuoteBody.h"
#include "ui/RefreshController.h"
#include "ui/StatusCell.h"
#include "ui/review/CompanionWindow.h"
#include "ui/review/QueueEstimate.h"

Q_LOGGING_CATEGORY(lcReview, "duvanto.review")

namespace duvanto::review {
namespace {

constexpr int kFlushMs = 1000;  // a recording's buffer goes to the disk at least this often
// Stands in for the recorded gap, in milliseconds, when either time cannot be read or the second
// is the earlier one. It is divided by the speed like a real gap.
constexpr int kUnreadableGapMs = 1500;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The recording's reader and writer take the path as bytes, so it is put into the platform's file
// name encoding here rather than passed as UTF-8 text.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// An exchange that answers from the replay instead of the network, as the network would: later,
// from the event loop, exactly once.
class ReplayExchange final : public QuoteExchange {
public:
    explicit ReplayExchange(ReviewDesk& desk) : desk_(desk) {}

    bool send(const QuoteRequest&) override {
        // Taking an answer also moves the replay on by one, so each send uses up one recorded
        // answer. Without one left, send() reports failure and finished() is not emitted.
        std::optional<RecordedAnswer> recorded = desk_.takeReplayAnswer();
        if (!recorded)
            return false;
        QuoteAnswer answer;
        answer.status = recorded->status;
        answer.contentType = QByteArray::fromStdString(recorded->contentType);
        answer.body = QByteArray::fromStdString(recorded->body);
        // The recording holds undecoded bytes, so the text is made here from the body and its
        // recorded content type.
        answer.text = DecodeQuoteBody(answer.body, answer.contentType);
        // With this exchange as the timer's context, the callback is dropped if the exchange is
        // destroyed first.
        QTimer::singleShot(0, this,
                           [this, answer = std::move(answer)] { Q_EMIT finished(answer); });
        return true;
    }

private:
    // Not owned: the desk has to outlive the exchanges its factory makes.
    ReviewDesk& desk_;
};

// The quote time of a recorded answer (field 31, ASCII in every encoding the service uses), or
// the time it was recorded when the record has none.
QString QuoteTimeOf(const RecordedAnswer& answer) {
    // Only the time is wanted, so the symbol is left empty. A record whose prices are not numbers
    // gives no poll and falls through to the recorded time.
    if (const auto poll = ChartPollFromResponse(answer.body, {}); poll && !poll->time.empty())
        return Q(poll->time);
    // The clock is the eight characters from offset 11, hence at least 19 characters.
    if (answer.localTime.size() >= 19)
        return Q(answer.localTime.substr(11, 8));
    return {};
}

// The symbol a recorded answer's first statement names ("var hq_str_sz002066=..." gives
// "sz002066"), lower case; empty when it names none.
std::string RecordedSymbol(std::string_view body) {
    const std::string_view statement = body.substr(0, body.find(';'));
    const std::size_t eq = statement.find('=');
    if (eq == std::string_view::npos)
        return {};
    const std::string_view name = statement.substr(0, eq);
    // The 7 added below is the length of this prefix. Whatever stands before it, such as "var ",
    // is ignored.
    const std::size_t prefix = name.rfind("hq_str_");
    if (prefix == std::string_view::npos)
        return {};
    std::string symbol(name.substr(prefix + 7));
    while (!symbol.empty() && (symbol.back() == ' ' || symbol.back() == '\t')) symbol.pop_back();
    // Plain ASCII lowering, independent of the locale, because the result is compared with "sh"
    // and "sz" and with the composed symbol.
    for (char& c : symbol) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return symbol;
}

}  // namespace

// Position 12 of 240 at 10:15:03, paused, gives "回放 12/240 10:15:03（已暂停）". An empty time leaves
// out its space as well.
QString ReplayStatusText(int position, int total, const QString& quoteTime, bool paused) {
    QString text = QStringLiteral("回放 %1/%2").arg(position).arg(total);
    if (!quoteTime.isEmpty())
        text += QLatin1Char(' ') + quoteTime;
    if (paused)
        text += QStringLiteral("（已暂停）");
    return text;
}

// Spaces around the text and its case do not matter, so " MAX " is accepted; a speed outside the
// four, such as "2", gives nullopt.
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
    // Answered before the division below, so Max never serves as a divisor.
    if (speed == ReplaySpeed::Max)
        return 0;
    const auto from = MillisecondsOfDay(before.localTime);
    const auto to = MillisecondsOfDay(next.localTime);
    long long gap = kUnreadableGapMs;
    if (from && to && *to >= *from)
        gap = *to - *from;
    // The enumerator's integer value is the divisor: with a value of 5, a gap of 3000 ms becomes
    // 600 ms. The remainder is dropped.
    return static_cast<int>(gap / static_cast<int>(speed));
}

// The window's boxes and buttons must exist by now: they are looked up once here, and those added
// later get neither the menu policy nor the event filter. The status cell may be null.
ReviewDesk::ReviewDesk(QWidget& window, RefreshController& controller, StatusCell* status)
    : window_(window), controller_(controller), status_(status) {
    setObjectName(QStringLiteral("reviewDesk"));
    // The menu comes up anywhere on the window but in the code box, which keeps its editing
    // menu; the other text boxes are display cells and pass the request on to the window.
    window_.setContextMenuPolicy(Qt::CustomContextMenu);
    for (QLineEdit* box : window_.findChildren<QLineEdit*>()) {
        if (box->objectName() != QLatin1String("Text3_0"))
            box->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // A disabled button swallows the request, so the designed disabled buttons hand it over.
    for (QAbstractButton* button : window_.findChildren<QAbstractButton*>())
        button->installEventFilter(this);
    connect(&window_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu().popup(window_.mapToGlobal(at)); });
    // Watched for its Close event, which ends the recording.
    window_.installEventFilter(this);

    buildActions();
    // onAnswer only stores the text; the chart takes it in onRefreshEnded, once the refresh is
    // known to have completed.
    connect(&controller_, &RefreshController::answerReceived, this, &ReviewDesk::onAnswer);
    connect(&controller_, &RefreshController::refreshEnded, this, &ReviewDesk::onRefreshEnded);
    // stopReplay returns at once when no replay runs, so in a live session this click changes
    // nothing here.
    if (auto* stop = window_.findChild<QPushButton*>(QStringLiteral("Command2")))
        connect(stop, &QPushButton::clicked, this, &ReviewDesk::stopReplay);
    // Only the interval is set; startRecording starts the timer and the end of a recording stops
    // it.
    flushTimer_.setInterval(kFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &ReviewDesk::flushRecording);
}

ReviewDesk::~ReviewDesk() {
    // The main window is the companion's parent and may have deleted it already; the guarded
    // pointer is then null and the delete does nothing. Otherwise it must go here, before series_,
    // because its chart holds a pointer to that series.
    delete companion_.data();
}

bool ReviewDesk::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed: it goes on to the window after the recording has been closed.
    if (watched == &window_ && event->type() == QEvent::Close) {
        // The session ends with its window: the recording is closed and the companion goes.
        stopRecording();
        if (companion_)
            companion_->close();
    }
    if (event->type() == QEvent::ContextMenu && watched != &window_) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // An enabled button keeps its normal handling; only for a disabled one is the menu opened
        // here and the event consumed.
        if (button && !button->isEnabled()) {
            menu().popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ReviewDesk::buildActions() {
    // The desk owns each action, while adding it to the window is what makes its shortcut work
    // there. companion() later copies the window's list of actions, so an action made this way
    // reaches both windows.
    auto make = [this](const char* objectName, const QString& text, const QKeySequence& keys) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(objectName));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        window_.addAction(action);
        return action;
    };
    companionAction_ =
        make("actionCompanion", QStringLiteral("走势与队列"), QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(companionAction_, &QAction::triggered, this, &ReviewDesk::showCompanion);
    recordAction_ =
        make("actionRecord", QStringLiteral("记录行情…"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // One action for both directions; updateActions changes its text to match what the next
    // trigger will do.
    connect(recordAction_, &QAction::triggered, this, [this] {
        if (recording())
            stopRecording();
        else
            chooseRecording();
    });
    replayAction_ =
        make("actionReplay", QStringLiteral("回放记录…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(replayAction_, &QAction::triggered, this, &ReviewDesk::chooseReplay);
    pauseAction_ =
        make("actionPauseReplay", QStringLiteral("暂停回放"), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(pauseAction_, &QAction::triggered, this, [this] {
        if (paused_)
            resumeReplay();
        else
            pauseReplay();
    });
    stopReplayAction_ =
        make("actionStopReplay", QStringLiteral("停止回放"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(stopReplayAction_, &QAction::triggered, this, &ReviewDesk::stopReplay);

    speedGroup_ = new QActionGroup(this);
    const std::pair<ReplaySpeed, const char*> speeds[] = {{ReplaySpeed::Recorded, "原速"},
                                                          {ReplaySpeed::Five, "5 倍速"},
                                                          {ReplaySpeed::Twenty, "20 倍速"},
                                                          {ReplaySpeed::Max, "最快"}};
    // The keys count up with the table, so Ctrl+1 to Ctrl+4 follow the order of the speeds above.
    int key = Qt::Key_1;
    for (const auto& [speed, name] : speeds) {
        QAction* action = make("actionSpeed", QString::fromUtf8(name),
                               QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key++)));
        // Replaces the name given by make(). updateActions finds the action for the current speed
        // by this name, so the two patterns must stay the same.
        action->setObjectName(QStringLiteral("actionSpeed%1").arg(static_cast<int>(speed)));
        action->setCheckable(true);
        action->setChecked(speed == speed_);
        action->setActionGroup(speedGroup_);
        // triggered comes from the user's choice and not from setChecked, so the check marks set
        // in updateActions do not call back into setReplaySpeed.
        connect(action, &QAction::triggered, this,
                [this, speed = speed] { setReplaySpeed(speed); });
        speedActions_.push_back(action);
    }
    aboutAction_ = make("actionAbout", QStringLiteral("关于"), QKeySequence(Qt::Key_F1));
    connect(aboutAction_, &QAction::triggered, this,
            [this] { tell(QStringLiteral("关于 Duvanto"), aboutText()); });
    // Comes last because it uses the record, pause, stop and speed actions without checking that
    // they exist.
    updateActions();
}

// Built on first use and then kept. The entries are the shared actions themselves, so
// updateActions changes the menu without rebuilding it.
QMenu& ReviewDesk::menu() {
    if (!menu_) {
        menu_ = new QMenu(&window_);
        menu_->setObjectName(QStringLiteral("reviewMenu"));
        menu_->addAction(companionAction_);
        menu_->addSeparator();
        menu_->addAction(recordAction_);
        menu_->addAction(replayAction_);
        menu_->addAction(pauseAction_);
        menu_->addAction(stopReplayAction_);
        QMenu* speedMenu = menu_->addMenu(QStringLiteral("回放速度"));
        speedMenu->setObjectName(QStringLiteral("speedMenu"));
        for (QAction* action : speedActions_) speedMenu->addAction(action);
        menu_->addSeparator();
        menu_->addAction(aboutAction_);
    }
    return *menu_;
}

// Derives texts, enabled states and check marks from the current state alone, so it can be called
// at any time and repeated without harm. Pausing and stopping are open only during a replay, while
// a speed can be chosen beforehand.
void ReviewDesk::updateActions() {
    recordAction_->setText(recording() ? QStringLiteral("停止记录") : QStringLiteral("记录行情…"));
    pauseAction_->setEnabled(replaying_);
    pauseAction_->setText(paused_ ? QStringLiteral("继续回放") : QStringLiteral("暂停回放"));
    stopReplayAction_->setEnabled(replaying_);
    for (QAction* action : speedActions_) {
        action->setChecked(action->objectName() ==
                           QStringLiteral("actionSpeed%1").arg(static_cast<int>(speed_)));
    }
}

CompanionWindow& ReviewDesk::companion() {
    if (!companion_) {
        companion_ = new CompanionWindow(&window_);
        // The main window's face: one set of glyphs for both windows, and the Chinese texts
        // in the face the design chose.
        companion_->setFont(window_.font());
        // Closing only hides the window, so the same one, with its chart, comes back next time.
        companion_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The same shortcuts work from the companion.
        companion_->addActions(window_.actions());
        // Needs companion_ to be set already, since showStatus skips a companion that does not
        // exist. This gives a window made in mid-replay its status line at once.
        showStatus();
    }
    return *companion_;
}

void ReviewDesk::showCompanion() {
    CompanionWindow& c = companion();
    // A hidden companion is passed over by onRefreshEnded, so it is brought up to date before it
    // appears.
    c.showRefresh(series_, ShownQueueEstimate(controller_.session()));
    c.show();
    c.raise();
    c.activateWindow();
}

QString ReviewDesk::suggestedRecordPath() const {
    std::string symbol = controller_.stockSymbol();
    // Before the controller has a symbol, the one in the code box and exchange buttons is used
    // instead.
    if (symbol.empty()) {
        const auto* code = window_.findChild<QLineEdit*>(QStringLiteral("Text3_0"));
        const auto* sh = window_.findChild<QRadioButton*>(QStringLiteral("Option1_0"));
        if (code && sh)
            symbol = ComposeStockSymbol(sh->isChecked(), code->text().toStdString());
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Gives a name such as "records/" followed by the day, "-sz002066.duvrec", under the
    // application's data folder. The folder itself is not created here.
    return folder + QStringLiteral("/records/") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           Q(symbol) + QStringLiteral(".duvrec");
}

QString ReviewDesk::aboutText() const {
    return QStringLiteral("Duvanto %1\n许可：MIT\n行情地址：%2")
        .arg(QString::fromLatin1(DUVANTO_VERSION), Q(controller_.settings().quoteServiceBase));
}

QString ReviewDesk::recordingPath() const {
    return Q(writer_.path());
}

void ReviewDesk::tell(const QString& title, const QString& text) {
    // A messenger, when set, takes the place of the message box, so no window opens.
    if (messenger_) {
        messenger_(title, text);
        return;
    }
    // Not modal: polling and replay go on while it is open.
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &window_);
    // Nothing else keeps this box, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void ReviewDesk::chooseRecording() {
    const QString suggested = suggestedRecordPath();
    QString path;
    if (chooser_) {
        path = chooser_(FilePurpose::Record, suggested);
    } else {
        // Made before the dialog opens, so that the suggested folder exists to open in.
        QDir().mkpath(QFileInfo(suggested).absolutePath());
        path = QFileDialog::getSaveFileName(&window_, QStringLiteral("记录行情"), suggested,
                                            QStringLiteral("行情记录 (*.duvrec);;所有文件 (*)"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    }
    // An empty path means the choice was cancelled; a running recording is then left alone.
    if (!path.isEmpty())
        startRecording(path);
}

void ReviewDesk::chooseReplay() {
    // Only the folder of the suggested recording is used, as the place to start looking.
    const QString folder = QFileInfo(suggestedRecordPath()).absolutePath();
    QString path;
    if (chooser_) {
        path = chooser_(FilePurpose::Replay, folder);
    } else {
        path = QFileDialog::getOpenFileName(&window_, QStringLiteral("回放记录"), folder,
                                            QStringLiteral("行情记录 (*.duvrec);;所有文件 (*)"));
    }
    if (!path.isEmpty())
        startReplay(path, speed_);
}

bool ReviewDesk::startRecording(const QString& path) {
    // The earlier recording ends first, even if the new file then cannot be opened, because there
    // is a single writer.
    stopRecording();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writer_.open(LocalPath(path))) {
        // Copied before close(), which may change the writer's error.
        const QString why = Q(writer_.error());
        writer_.close();
        tell(QStringLiteral("记录行情"), QStringLiteral("无法记录：%1").arg(why));
        updateActions();
        showStatus();
        return false;
    }
    qCInfo(lcReview) << "recording to" << path;
    // Cleared before showStatus, which would otherwise put the old failure notice back on the
    // status cell.
    recordingFailed_ = false;
    flushTimer_.start();
    updateActions();
    showStatus();
    return true;
}

void ReviewDesk::stopRecording() {
    if (!writer_.isOpen())
        return;
    flushTimer_.stop();
    // Closing can fail too, and the recording then counts as failed rather than stopped.
    // failRecording updates the actions and status itself, hence the return.
    if (!writer_.close()) {
        failRecording(Q(writer_.error()));
        return;
    }
    updateActions();
    showStatus();
}

void ReviewDesk::flushRecording() {
    if (writer_.isOpen() && !writer_.flush())
        failRecording(Q(writer_.error()));
}

void ReviewDesk::failRecording(const QString& why) {
    // The recording stops; the polling does not.
    flushTimer_.stop();
    writer_.close();
    recordingFailed_ = true;
    qCWarning(lcReview) << "recording stopped:" << why;
    updateActions();
    showStatus();
    // After showStatus, which writes the companion's line without the reason and would overwrite
    // this text.
    if (companion_)
        companion_->setStatus(RecordingFailedNotice() + QStringLiteral("：") + why);
    // Emitted last, so that a listener finds the writer closed and the displays up to date, and
    // may start a new recording.
    Q_EMIT recordingFailed(why);
}

void ReviewDesk::onAnswer(const QuoteAnswer& answer, const std::string& symbol) {
    // A failed poll empties the text, so onRefreshEnded cannot add the previous answer to the
    // chart a second time.
    lastText_ = answer.answered() ? answer.text : std::string();
    lastSymbol_ = symbol;
    // A replay's answers are not recorded again; failures brought no answer to record.
    if (!writer_.isOpen() || replaying_ || !answer.answered())
        return;
    // The local time is what ReplayWaitMs later measures the gaps by. The body is stored as
    // received and decoded only on replay.
    const RecordedAnswer recorded{LocalTimeNow(), answer.status, answer.contentType.toStdString(),
                                  answer.body.toStdString()};
    // An append that fails ends the recording here, while the refresh that brought the answer
    // carries on.
    if (!writer_.append(recorded))
        failRecording(Q(writer_.error()));
}

void ReviewDesk::onRefreshEnded(bool completed) {
    if (startPending_) {
        // The live poll that was out when the replay was asked for has ended.
        controller_.stop();
        // Begun from the event loop, after the controller has returned from reporting the old
        // poll. The flags are checked again because stopReplay may have run in between.
        QTimer::singleShot(0, this, [this] {
            if (replaying_ && startPending_)
                beginReplay();
        });
        // The live answer is left out of the chart and does not count as replay progress.
        return;
    }
    // Both are needed: the refresh completed and its answer had text. A text that yields no poll
    // leaves the series as it was, though a visible companion is still redrawn.
    if (completed && !lastText_.empty()) {
        if (auto poll = ChartPollFromResponse(lastText_, lastSymbol_))
            series_.add(*poll);
        if (companion_ && companion_->isVisible()) {
            companion_->showRefresh(series_, ShownQueueEstimate(controller_.session()));
            Q_EMIT companionUpdated();
        }
    }
    if (!replaying_)
        return;
    // position_ moved on when the answer was taken, so after the first answer of 240 this reports
    // 1 of 240.
    Q_EMIT replayProgress(position_, replayTotal(), replayTime_);
    // Checked before the steps below, since nextReplayWaitMs reads the answer at position_ and
    // there is none after the last.
    if (position_ >= replayTotal()) {
        finishReplay();
        return;
    }
    showStatus();
    // The box must name the next answer's stock before the timer fires, or the window would ask
    // for the old one.
    askForNextRecordedStock();
    QTimer& timer = controller_.Timer1();
    // Set anew after each refresh, because the gap differs from answer to answer.
    timer.setInterval(nextReplayWaitMs());
    // A resume that came while this refresh was out left the timer stopped.
    if (paused_)
        timer.stop();
    else
        timer.start();
}

// Needs one answer taken and one left, that is 0 < position_ < replayTotal(). At position 3 it
// measures from answers_[2] to answers_[3].
int ReviewDesk::nextReplayWaitMs() const {
    return ReplayWaitMs(answers_[static_cast<std::size_t>(position_ - 1)],
                        answers_[static_cast<std::size_t>(position_)], speed_);
}

// Hands out a copy, which stays valid when stopReplay empties the list. An empty result means that
// no replay runs or that the recording is used up.
std::optional<RecordedAnswer> ReviewDesk::takeReplayAnswer() {
    if (!replaying_ || position_ >= replayTotal())
        return std::nullopt;
    const RecordedAnswer& answer = answers_[static_cast<std::size_t>(position_++)];
    replayTime_ = QuoteTimeOf(answer);
    return answer;
}

bool ReviewDesk::startReplay(const QString& path, ReplaySpeed speed) {
    // The whole file is read and checked before anything changes.
    std::string error;
    std::optional<std::vector<RecordedAnswer>> answers = ReadAnswers(LocalPath(path), &error);
    // Three cases are told apart: a sound file without answers, a file that cannot be read, and
    // one that is not a whole recording. In each, a running replay or live session goes on
    // undisturbed.
    if (!answers || answers->empty()) {
        QString why;
        if (answers)
            why = QStringLiteral("记录中没有行情。");
        else if (!QFileInfo(path).isReadable())
            why = QStringLiteral("文件无法读取（%1）。").arg(Q(error));
        else
            why = QStringLiteral("这不是行情记录，或记录不完整、已损坏（%1）。").arg(Q(error));
        tell(QStringLiteral("回放记录"),
             QStringLiteral("无法回放 %1：\n%2\n窗口未作任何改动。").arg(path, why));
        return false;
    }
    // Must come before the new state is set, because it clears answers_ and the replay flags. It
    // also emits replayEnded for a replay that this one replaces.
    stopReplay();
    controller_.stop();
    answers_ = std::move(*answers);
    position_ = 0;
    speed_ = speed;
    replaying_ = true;
    paused_ = false;
    replayPath_ = path;
    replayTime_.clear();
    // From here on the controller's new exchanges draw on takeReplayAnswer instead of the network.
    controller_.setExchangeFactory([this] { return std::make_unique<ReplayExchange>(*this); });
    // No recorded gap applies before the first answer; onRefreshEnded sets the first real wait.
    controller_.Timer1().setInterval(0);
    updateActions();
    showStatus();
    qCInfo(lcReview) << "replaying" << replayTotal() << "answers from" << path;
    if (controller_.busy()) {
        // A live poll is still out: its answer must not land in the replay. The replay starts
        // when that poll has ended.
        startPending_ = true;
        // True means accepted, though the first answer is still to come; replaying_ is already
        // set, so the replay can be paused or stopped meanwhile.
        return true;
    }
    beginReplay();
    return true;
}

void ReviewDesk::beginReplay() {
    startPending_ = false;
    // Before start(), whose first refresh asks for whatever stock the box holds.
    askForNextRecordedStock();
    // The same Start as a live session: the queue columns shown, the first refresh at once.
    controller_.start();
}

// The window asks for the stock in its code box and shows only answers for that stock, so the
// box follows the recording, as it followed the user who changed it while recording.
void ReviewDesk::askForNextRecordedStock() {
    if (position_ >= replayTotal())
        return;
    const std::string symbol = RecordedSymbol(answers_[static_cast<std::size_t>(position_)].body);
    // Only a Shanghai or Shenzhen symbol with something after its prefix can be put in the box.
    // Past this check the second letter alone decides which button to set.
    if (symbol.size() < 3 || (symbol.rfind("sh", 0) != 0 && symbol.rfind("sz", 0) != 0))
        return;
    auto* code = window_.findChild<QLineEdit*>(QStringLiteral("Text3_0"));
    auto* shanghai = window_.findChild<QRadioButton*>(QStringLiteral("Option1_0"));
    auto* shenzhen = window_.findChild<QRadioButton*>(QStringLiteral("Option1_1"));
    if (!code || !shanghai || !shenzhen)
        return;
    // Left untouched when it already matches, so a recording of one stock does not rewrite the box
    // at every answer.
    if (ComposeStockSymbol(shanghai->isChecked(), code->text().toStdString()) == symbol)
        return;
    (symbol[1] == 'h' ? shanghai : shenzhen)->setChecked(true);
    // "sz002066" selects Shenzhen above and leaves "002066" for the box.
    code->setText(Q(symbol.substr(2)));
    code->setCursorPosition(0);
}

void ReviewDesk::pauseReplay() {
    if (!replaying_ || paused_)
        return;
    // A refresh that is already out still ends normally and shows its quote; onRefreshEnded then
    // sees this flag and leaves the timer stopped.
    paused_ = true;
    controller_.Timer1().stop();
    updateActions();
    showStatus();
}

void ReviewDesk::resumeReplay() {
    if (!replaying_ || !paused_)
        return;
    paused_ = false;
    // While a refresh is out, onRefreshEnded will start the timer itself; starting it here as well
    // could ask for another answer too early. Otherwise the wait begins again in full.
    if (!controller_.busy())
        controller_.Timer1().start();
    updateActions();
    showStatus();
}

void ReviewDesk::setReplaySpeed(ReplaySpeed speed) {
    // Kept even when no replay runs, because chooseReplay starts the next one at this speed.
    speed_ = speed;
    updateActions();
    // While paused too: the first wait after the resume is at the new speed.
    if (replaying_ && position_ > 0 && position_ < replayTotal())
        controller_.Timer1().setInterval(nextReplayWaitMs());
}

void ReviewDesk::stopReplay() {
    if (!replaying_)
        return;
    // The flags go first, so whatever the controller signals while stopping no longer counts as
    // replay. Clearing startPending_ also cancels a start that is waiting in the event loop.
    replaying_ = false;
    paused_ = false;
    startPending_ = false;
    controller_.stop();
    controller_.setExchangeFactory(nullptr);
    // Puts back the live interval, which the replay had overwritten with its recorded gaps.
    controller_.Timer1().setInterval(controller_.settings().pollInterval);
    answers_.clear();
    // clear() alone keeps the capacity, and a whole session's answers can be large.
    answers_.shrink_to_fit();
    updateActions();
    showStatus();
    Q_EMIT replayEnded();
}

void ReviewDesk::finishReplay() {
    // Read before stopReplay, which empties the list and would make the total 0.
    const int total = replayTotal();
    stopReplay();
    // After stopReplay, whose own showStatus would otherwise replace this line. Both places take
    // the same number, so 240 answers end as "240/240".
    if (companion_)
        companion_->setStatus(QStringLiteral("回放结束 %1/%1").arg(total));
}

// The status cell: while a replay runs it tells the replay's place instead of the polling's
// state; a recording that stopped on an error leaves a notice until the next recording.
void ReviewDesk::showOnStatusCell() {
    if (!status_)
        return;
    StatusModel& model = status_->model();
    if (replaying_) {
        StatusOverride shown;
        shown.text = ReplayStatusText(position_, replayTotal(), replayTime_, paused_).toStdString();
        shown.tone = paused_ ? StatusTone::Stale : StatusTone::Live;
        shown.toolTip = QStringLiteral("回放 %1").arg(replayPath_).toStdString();
        model.setOverride(std::move(shown));
    } else {
        // Without a replay the override is removed and the cell shows the polling's state again.
        model.setOverride(std::nullopt);
    }
    // Set apart from the override, so a failed recording stays noted during a replay too; an empty
    // text clears the notice.
    model.setNotice(recordingFailed_ ? RecordingFailedNotice().toStdString() : std::string());
    status_->refresh();
}

void ReviewDesk::showStatus() {
    showOnStatusCell();
    // The status cell is updated first in any case. A companion is not created just to take the
    // text; companion() calls this again when it makes one.
    if (!companion_)
        return;
    QStringList parts;
    // A recording may stay open during a replay, though nothing is added to it, so both parts can
    // appear. With neither, the line becomes empty.
    if (replaying_)
        parts << ReplayStatusText(position_, replayTotal(), replayTime_, paused_);
    if (recording())
        parts << QStringLiteral("记录中：%1").arg(recordingPath());
    companion_->setStatus(parts.join(QStringLiteral("    ")));
}

}  // namespace duvanto::review
