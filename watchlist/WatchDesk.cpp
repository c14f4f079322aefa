#include "watchlist/WatchDesk.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

#include "alerts/AlertDialog.h"
#include "exchange/QuoteBody.h"
#include "qtsupport/Logging.h"
#include "qtsupport/ProgramSettings.h"
#include "watchlist/WatchTableModel.h"
#include "watchlist/WatchWindow.h"

namespace duvanto::watch {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The interval as the setting gives it, checked: a whole number of milliseconds within bounds.
std::chrono::milliseconds StoredInterval(std::chrono::milliseconds fallback) {
    const QVariant stored = ProgramSettings().value(QString::fromLatin1(kIntervalKey));
    if (!stored.isValid()) return fallback;
    bool ok = false;
    const qlonglong ms = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || ms < kMinInterval.count() || ms > kMaxInterval.count()) {
        qCWarning(lcRefresh).noquote() << "the setting" << kIntervalKey << "is not used:"
                                       << stored.toString().left(40)
                                       << "is no interval of 1000 to 600000 ms";
        return fallback;
    }
    return std::chrono::milliseconds(ms);
}

}  // namespace

WatchDesk::WatchDesk(WatchOptions options, QObject* parent)
    : QObject(parent), store_(options.storePath) {
    options.feed.interval = StoredInterval(options.feed.interval);
    feed_ = new WatchFeed(list_, options.feed, this);
    list_.restore(store_.load());
    if (!store_.problem().isEmpty())
        qCWarning(lcRefresh).noquote() << "watchlist:" << store_.problem();
    connect(feed_, &WatchFeed::rowsChanged, this, &WatchDesk::onRowsChanged);
    connect(feed_, &WatchFeed::pollEnded, this, [this] {
        if (window_) window_->pollEnded();
    });
    rebuildEngines();
    updateActivity();
}

WatchDesk::~WatchDesk() {
    delete window_.data();
}

WatchWindow& WatchDesk::window() {
    if (!window_) {
        window_ = new WatchWindow(*this);
        connect(window_, &WatchWindow::shown, this, &WatchDesk::updateActivity);
        connect(window_, &WatchWindow::closed, this, &WatchDesk::updateActivity);
        if (!store_.problem().isEmpty()) window_->note(store_.problem(), true);
    }
    return *window_;
}

bool WatchDesk::windowOpen() const {
    return window_ && window_->isVisible();
}

void WatchDesk::openWindow() {
    WatchWindow& w = window();
    w.show();
    w.raise();
    w.activateWindow();
    updateActivity();
}

void WatchDesk::updateActivity() {
    feed_->setActive(windowOpen() || list_.anyAlert());
}

AddResult WatchDesk::add(std::string_view symbol, std::optional<std::size_t> group) {
    const AddResult result = list_.add(symbol);
    const std::optional<std::string> s = Watchlist::Normalise(symbol);
    if (group && s) list_.addToGroup(*group, *s);
    if (window_) {
        switch (result) {
        case AddResult::Added:
            window_->note(QStringLiteral("已加入 ") + Q(*s));
            break;
        case AddResult::Present:
            window_->note(Q(*s) + QStringLiteral(" 已在自选股中"));
            break;
        case AddResult::Invalid:
            window_->note(QStringLiteral("“") + Q(symbol).left(20) +
                              QStringLiteral("”不是股票代码：请输入如 sh600000、sz000001 或六位代码"),
                          true);
            break;
        case AddResult::Full:
            window_->note(QStringLiteral("自选股最多 2000 只"), true);
            break;
        }
    }
    if (result == AddResult::Added || (group && result == AddResult::Present)) {
        edited();
        feed_->pollNow();  // the new row need not wait a whole interval
    }
    return result;
}

std::size_t WatchDesk::addAll(const std::vector<std::string>& symbols) {
    std::size_t added = 0;
    for (const std::string& s : symbols) {
        if (list_.add(s) == AddResult::Added) ++added;
    }
    if (added > 0) edited();
    return added;
}

void WatchDesk::remove(const std::vector<std::string>& symbols, std::optional<std::size_t> group) {
    bool changed = false;
    for (const std::string& s : symbols) changed |= group ? list_.removeFromGroup(*group, s) : list_.remove(s);
    if (changed) edited();
}

