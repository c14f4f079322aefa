#pragma once

// How an alert reaches the user: a desktop notification through the freedesktop notification
// service on the session bus (org.freedesktop.Notifications), the tray icon's message where no
// such service answers, and in every case the log (duvanto.alert) and a short line for the
// status cell. A click on the notification (its "default" action) or on the tray message asks
// for the window to be raised (activated()).

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

#include "core/Alerts.h"

class QSystemTrayIcon;

namespace duvanto::alerts {

// The service's interface as far as alerts use it: Notify, and the two signals that tell what
// became of a notification. Declared signals, so that Qt D-Bus delivers the bus's signals to
// them and they connect like any other.
class NotificationsProxy final : public QDBusAbstractInterface {
    Q_OBJECT

public:
    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }
    static const char* interfaceName() { return "org.freedesktop.Notifications"; }

    NotificationsProxy(const QDBusConnection& connection, QObject* parent = nullptr);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Where notifications go, asked for at the first alert: a program that never alerts neither
// loads the bus's library nor connects to the session bus, and its start waits for neither.
using BusSource = std::function<QDBusConnection()>;
inline QDBusConnection SessionBus() {
    return QDBusConnection::sessionBus();
}

class AlertNotifier final : public QObject {
    Q_OBJECT

public:
    enum class Route { Desktop, Tray, LogOnly };
    Q_ENUM(Route)

    // The status cell's line stays this long after an alert: news, not a state.
    static constexpr std::chrono::minutes kStatusLineFor{5};

    // Notifications go through the bus `bus` gives at the first alert (the session bus in the
    // program; a test's own bus).
    explicit AlertNotifier(BusSource bus = SessionBus, QObject* parent = nullptr);
    ~AlertNotifier() override;

    // Where the tray message goes when the service does not answer: true when shown. The
    // default shows it through a tray icon of the program's own, where the desktop has a tray.
    using TrayMessage = std::function<bool(const QString& title, const QString& body)>;
    void setTrayMessage(TrayMessage show) { trayMessage_ = std::move(show); }

    void notify(const AlertEvent& event);

    // The short line for the status cell: "提醒 价≥10.05 · 10:31"; "" when there is none.
    QString statusLine() const { return statusLine_; }

Q_SIGNALS:
    // The user clicked a notification or the tray message of an alert.
    void activated();
    void statusLineChanged(const QString& line);
    // Where an alert went in the end (the desktop service's answer comes asynchronously).
    void delivered(duvanto::alerts::AlertNotifier::Route route, const QString& title);

private:
    void fallBack(const QString& title, const QString& body);
    bool showInTray(const QString& title, const QString& body);
    // Connects at the first call; null when the bus is not there.
    NotificationsProxy* proxy();

    BusSource bus_;
    bool busAsked_ = false;
    NotificationsProxy* proxy_ = nullptr;
    TrayMessage trayMessage_;
    QPointer<QSystemTrayIcon> tray_;
    QList<uint> shown_;  // ids of our notifications, the latest few
    QString statusLine_;
    QTimer statusExpiry_;
};

}  // namespace duvanto::alerts
