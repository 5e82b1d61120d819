#include "dde/ddeserverobject.h"

#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddename.h"

#include <QDBusMessage>
#include <QVariant>

#include <unistd.h>

namespace packhound {

namespace {
constexpr int kUidLookupTimeoutMs = 2000;
constexpr qsizetype kMaxRememberedSenders = 1024;
} // namespace

DdeServerObject::DdeServerObject(DdeInstance& instance, const QDBusConnection& connection, bool refuseSelf)
    : m_instance(instance), m_connection(connection), m_refuseSelf(refuseSelf) {}

std::optional<bool> DdeServerObject::sameUser(const QString& sender) {
    const auto known = m_sameUser.constFind(sender);
    if (known != m_sameUser.constEnd())
        return *known;
    QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    query << sender;
    const QDBusMessage reply = m_connection.call(query, QDBus::Block, kUidLookupTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt; // not remembered: the bus may answer next time
    const bool same = reply.arguments().value(0).toUInt() == ::getuid();
    if (m_sameUser.size() >= kMaxRememberedSenders)
        m_sameUser.clear();
    m_sameUser.insert(sender, same);
    return same;
}

std::optional<uint> DdeServerObject::turnAway(BusyAnswer busyAnswer) {
    // While the instance's thread is blocked in a transaction, perhaps with the very program
    // calling us, the call is answered busy.
    switch (admission(sameUser(message().service()), DdeInstance::isWaiting(m_instance.thread()))) {
    case Admission::Admitted:
        return std::nullopt;
    case Admission::Refused:
        sendErrorReply(dde::kAccessDeniedError, QStringLiteral("The caller runs under another user id"));
        return dde::kNotProcessed;
    case Admission::Busy:
        if (busyAnswer == BusyAnswer::Flag)
            return dde::kFlagBusy;
        sendErrorReply(dde::kBusyError, QStringLiteral("The server is busy"));
        return dde::kNotProcessed;
    }
    return dde::kNotProcessed;
}

void DdeServerObject::handOver(DdeTransaction transaction) {
    setDelayedReply(true);
    QMetaObject::invokeMethod(
        &m_instance,
        [instance = &m_instance, call = message(), transaction = std::move(transaction)] {
            instance->serve(call, transaction);
        },
        Qt::QueuedConnection);
}

bool DdeServerObject::Connect(const QString& topic) {
    if (m_refuseSelf && message().service() == m_connection.baseService())
        return false;
    if (turnAway(BusyAnswer::Error))
        return false;
    handOver({DdeTransactionType::Connect, ddeNameFromBus(topic), {}, 0, {}});
    return false;
}

uint DdeServerObject::Poke(const QString& topic, const QString& item, uint format, const QByteArray& data) {
    // Refused here, on the helper thread, before it is copied to the instance's queue.
    if (data.size() > dde::kMaxPokeBytes)
        return dde::kNotProcessed;
    if (const std::optional<uint> answer = turnAway(BusyAnswer::Flag))
        return *answer;
    handOver({DdeTransactionType::Poke, ddeNameFromBus(topic), ddeNameFromBus(item), format, data});
    return dde::kNotProcessed;
}

bool DdeServerObject::Request(const QString& topic, const QString& item, uint format, QByteArray& data) {
    data.clear();
    if (turnAway(BusyAnswer::Error))
        return false;
    handOver({DdeTransactionType::Request, ddeNameFromBus(topic), ddeNameFromBus(item), format, {}});
    return false;
}

uint DdeServerObject::Execute(const QString& topic, const QByteArray& command) {
    if (const std::optional<uint> answer = turnAway(BusyAnswer::Flag))
        return *answer;
    handOver({DdeTransactionType::Execute, ddeNameFromBus(topic), {}, 0, command});
    return dde::kNotProcessed;
}

} // namespace packhound