void WatchDesk::edited() {
    feed_->rowsMoved();
    const std::optional<StoredList> written = store_.save(list_.stored());
    if (!written) {
        if (window_) window_->note(store_.problem(), true);
        qCWarning(lcRefresh).noquote() << "watchlist:" << store_.problem();
    } else if (!(*written == list_.stored())) {
        list_.restore(*written);  // another run's changes came in with the merge
    }
    if (window_) window_->reload();
    rebuildEngines();
    updateActivity();
    Q_EMIT holdingsChanged();
}

void WatchDesk::onRowsChanged(const std::vector<std::size_t>& rows) {
    if (window_) window_->model().rowsChanged(rows);
    if (engines_.empty()) return;
    for (const std::size_t r : rows) {
        if (r >= list_.size()) continue;
        const Row& row = list_.row(r);
        const auto it = engines_.find(row.symbol);
        if (it == engines_.end() || row.quoted != Quoted::Quote || row.missing || row.unreadable)
            continue;
        for (const alerts::AlertEvent& event : it->second.onQuote(row.quote, {}, false)) {
            if (alertSink_) alertSink_(event);
        }
    }
}

void WatchDesk::rebuildEngines() {
    std::map<std::string, alerts::AlertEngine> engines;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const Row& row = list_.row(i);
        if (row.alerts.empty()) continue;
        // A row whose conditions did not change keeps its engine: what fired stays fired.
        const auto was = engines_.find(row.symbol);
        if (was != engines_.end() && was->second.conditions() == row.alerts) {
            engines.emplace(row.symbol, std::move(was->second));
            continue;
        }
        alerts::AlertEngine engine;
        engine.setSymbol(row.symbol);
        engine.setConditions(row.alerts);
        engines.emplace(row.symbol, std::move(engine));
    }
    engines_ = std::move(engines);
}

QString WatchDesk::chooseFile(bool import) {
    if (chooser_) return chooser_(import);
    QWidget* parent = window_ ? window_.data() : nullptr;
    const QString filter = QStringLiteral("文本文件 (*.txt *.csv);;所有文件 (*)");
    return import ? QFileDialog::getOpenFileName(parent, QStringLiteral("导入自选股"), QString(), filter)
                  : QFileDialog::getSaveFileName(parent, QStringLiteral("导出自选股"),
                                                 QStringLiteral("自选股.txt"), filter);
}

void WatchDesk::tell(const QString& title, const QString& text) {
    if (messenger_) {
        messenger_(title, text);
        return;
    }
    QMessageBox::information(window_ ? window_.data() : nullptr, title, text);
}

bool WatchDesk::importFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("导入自选股"), QStringLiteral("文件无法打开：") + file.errorString());
        return false;
    }
    // One byte past the bound tells a file that is too long.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxImportBytes) + 1);
    // A file from a trading program is GBK as often as UTF-8.
    std::string text;
    if (IsUtf8(bytes)) {
        text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        QStringDecoder gbk("GB18030");
        text = QString(gbk(bytes)).toStdString();
    }
    if (bytes.size() > static_cast<qsizetype>(kMaxImportBytes)) text.resize(kMaxImportBytes + 1);
    const ImportResult result = ParseImport(text);
    if (!result.error.empty()) {
        tell(QStringLiteral("导入自选股"), Q(result.error));
        return false;
    }
    if (!result.unknown.empty()) {
        QString lines;
        const std::size_t shown = std::min<std::size_t>(result.unknown.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            lines += QStringLiteral("第 %1 行：%2\n").arg(result.unknown[i].line).arg(Q(result.unknown[i].text));
        if (result.unknown.size() > shown)
            lines += QStringLiteral("……共 %1 行\n").arg(result.unknown.size());
        const QString question = QStringLiteral("以下各行不是股票代码，不会导入：\n") + lines +
                                 (result.symbols.empty()
                                      ? QStringLiteral("\n文件中没有可导入的股票。")
                                      : QStringLiteral("\n导入其余 %1 只股票吗？").arg(result.symbols.size()));
        if (result.symbols.empty()) {
            tell(QStringLiteral("导入自选股"), question);
            return false;
        }
        const bool yes = confirmer_ ? confirmer_(QStringLiteral("导入自选股"), question)
                                    : QMessageBox::question(window_ ? window_.data() : nullptr,
                                                            QStringLiteral("导入自选股"), question) ==
                                          QMessageBox::Yes;
        if (!yes) return false;
    }
    if (result.symbols.empty()) {
        tell(QStringLiteral("导入自选股"), QStringLiteral("文件中没有股票代码。"));
        return false;
    }
    std::size_t added = 0;
    if (!ApplyImport(list_, result.symbols, &added)) {
        tell(QStringLiteral("导入自选股"),
             QStringLiteral("导入后将超过 2000 只股票，未导入任何股票。"));
        return false;
    }
    if (added > 0) edited();
    if (window_)
        window_->note(QStringLiteral("导入 %1 只，新加入 %2 只").arg(result.symbols.size()).arg(added));
    if (added > 0) feed_->pollNow();
    return added > 0;
}

