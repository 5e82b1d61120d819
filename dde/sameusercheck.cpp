/*
 * Tells whether a bus sender runs under this process's user id, from a remembered verdict or by
 * asking the bus daemon. A miss sends an asynchronous GetConnectionUnixUser call; its answer is
 * compared with getuid(), remembered and handed to the caller's verdict function. Two checks of
 * one sender before the first answer each send their own query.
 */
#include "dde/sameusercheck.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <unistd.h>
#include <utility>

namespace packhound {

namespace {
constexpr int kUidLookupTimeoutMs = 2000;
constexpr qsizetype kMaxRememberedSenders = 1024;
} // namespace

SameUserCheck::SameUserCheck(QObject& context, const QDBusConnection& connection)
    : m_context(context), m_connection(connection) {}

void SameUserCheck::check(const QString& sender, Verdict verdict) {
    const auto known = m_sameUser.constFind(sender);
    if (known != m_sameUser.constEnd()) {
        verdict(*known);
        return;
    }
    QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    query << sender;
    auto* lookup =
        new QDBusPendingCallWatcher(m_connection.asyncCall(query, kUidLookupTimeoutMs), &m_context);
    QObject::connect(lookup, &QDBusPendingCallWatcher::finished, &m_context,
                     [this, sender, verdict = std::move(verdict)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         const QDBusPendingReply<uint> reply = *answered;
                         std::optional<bool> same;
                         // An error, a timeout among them, leaves the verdict empty and stores
                         // nothing, so the next check of this sender asks again.
                         if (!reply.isError()) {
                             same = reply.value() == ::getuid();
                             // Clearing at 1024 entries keeps the table bounded; a forgotten
                             // sender costs just one more lookup.
                             if (m_sameUser.size() >= kMaxRememberedSenders)
                                 m_sameUser.clear();
                             m_sameUser.insert(sender, *same);
                         }
                         verdict(same);
                     });
}

} // namespace packhound
