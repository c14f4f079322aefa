#include "alerts/AlertNotifier.h"

#include <QApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QTime>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "window/WindowIcon.h"
#include "alerts/AlertLog.h"
#include "qtsupport/QtText.h"

Q_LOGGING_CATEGORY(lcAlert, "duvanto.alert")

namespace duvanto::alerts {
namespace {

// The menu entry's id: the service shows the program's name and icon from it.
const QString kDesktopEntry = QStringLiteral("example.duvanto.Duvanto");
// A service that takes longer than this is as good as none: the tray shows the alert instead.
constexpr int kNotifyTimeoutMs = 5000;
constexpr qsizetype kKeptIds = 32;

}  // namespace

NotificationsProxy::NotificationsProxy(const QDBusConnection& connection, QObject* parent)
    : QDBusAbstractInterface(service(), path(), interfaceName(), connection, parent) {
    setTimeout(kNotifyTimeoutMs);
}

AlertNotifier::AlertNotifier(BusSource bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    statusExpiry_.setSingleShot(true);
    statusExpiry_.setInterval(std::chrono::milliseconds(kStatusLineFor));
    connect(&statusExpiry_, &QTimer::timeout, this, [this] {
        statusLine_.clear();
        Q_EMIT statusLineChanged(statusLine_);
    });
}

NotificationsProxy* AlertNotifier::proxy() {
    if (busAsked_)
        return proxy_;
    busAsked_ = true;
    const QDBusConnection bus = bus_ ? bus_() : QDBusConnection(QStringLiteral("none"));
    if (!bus.isConnected())
        return nullptr;
    proxy_ = new NotificationsProxy(bus, this);
    connect(proxy_, &NotificationsProxy::ActionInvoked, this, [this](uint id, const QString& key) {
        // Another program's notification, or one of ours answered with another action than the
        // click on it, is not ours to act on.
        if (key == QLatin1String("default") && shown_.contains(id))
            Q_EMIT activated();
    });
    connect(proxy_, &NotificationsProxy::NotificationClosed, this,
            [this](uint id, uint) { shown_.removeOne(id); });
    return proxy_;
}

AlertNotifier::~AlertNotifier() {
    delete tray_;
}

void AlertNotifier::notify(const AlertEvent& event) {
    const QString title = Q(event.title);
    const QString body = Q(event.text);
    qCInfo(lcAlert).noquote() << Q(event.symbol) << Q(alerts::ConditionText(event.condition))
                              << (event.replay ? "(replay)" : "") << body;

    const QString clock = event.quoteTime.empty()
                              ? QTime::currentTime().toString(QStringLiteral("HH:mm"))
                              : Q(event.quoteTime).left(5);
    statusLine_ = Q(event.brief) + QStringLiteral(" · ") + clock;
    statusExpiry_.start();
    Q_EMIT statusLineChanged(statusLine_);

    NotificationsProxy* const service = proxy();
    if (!service) {
        fallBack(title, body);
        return;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{1}));  // normal
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    const QDBusPendingCall call = service->asyncCall(
        QStringLiteral("Notify"), QApplication::applicationName().isEmpty()
                                      ? QStringLiteral("duvanto")
                                      : QApplication::applicationName(),
        uint{0}, kDesktopEntry, title, body,
        QStringList{QStringLiteral("default"), QStringLiteral("打开窗口")}, hints, int{-1});
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, title, body] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    qCInfo(lcAlert).noquote()
                        << "no desktop notification service:" << reply.error().name();
                    fallBack(title, body);
                    return;
                }
                shown_.append(reply.value());
                while (shown_.size() > kKeptIds) shown_.removeFirst();
                Q_EMIT delivered(Route::Desktop, title);
            });
}

void AlertNotifier::fallBack(const QString& title, const QString& body) {
    const bool shown = trayMessage_ ? trayMessage_(title, body) : showInTray(title, body);
    Q_EMIT delivered(shown ? Route::Tray : Route::LogOnly, title);
}

bool AlertNotifier::showInTray(const QString& title, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    if (!tray_) {
        tray_ = new QSystemTrayIcon(WindowIcon());
        tray_->setToolTip(QStringLiteral("Duvanto 提醒"));
        connect(tray_, &QSystemTrayIcon::messageClicked, this, &AlertNotifier::activated);
        connect(tray_, &QSystemTrayIcon::activated, this, &AlertNotifier::activated);
        tray_->show();
    }
    tray_->showMessage(title, body, QSystemTrayIcon::Information, 10'000);
    return true;
}

}  // namespace duvanto::alerts