bool WatchDesk::exportFile(const QString& path) {
    QSaveFile file(path);
    const std::string text = ExportText(list_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        tell(QStringLiteral("导出自选股"), QStringLiteral("文件无法写入：") + file.errorString());
        return false;
    }
    if (window_) window_->note(QStringLiteral("已导出 %1 只股票").arg(list_.size()));
    return true;
}

void WatchDesk::editHolding(const std::string& symbol) {
    const std::optional<std::size_t> at = list_.find(symbol);
    if (!at) return;
    std::optional<Holding> holding = list_.row(*at).holding;
    bool accepted = false;
    if (holdingEditor_) {
        accepted = holdingEditor_(symbol, holding);
    } else {
        QDialog dialog(window_ ? window_.data() : nullptr);
        dialog.setWindowTitle(QStringLiteral("持仓 · ") + Q(symbol));
        auto* layout = new QVBoxLayout(&dialog);
        auto* form = new QFormLayout;
        auto* shares = new QLineEdit(holding ? QString::number(holding->shares) : QString());
        auto* cost = new QLineEdit(holding ? Q(PriceText(holding->cost)) : QString());
        shares->setPlaceholderText(QStringLiteral("股数，留空为不持有"));
        cost->setPlaceholderText(QStringLiteral("每股成本，如 10.05"));
        form->addRow(QStringLiteral("持仓（股）"), shares);
        form->addRow(QStringLiteral("成本（元）"), cost);
        layout->addLayout(form);
        auto* error = new QLabel;
        error->setStyleSheet(QStringLiteral("color: #c00000"));
        error->setWordWrap(true);
        layout->addWidget(error);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (shares->text().trimmed().isEmpty()) {
                holding.reset();
                dialog.accept();
                return;
            }
            const HoldingCheck check =
                CheckHolding(shares->text().toStdString(), cost->text().toStdString());
            if (!check.holding) {
                error->setText(Q(check.error));
                return;
            }
            holding = check.holding;
            dialog.accept();
        });
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || !list_.setHolding(symbol, holding)) return;
    edited();
}

void WatchDesk::editAlerts(const std::string& symbol) {
    const std::optional<std::size_t> at = list_.find(symbol);
    if (!at) return;
    const Row& row = list_.row(*at);
    std::optional<std::vector<alerts::Condition>> conditions;
    if (alertEditor_) {
        conditions = alertEditor_(row.symbol, row.alerts);
    } else {
        alerts::AlertDialog dialog(Q(row.symbol), row.alerts, std::vector<QString>(row.alerts.size()),
                                   false, window_ ? window_.data() : nullptr);
        dialog.setWindowTitle(QStringLiteral("提醒 · ") + Q(row.quote.name.empty() ? row.symbol : row.quote.name));
        if (dialog.exec() != QDialog::Accepted) return;
        conditions = dialog.conditions();
    }
    if (!conditions) return;
    std::vector<alerts::Condition> kept;
    bool dropped = false;
    for (const alerts::Condition& c : *conditions) {
        if (IsRowAlertKind(c.kind) && kept.size() < kMaxRowAlerts) {
            kept.push_back(c);
        } else {
            dropped = true;
        }
    }
    if (dropped)
        tell(QStringLiteral("提醒"), QStringLiteral("自选股的提醒只看最新价和涨跌幅，每只最多 8 条；其余条件未保存。"));
    if (list_.setAlerts(symbol, std::move(kept))) edited();
}

void WatchDesk::switchTo(const std::string& symbol) {
    const std::optional<std::string> s = Watchlist::Normalise(symbol);
    if (s) Q_EMIT switchRequested(Q(*s));
}

std::string WatchDesk::holdingLine(const std::string& symbol, int64_t price) const {
    const std::optional<std::size_t> at = list_.find(symbol);
    if (!at || !list_.row(*at).holding) return {};
    return HoldingLine(*list_.row(*at).holding, price);
}

}  // namespace duvanto::watch
