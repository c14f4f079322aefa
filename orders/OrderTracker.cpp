#include "orders/OrderTracker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QSettings>
#include <QTime>
#include <QVariantList>

#include <algorithm>
#include <cmath>

#include "core/OrderCatchUp.h"
#include "feed/RefreshController.h"
#include "qtsupport/ProgramSettings.h"
#include "orders/OrderStore.h"
#include "recording/RecordedQuotes.h"

Q_LOGGING_CATEGORY(lcOrders, "duvanto.companion")

namespace duvanto::orders {
namespace {

using review::RecordedQuotes;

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


OrderTracker::OrderTracker(RefreshController& controller) : controller_(controller) {
    setObjectName(QStringLiteral("orderTracker"));
    connect(&controller_, &RefreshController::quoteShown, this, &OrderTracker::onQuote);
    // A session started afresh (a replay, the first live Start after one) starts a new day.
    connect(&controller_, &RefreshController::sessionReset, this, [this] {
        daySymbol_.clear();
        dayDate_.clear();
    });
}

OrderTracker::~OrderTracker() = default;

bool OrderTracker::fillNotifies(int id) const {
    return std::find(quiet_.begin(), quiet_.end(), id) == quiet_.end();
}

void OrderTracker::setFillNotifies(int id, bool on) {
    if (!orders_.find(id) || fillNotifies(id) == on)
        return;
    if (on)
        quiet_.erase(std::remove(quiet_.begin(), quiet_.end(), id), quiet_.end());
    else
        quiet_.push_back(id);
    saveQuiet();
    Q_EMIT ordersChanged();
}

// The orders whose fill does not alert, kept beside the orders: the ids of the orders held.
void OrderTracker::saveQuiet() {
    QVariantList ids;
    for (const int id : quiet_)
        if (orders_.find(id))
            ids.push_back(id);
    QSettings settings = ProgramSettings();
    if (ids.isEmpty())
        settings.remove(QuietKey());
    else
        settings.setValue(QuietKey(), ids);
}

void OrderTracker::restoreQuiet() {
    const QVariantList ids = ProgramSettings().value(QuietKey()).toList();
    for (qsizetype k = 0; k < ids.size() && k < MyOrders::kCapacity; ++k) {
        bool ok = false;
        const int id = ids[k].toInt(&ok);
        if (ok && orders_.find(id) && fillNotifies(id))
            quiet_.push_back(id);
    }
}

QString OrderTracker::stockName(const std::string& symbol) const {
    for (const auto& [s, name] : names_)
        if (s == symbol && !name.empty())
            return QString::fromStdString(name).simplified().left(24);
    return QString::fromStdString(symbol);
}

void OrderTracker::onQuote(const ShownQuote& shown) {
    const QuoteSnapshot& quote = shown.quote;
    if (!quote.symbol.empty() && !shown.replayed()) {
        auto known = std::find_if(names_.begin(), names_.end(),
                                  [&](const auto& entry) { return entry.first == quote.symbol; });
        if (known == names_.end() && names_.size() < 64)
            names_.emplace_back(quote.symbol, quote.name);
        else if (known != names_.end() && known->second != quote.name)
            known->second = quote.name;
    }
    // A replayed quote is not the market now: the user's own orders neither move nor end on it
    // (a replay of another day would otherwise end them all), and they are not saved from it.
    const bool replayed = shown.replayed();
    const bool newDay = quote.symbol != daySymbol_ || quote.date != dayDate_;
    if (newDay) {
        daySymbol_ = quote.symbol;
        dayDate_ = quote.date;
        QString setAside;
        if (!replayed && RestoreOrders(orders_, quote, taken_, &setAside)) {
            WriteSignature(orders_, savedSignature_);
            restoreQuiet();
        }
        if (!setAside.isEmpty())
            Q_EMIT settingsSetAside(setAside);
    }
    if (replayed)
        return;
    orders_.update(quote);
    latest_ = quote;
    WriteSignature(orders_, signature_);
    const bool changed = signature_ != savedSignature_;
    // A resting order's estimate is saved every 4 refreshes (6 s of polling) as it moves, so that
    // a program killed outright or losing its power restarts close to where the order stood (an
    // end that can be caught saves at once); without one there is nothing to keep up to date,
    // and the settings file is left alone.
    if (changed || (AnyResting(orders_) && ++sinceSaved_ >= 4)) {
        save();
        if (changed)
            Q_EMIT ordersChanged();
    }
}

std::optional<int> OrderTracker::placeOrder(const MyOrders::Placement& placement) {
    // An order goes into the market now: not into a replayed one.
    if (!quoteInView() || controller_.origin() == QuoteOrigin::Replay)
        return std::nullopt;
    const std::optional<int> id = orders_.place(placement);
    if (id) {
        save();
        Q_EMIT ordersChanged();
    }
    return id;
}

OrderTracker::Placed OrderTracker::placeOrderAt(const MyOrders::Placement& placement,
                                                int seconds) {
    Placed placed;
    if (controller_.origin() == QuoteOrigin::Replay) {
        placed.why = QStringLiteral("回放中不能记下委托（回放的行情不是现在的市场）");
        return placed;
    }
    if (!latest_ || !quoteInView()) {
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
    const QList<QByteArray> paths = recordPaths_ ? recordPaths_(latest.symbol) : QList<QByteArray>();
    QString why;
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& path : paths) {
        RecordedQuotes recorded;
        if (!recorded.open(path, latest.symbol)) {
            if (recorded.openFault() == OpenFault::Missing)
                continue;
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
                          .arg(QFile::decodeName(path));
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
        qCInfo(lcOrders) << "order placed at" << QTime(0, 0).addSecs(seconds).toString(Qt::ISODate)
                            << "caught up over" << recorded.answers() << "recorded answers of"
                            << path << "in" << clock.elapsed() << "ms";
        save();
        Q_EMIT ordersChanged();
        return placed;
    }
    placed.why = why.isEmpty() ? QStringLiteral("没有今天的行情记录，无法从 %1 起推算：请先“记录行情…”，"
                                                "或留空时间现在记下")
                                     .arg(QTime(0, 0).addSecs(seconds).toString(Qt::ISODate))
                               : why;
    return placed;
}

bool OrderTracker::cancelOrder(int id) {
    if (!orders_.cancel(id))
        return false;
    save();
    Q_EMIT ordersChanged();
    return true;
}

void OrderTracker::save() {
    QString setAside;
    SaveOrders(orders_, taken_, &setAside);
    if (!setAside.isEmpty())
        Q_EMIT settingsSetAside(setAside);
    WriteSignature(orders_, savedSignature_);
    sinceSaved_ = 0;
}

}  // namespace duvanto::orders
