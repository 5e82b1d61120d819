#include "mainwindow/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace packhound {

void notifyDesktop(const QString& summary, const QString& body) {
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the server's).
    notify << QStringLiteral("Packhound") << 0u << QStringLiteral("packhound") << summary << body << QStringList()
           << QVariantMap() << -1;
    // Sent without waiting: an error answer, as from a bus without the service, is dropped.
    QDBusConnection::sessionBus().send(notify);
}

} // namespace packhound
