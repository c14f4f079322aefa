#include "companion/CompanionFeed.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QSettings>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/OrderCatchUp.h"
#include "core/WatchGaps.h"
#include "qtsupport/ProgramSettings.h"
#include "window/QuoteWindow.h"
#include "feed/RefreshController.h"
#include "companion/CompanionWindow.h"
#include "companion/MyOrderDialog.h"
#include "companion/QueueEstimate.h"
#include "recording/RecordedQuotes.h"

Q_LOGGING_CATEGORY(lcCompanion, "duvanto.companion")

namespace duvanto::review {
namespace {

// Bounds of a kept order read back: the settings file is the user's to edit, and a value
// beyond them is no order this program placed.
constexpr int64_t kMaxPrice = 100'000'000;        // 100,000 yuan in thousandths
constexpr int64_t kMaxShares = 10'000'000'000;    // a hundred million lots
constexpr int kMaxKeptOrders = MyOrders::kCapacity;

QString Lots(double shares) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(shares / 100)));
}

QString Duration(double seconds) {
    const auto s = static_cast<long long>(std::llround(seconds));
    if (s < 60)
        return QStringLiteral("%1秒").arg(s);
    if (s < 3600)
        return QStringLiteral("%1分%2秒").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1小时%2分").arg(s / 3600).arg(s % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString Price(int64_t thousandths) {
    // Two decimals for shares, three where the price has a third.
    const int decimals = thousandths % 10 != 0 ? 3 : 2;
    return QString::number(static_cast<double>(thousandths) / 1000, 'f', decimals);
}

// An order as the settings keep it, and read back with every field checked.
QVariantMap OrderToMap(const MyOrder& o) {
    QVariantMap m;
    m[QStringLiteral("id")] = o.id;
    m[QStringLiteral("side")] = o.side == BookSide::Bid ? QStringLiteral("bid") : QStringLiteral("ask");
    m[QStringLiteral("price")] = static_cast<qlonglong>(o.price);
    m[QStringLiteral("shares")] = static_cast<qlonglong>(o.shares);
    m[QStringLiteral("counted")] = o.counted;
    m[QStringLiteral("symbol")] = QString::fromStdString(o.symbol);
    m[QStringLiteral("date")] = QString::fromStdString(o.date);
    m[QStringLiteral("placed")] = o.placedSeconds;
    m[QStringLiteral("ahead")] = o.ahead;
    m[QStringLiteral("aheadKnown")] = o.aheadKnown;
    m[QStringLiteral("filled")] = static_cast<qlonglong>(o.filled);
    m[QStringLiteral("lastVolume")] = static_cast<qlonglong>(o.lastVolume);
    m[QStringLiteral("recentFills")] = o.recentFills;
    m[QStringLiteral("recentSeconds")] = o.recentSeconds;
    m[QStringLiteral("ownJoinPending")] = o.ownJoinPending;
    return m;
}

bool Integer(const QVariantMap& m, const char* key, int64_t low, int64_t high, int64_t& out) {
    const QVariant v = m.value(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < low || n > high)
        return false;
    out = n;
    return true;
}

bool Real(const QVariantMap& m, const char* key, double high, double& out) {
    bool ok = false;
    const double d = m.value(QString::fromLatin1(key)).toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < 0 || d > high)
        return false;
    out = d;
    return true;
}

