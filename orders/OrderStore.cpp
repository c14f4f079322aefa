#include "orders/OrderStore.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <optional>

#include "qtsupport/ProgramSettings.h"

Q_LOGGING_CATEGORY(lcOrderStore, "duvanto.companion")

namespace duvanto::orders {
namespace {

// Bounds of a kept order read back: the settings file is the user's to edit, and a value
// beyond them is no order this program placed.
constexpr int64_t kMaxPrice = 100'000'000;        // 100,000 yuan in thousandths
constexpr int64_t kMaxShares = 10'000'000'000;    // a hundred million lots
constexpr int kMaxKeptOrders = MyOrders::kCapacity;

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

}  // namespace

QString OrdersKey() {
    return QStringLiteral("myOrders/orders");
}

void SaveOrders(const MyOrders& orders) {
    QVariantList list;
    for (int k = 0; k < orders.count(); ++k)
        if (orders.at(k).state == OrderState::Resting)
            list.push_back(OrderToMap(orders.at(k)));
    QSettings settings = ProgramSettings();
    if (list.isEmpty())
        settings.remove(OrdersKey());
    else
        settings.setValue(OrdersKey(), list);
}

bool RestoreOrders(MyOrders& orders, const QuoteSnapshot& quote) {
    const QVariant kept = ProgramSettings().value(OrdersKey());
    if (!kept.isValid())
        return false;
    if (kept.typeId() != QMetaType::QVariantList) {
        qCWarning(lcOrderStore) << "kept orders refused: not a list";
        return false;
    }
    const QVariantList list = kept.toList();
    if (list.size() > kMaxKeptOrders) {
        qCWarning(lcOrderStore) << "kept orders refused:" << list.size() << "entries";
        return false;
    }
    for (const QVariant& entry : list) {
        const std::optional<MyOrder> order = OrderFromMap(entry);
        if (!order) {
            qCWarning(lcOrderStore) << "a kept order refused: a field is missing or out of range";
            continue;
        }
        // Another stock's or another day's orders stay kept for it (another day's never come
        // back: they ended with their day).
        if (order->symbol != quote.symbol || order->date != quote.date)
            continue;
        if (orders.find(order->id))
            continue;  // held already: the same order, kept while this window runs
        if (!orders.restore(*order))
            qCWarning(lcOrderStore) << "a kept order refused: no slot is free";
    }
    return true;
}

}  // namespace duvanto::orders