std::optional<MyOrder> OrderFromMap(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = value.toMap();
    MyOrder o;
    int64_t n = 0;
    if (!Integer(m, "id", 1, 1'000'000'000, n))
        return std::nullopt;
    o.id = static_cast<int>(n);
    const QString side = m.value(QStringLiteral("side")).toString();
    if (side != QStringLiteral("bid") && side != QStringLiteral("ask"))
        return std::nullopt;
    o.side = side == QStringLiteral("bid") ? BookSide::Bid : BookSide::Ask;
    if (!Integer(m, "price", 1, kMaxPrice, o.price) || !Integer(m, "shares", 1, kMaxShares, o.shares) ||
        !Integer(m, "filled", 0, o.shares - 1, o.filled) ||
        !Integer(m, "lastVolume", -1, kMaxShares * 100, o.lastVolume) ||
        !Integer(m, "placed", -1, 86'399, n))
        return std::nullopt;
    o.placedSeconds = static_cast<int>(n);
    const QString symbol = m.value(QStringLiteral("symbol")).toString();
    const QString date = m.value(QStringLiteral("date")).toString();
    if (symbol.isEmpty() || symbol.size() > 16 || date.size() != 10)
        return std::nullopt;
    o.symbol = symbol.toStdString();
    o.date = date.toStdString();
    if (!Real(m, "ahead", 1e13, o.ahead) || !Real(m, "recentFills", 1e13, o.recentFills) ||
        !Real(m, "recentSeconds", 1e6, o.recentSeconds))
        return std::nullopt;
    o.counted = m.value(QStringLiteral("counted")).toBool();
    o.aheadKnown = m.value(QStringLiteral("aheadKnown")).toBool();
    o.ownJoinPending = m.value(QStringLiteral("ownJoinPending")).toBool();
    o.state = OrderState::Resting;
    return o;
}

// The orders' ids and states, written into `s` (its storage reused from refresh to refresh).
void WriteSignature(const MyOrders& orders, std::string& s) {
    s.clear();
    for (int k = 0; k < orders.count(); ++k) {
        s += std::to_string(orders.at(k).id);
        s += ':';
        s += std::to_string(static_cast<int>(orders.at(k).state));
        s += ' ';
    }
}

bool AnyResting(const MyOrders& orders) {
    for (int k = 0; k < orders.count(); ++k)
        if (orders.at(k).state == OrderState::Resting)
            return true;
    return false;
}

}  // namespace

QString MyOrderLine(const MyOrder& o) {
    QString line = QStringLiteral("%1 %2 %3手  ")
                       .arg(o.side == BookSide::Bid ? QStringLiteral("买") : QStringLiteral("卖"),
                            Price(o.price), Lots(static_cast<double>(o.shares)));
    switch (o.state) {
        case OrderState::Filled:
            return line + QStringLiteral("已成交");
        case OrderState::Cancelled:
            return line + QStringLiteral("已撤单");
        case OrderState::Expired:
            // A part may have filled, the closing auction's match included.
            return line + QStringLiteral("已收盘结束") +
                   (o.filled > 0 ? QStringLiteral("（已成交 %1 手）").arg(Lots(static_cast<double>(o.filled)))
                                 : QString());
        case OrderState::Resting:
            break;
    }
    const std::optional<double> front = o.secondsToFront();
    // Nothing ahead: the order is at the front, whatever the rate of fills there.
    const bool atFront = o.aheadKnown && o.aheadShares() == 0;
    line += QStringLiteral("前方 %1 手 · 已成交 %2 手 · %3")
                .arg(o.aheadKnown ? Lots(static_cast<double>(o.aheadShares())) : QStringLiteral("—"),
                     Lots(static_cast<double>(o.filled)),
                     atFront ? QStringLiteral("已在最前")
                     : front ? QStringLiteral("约 %1 后排到最前").arg(Duration(*front))
                             : QStringLiteral("此价暂无成交，排到最前的时间未知"));
    return line;
}

QString CompanionFeed::ordersKey() {
    return QStringLiteral("myOrders/orders");
}

CompanionFeed::CompanionFeed(QuoteWindow& window) : main_(window) {
    setObjectName(QStringLiteral("companionFeed"));
    liveClock_.start();
    connect(&main_.controller(), &RefreshController::quoteShown, this, &CompanionFeed::onQuote);
    // A session started afresh (a replay, the first live Start after one) draws a new day.
    connect(&main_.controller(), &RefreshController::sessionReset, this, [this] {
        series_.clear();
        outerInner_.restart();
        daySymbol_.clear();
        dayDate_.clear();
        lastShownSeconds_ = -1;
        lastShownMs_ = -1;
    });
    // The session ends with its window.
    connect(&main_, &QuoteWindow::closing, this, [this] {
        saveOrders();
        if (companion_)
            companion_->close();
    });
}

CompanionFeed::~CompanionFeed() {
    delete companion_.data();
}

CompanionWindow& CompanionFeed::window() {
    if (!companion_) {
        companion_ = new CompanionWindow(&main_);
        // The main window's face: one set of glyphs for both windows, and the Chinese texts
        // in the face the design chose.
        companion_->setFont(main_.font());
        companion_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The same shortcuts work from the companion.
        companion_->addActions(main_.actions());
        companion_->setStatus(status_);
        connect(companion_, &CompanionWindow::myOrdersRequested, this,
                &CompanionFeed::openOrderDialog);
        // The first time, beside the main window where the screen has room, not over it.
        if (!companion_->placeRestored()) {
            const QScreen* screen = main_.screen();
            if (screen)
                companion_->setGeometry(CompanionWindow::besideWindow(
                    main_.frameGeometry(), companion_->size(), screen->availableGeometry(),
                    companion_->geometry()));
        }
    }
    return *companion_;
}

QueueEstimate CompanionFeed::estimate() const {
    QueueEstimate estimate = ShownQueueEstimate(main_.controller().session());
    // A replayed queue is another moment's: the live orders have no place in it.
    if (main_.controller().pollSource())
        return estimate;
    for (int k = 0; k < orders_.count(); ++k) {
        const MyOrder& o = orders_.at(k);
        if (o.state != OrderState::Resting || o.symbol != series_.symbol())
            continue;
        auto& levels = o.side == BookSide::Bid ? estimate.bid : estimate.ask;
        for (QueueLevel& level : levels) {
            if (std::llround(level.price * 1000) != o.price)
                continue;
            MyOrderMark mark;
            mark.id = o.id;
            mark.ahead = static_cast<double>(o.aheadShares());
            mark.aheadKnown = o.aheadKnown;
            mark.remaining = static_cast<double>(o.remaining());
            mark.text = MyOrderLine(o).toStdString();
            level.mine.push_back(std::move(mark));
        }
    }
    return estimate;
}

void CompanionFeed::refreshWindow() {
    if (!companion_)
        return;
    // Nor are their lines under a replayed queue.
    static const MyOrders none;
    companion_->showRefresh(series_, estimate(), outerInner_,
                            main_.controller().pollSource() ? none : orders_);
}

void CompanionFeed::show() {
    CompanionWindow& c = window();
    refreshWindow();
    c.show();
    c.raise();
    c.activateWindow();
}

void CompanionFeed::setStatus(const QString& text) {
    status_ = text;
    if (companion_)
        companion_->setStatus(text);
}

int CompanionFeed::fillFromRecording(const QString& path) {
    if (series_.empty() && daySymbol_.empty())
        return 0;
    const std::string date = dayDate_;
    const int until = series_.empty() ? 86'400 : series_.lastQuote().seconds;
    RecordedQuotes recorded;
    if (!recorded.open(path, daySymbol_)) {
        qCDebug(lcCompanion) << "no recording to fill the chart from:" << recorded.error();
        return 0;
    }
    IntradaySeries filled;
    OuterInnerVolume volume;
    QuoteSnapshot snapshot;
    long long local = -1;
    int previousSeconds = -1;
    long long previousLocal = -1;
    int taken = 0;
    while (recorded.next(snapshot, local)) {
        if (snapshot.date != date || snapshot.seconds < 0 || snapshot.seconds > until)
            continue;
        volume.update(snapshot,
                      UnwatchedBetween(previousSeconds, previousLocal, snapshot.seconds, local));
        previousSeconds = snapshot.seconds;
        previousLocal = local;
        if (filled.add(snapshot, local))
            ++taken;
    }
    if (taken == 0)
        return 0;
    // The live quotes seen so far come after the recorded ones (the live day is at most a quote
    // old when this runs: it starts with the day's first quote). The recording's clock is not
    // the live one: the quote times alone tell whether nobody watched in between.
    if (!series_.empty())
        filled.add(series_.lastQuote());
    if (outerInner_.started()) {
        volume.update(outerInner_.last(),
                      UnwatchedBetween(previousSeconds, -1, outerInner_.last().seconds, -1));
        outerInner_ = volume;
    }
    series_ = filled;
    qCInfo(lcCompanion) << "chart filled with" << taken << "recorded quotes from" << path;
    return taken;
}

void CompanionFeed::startDay(const QuoteSnapshot& quote) {
    daySymbol_ = quote.symbol;
    dayDate_ = quote.date;
    if (!recordPaths_)
        return;
    for (const QString& path : recordPaths_(quote.symbol)) {
        if (fillFromRecording(path) > 0)
            break;
    }
}

bool CompanionFeed::fillNotifies(int id) const {
    return std::find(quietOrders_.begin(), quietOrders_.end(), id) == quietOrders_.end();
}

void CompanionFeed::setFillNotifies(int id, bool on) {
    if (!orders_.find(id) || fillNotifies(id) == on)
        return;
    if (on)
        quietOrders_.erase(std::remove(quietOrders_.begin(), quietOrders_.end(), id),
                           quietOrders_.end());
    else
        quietOrders_.push_back(id);
    saveOrders();
    Q_EMIT ordersChanged();
}

QString CompanionFeed::stockName(const std::string& symbol) const {
    for (const auto& [s, name] : names_)
        if (s == symbol && !name.empty())
            return QString::fromStdString(name).simplified().left(24);
    return QString::fromStdString(symbol);
}

void CompanionFeed::onQuote(const QuoteSnapshot& quote) {
    if (!quote.symbol.empty()) {
        auto known = std::find_if(names_.begin(), names_.end(),
                                  [&](const auto& entry) { return entry.first == quote.symbol; });
        if (known == names_.end() && names_.size() < 64)
            names_.emplace_back(quote.symbol, quote.name);
        else if (known != names_.end() && known->second != quote.name)
            known->second = quote.name;
    }
    // A replayed quote is not the market now: the user's own orders neither move nor end on it
    // (a replay of another day would otherwise end them all), and they are not saved from it.
    const bool replayed = main_.controller().pollSource() != nullptr;
    const bool newDay = quote.symbol != daySymbol_ || quote.date != dayDate_;
    if (newDay) {
        daySymbol_ = quote.symbol;
        dayDate_ = quote.date;
        if (!replayed)
            restoreOrders(quote);
    }
    const PollSource* source = main_.controller().pollSource();
    const long long receivedMs = source ? source->answerReceivedMs() : liveClock_.elapsed();
    const bool unwatched =
        !newDay && UnwatchedBetween(lastShownSeconds_, lastShownMs_, quote.seconds, receivedMs);
    lastShownSeconds_ = quote.seconds;
    lastShownMs_ = receivedMs;
    series_.add(quote, receivedMs);
    outerInner_.update(quote, unwatched);
    if (newDay)
        startDay(quote);
    if (replayed) {
        if (companion_ && companion_->isVisible()) {
            refreshWindow();
            Q_EMIT updated();
        }
        return;
    }
    orders_.update(quote);
    latest_ = quote;
    WriteSignature(orders_, signature_);
    const bool changed = signature_ != ordersSignature_;
    // A resting order's estimate is saved every 20 refreshes as it moves; without one there is
    // nothing to keep up to date, and the settings file is left alone.
    if (changed || (AnyResting(orders_) && ++sinceSaved_ >= 20)) {
        saveOrders();
        if (changed)
            Q_EMIT ordersChanged();
    }
    if (companion_ && companion_->isVisible()) {
        refreshWindow();
        Q_EMIT updated();
    }
}

MyOrderDialog* CompanionFeed::openOrderDialog() {
    if (!dialog_) {
        QWidget* parent = companion_ ? static_cast<QWidget*>(companion_.data()) : &main_;
        dialog_ = new MyOrderDialog(*this, parent);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->setFont(main_.font());
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return dialog_;
}

std::optional<int> CompanionFeed::placeOrder(const MyOrders::Placement& placement) {
    // An order goes into the market now: not into a replayed one.
    if (series_.empty() || main_.controller().pollSource())
        return std::nullopt;
    const std::optional<int> id = orders_.place(placement);
    if (id) {
        saveOrders();
        Q_EMIT ordersChanged();
        refreshWindow();
    }
    return id;
}

CompanionFeed::Placed CompanionFeed::placeOrderAt(const MyOrders::Placement& placement,
                                                  int seconds) {
    Placed placed;
    if (main_.controller().pollSource()) {
        placed.why = QStringLiteral("回放中不能记下委托（回放的行情不是现在的市场）");
        return placed;
    }
    if (!latest_ || series_.empty()) {
        placed.why = QStringLiteral("尚无行情：请先获取数据");
        return placed;
    }
    const QuoteSnapshot latest = *latest_;
    if (const auto refused = OrderCatchUp::CheckTime(seconds, latest)) {
        placed.why = QString::fromStdString(CatchUpMessage(*refused, seconds));
        return placed;
    }
    if (seconds >= latest.seconds) {
        placed.id = placeOrder(placement);
        if (!placed.id)
            placed.why = QStringLiteral("无法记下：委托已满 %1 笔").arg(MyOrders::kCapacity);
        return placed;
    }
    if (orders_.count() == MyOrders::kCapacity) {
        bool free = false;
        for (int k = 0; k < orders_.count(); ++k)
            free = free || orders_.at(k).state != OrderState::Resting;
        if (!free) {
            placed.why = QStringLiteral("无法记下：委托已满 %1 笔").arg(MyOrders::kCapacity);
            return placed;
        }
    }
    const QStringList paths = recordPaths_ ? recordPaths_(latest.symbol) : QStringList();
    QString why;
    QElapsedTimer clock;
    clock.start();
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        RecordedQuotes recorded;
        if (!recorded.open(path, latest.symbol)) {
            if (why.isEmpty())
                why = QStringLiteral("行情记录无法读取：%1").arg(recorded.error());
            continue;
        }
        OrderCatchUp catchUp(placement, seconds, latest);
        QuoteSnapshot quote;
        long long local = -1;
        while (!catchUp.done() && recorded.next(quote, local)) catchUp.feed(quote, local);
        if (!catchUp.done() && recorded.tooLong()) {
            if (why.isEmpty())
                why = QStringLiteral("行情记录超过 %1 条应答，不是一天的记录：%2")
                          .arg(RecordedQuotes::kMaxAnswers)
                          .arg(path);
            continue;
        }
        const OrderCatchUp::Result result = catchUp.finish();
        if (result.outcome != OrderCatchUp::Outcome::Placed) {
            if (why.isEmpty()) {
                why = QString::fromStdString(CatchUpMessage(result, seconds));
                if (!recorded.endNote().isEmpty())
                    why += QStringLiteral("（记录末尾不完整：%1）").arg(recorded.endNote());
            }
            continue;
        }
        placed.id = orders_.adopt(catchUp.orders(), *catchUp.id());
        if (!placed.id) {
            placed.why = QStringLiteral("无法记下：委托已满 %1 笔").arg(MyOrders::kCapacity);
            return placed;
        }
        qCInfo(lcCompanion) << "order placed at" << QTime(0, 0).addSecs(seconds).toString(Qt::ISODate)
                            << "caught up over" << recorded.answers() << "recorded answers of"
                            << path << "in" << clock.elapsed() << "ms";
        saveOrders();
        Q_EMIT ordersChanged();
        refreshWindow();
        return placed;
    }
    placed.why = why.isEmpty() ? QStringLiteral("没有今天的行情记录，无法从 %1 起推算：请先“记录行情…”，"
                                                "或留空时间现在记下")
                                     .arg(QTime(0, 0).addSecs(seconds).toString(Qt::ISODate))
                               : why;
    return placed;
}

bool CompanionFeed::cancelOrder(int id) {
    if (!orders_.cancel(id))
        return false;
    saveOrders();
    Q_EMIT ordersChanged();
    refreshWindow();
    return true;
}

// The resting orders are kept, with their estimates, so that a restart on the same day goes on
// from where they stood. Ended orders are not kept.
void CompanionFeed::saveOrders() const {
    QVariantList list;
    for (int k = 0; k < orders_.count(); ++k)
        if (orders_.at(k).state == OrderState::Resting) {
            QVariantMap m = OrderToMap(orders_.at(k));
            m[QStringLiteral("notifyFill")] = fillNotifies(orders_.at(k).id);
            list.push_back(m);
        }
    QSettings settings = ProgramSettings();
    if (list.isEmpty())
        settings.remove(ordersKey());
    else
        settings.setValue(ordersKey(), list);
    WriteSignature(orders_, const_cast<CompanionFeed*>(this)->ordersSignature_);
    const_cast<CompanionFeed*>(this)->sinceSaved_ = 0;
}

void CompanionFeed::restoreOrders(const QuoteSnapshot& quote) {
    const QVariant kept = ProgramSettings().value(ordersKey());
    if (!kept.isValid())
        return;
    if (kept.typeId() != QMetaType::QVariantList) {
        qCWarning(lcCompanion) << "kept orders refused: not a list";
        return;
    }
    const QVariantList list = kept.toList();
    if (list.size() > kMaxKeptOrders) {
        qCWarning(lcCompanion) << "kept orders refused:" << list.size() << "entries";
        return;
    }
    for (const QVariant& entry : list) {
        const std::optional<MyOrder> order = OrderFromMap(entry);
        if (!order) {
            qCWarning(lcCompanion) << "a kept order refused: a field is missing or out of range";
            continue;
        }
        // Another stock's or another day's orders stay kept for it (another day's never come
        // back: they ended with their day).
        if (order->symbol != quote.symbol || order->date != quote.date)
            continue;
        if (orders_.find(order->id))
            continue;  // held already: the same order, kept while this window runs
        if (!orders_.restore(*order)) {
            qCWarning(lcCompanion) << "a kept order refused: no slot is free";
            continue;
        }
        if (!entry.toMap().value(QStringLiteral("notifyFill"), true).toBool() &&
            fillNotifies(order->id))
            quietOrders_.push_back(order->id);
    }
    WriteSignature(orders_, ordersSignature_);
}

}  // namespace duvanto::review
