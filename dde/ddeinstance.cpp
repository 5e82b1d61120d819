#include "dde/ddeinstance.h"

#include "dde/ddeconstants.h"
#include "dde/ddename.h"
#include "dde/ddeserverobject.h"
#include "ddeserveradaptor.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QVariant>

#include <atomic>
#include <unordered_map>
#include <utility>

namespace packhound {

namespace {

std::atomic<std::uint32_t> g_nextId{1};

// Transactions waiting, per thread that made them.
QMutex g_waitingLock;
std::unordered_map<const QThread*, int> g_waiting;

class WaitingScope {
public:
    WaitingScope() : m_thread(QThread::currentThread()) {
        const QMutexLocker lock(&g_waitingLock);
        ++g_waiting[m_thread];
    }
    ~WaitingScope() {
        const QMutexLocker lock(&g_waitingLock);
        if (--g_waiting[m_thread] == 0)
            g_waiting.erase(m_thread);
    }
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

private:
    const QThread* m_thread;
};

bool timedOut(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::NoReply || type == QDBusError::Timeout;
}

std::uint32_t errorOfFailedCall(const QDBusMessage& reply, std::uint32_t timeoutError) {
    if (reply.errorName() == dde::kBusyError)
        return dde::Error::Busy;
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
        return timeoutError;
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return dde::Error::NoConversation;
    default:
        // The bus reports a name without owner under a code that Qt does not list.
        if (reply.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return dde::Error::NoConversation;
        return dde::Error::NotProcessed;
    }
}

} // namespace

DdeInstance::DdeInstance(Callback callback, Options options)
    : m_callback(std::move(callback)), m_options(options), m_connection(QString()) {
    const std::uint32_t id = g_nextId.fetch_add(1);
    if (!open(id))
        return;
    m_id = id;
    m_watchdog.setInterval(kWatchIntervalMs);
    QObject::connect(&m_watchdog, &QTimer::timeout, this, &DdeInstance::watch);
    m_watchdog.start();
}

DdeInstance::~DdeInstance() {
    m_watchdog.stop();
    if (m_server != nullptr)
        withdrawAll();
    close();
}

bool DdeInstance::open(std::uint32_t id) {
    m_connectionName = QStringLiteral("packhound-dde-%1-%2").arg(id).arg(++m_generation);
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!m_connection.isConnected()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
        return false;
    }
    m_server = new DdeServerObject(*this, m_connection, m_generation,
                                   m_options.testFlag(Option::RefuseSelfConversations));
    new DdeServerAdaptor(m_server);
    // Registered while the object is still ours: registering readies its adaptors, and the
    // adaptor has queued the same work to the object's thread, so once moved the two would run at
    // once on two threads.
    m_connection.registerObject(dde::kObjectPath, m_server, QDBusConnection::ExportAdaptors);
    // The bus interface object is a child of the connection, so its thread is the connection's.
    m_server->moveToThread(m_connection.interface()->thread());
    return true;
}

void DdeInstance::close() {
    if (m_server != nullptr) {
        m_connection.unregisterObject(dde::kObjectPath);
        m_server->detach();
        // Deleted on its own thread, where a call may still be arriving.
        m_server->deleteLater();
        m_server = nullptr;
    }
    // Callers still waiting on a call handed to this thread get the bus's "no reply" once the
    // connection is gone.
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void DdeInstance::watch() {
    if (m_pinging)
        return;
    if (!m_connection.isConnected()) {
        reopen();
        return;
    }
    republish();
    // A connection can also stall without being closed: libdbus stops reading while it holds more
    // than 63 MiB of received messages, and resumes only when they are let go on the connection's
    // thread. The bus daemon answers a ping at once unless a giant message is on its way to us; a
    // run of missed pings means the connection is lost.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    m_pinging = true;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(ping, kWatchTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, generation = m_generation](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         m_pinging = false;
                         if (generation != m_generation)
                             return;
                         m_missedPings = answered->isError() ? m_missedPings + 1 : 0;
                         if (m_missedPings >= kMaxMissedPings)
                             reopen();
                     });
}

void DdeInstance::reopen() {
    // The stalled connection cannot release its names: they go with it when it closes.
    m_lost.append(std::exchange(m_published, {}));
    m_missedPings = 0;
    close();
    if (open(m_id))
        republish();
}

void DdeInstance::republish() {
    // Right after a new connection the bus may not yet have seen the old one close and still name
    // it the owner; what is refused now is tried again at the next watch.
    for (const QString& name : std::exchange(m_lost, {})) {
        if (m_connection.registerService(name))
            m_published.append(name);
        else
            m_lost.append(name);
    }
}

bool DdeInstance::publish(std::string_view service) {
    const QString name = ddeBusName(service);
    if (!isOpen() || name.isEmpty() || !m_connection.registerService(name))
        return false;
    m_published.append(name);
    return true;
}

void DdeInstance::withdrawAll() {
    for (const QString& name : std::as_const(m_published))
        m_connection.unregisterService(name);
    m_published.clear();
    m_lost.clear();
}

bool DdeInstance::isWaiting(const QThread* thread) {
    const QMutexLocker lock(&g_waitingLock);
    return g_waiting.contains(thread);
}

QDBusMessage DdeInstance::transact(QDBusMessage call, int timeoutMs) {
    // A DDE service that nobody offers is simply absent; never have the bus start a program for it.
    call.setAutoStartService(false);
    const WaitingScope waiting;
    QDBusMessage reply = m_connection.call(call, QDBus::Block, timeoutMs);
    m_lastTimedOut = timedOut(reply);
    return reply;
}

std::optional<DdeConversation> DdeInstance::refuse(std::uint32_t error) {
    m_lastError = error;
    return std::nullopt;
}

std::optional<DdeConversation> DdeInstance::connect(std::string_view service, std::string_view topic,
                                                    int timeoutMs) {
    m_lastTimedOut = false;
    const QString busName = ddeBusName(service);
    if (!isOpen() || busName.isEmpty())
        return refuse(dde::Error::NoConversation);
    if (m_published.contains(busName)) {
        // This thread would have to answer its own call while it waits for the answer.
        return refuse(m_options.testFlag(Option::RefuseSelfConversations) ? dde::Error::NoConversation
                                                                          : dde::Error::Busy);
    }
    DdeConversation conversation{busName, ddeNameToBus(topic)};
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, dde::kObjectPath, dde::kInterface, dde::kConnectMethod);
    call << conversation.topic;
    const QDBusMessage reply = transact(call, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const std::uint32_t error = errorOfFailedCall(reply, dde::Error::NoConversation);
        return refuse(error == dde::Error::Busy ? error : dde::Error::NoConversation);
    }
    if (!reply.arguments().value(0).toBool())
        return refuse(dde::Error::NoConversation);
    m_lastError = dde::Error::None;
    return conversation;
}

bool DdeInstance::poke(const DdeConversation& conversation, std::string_view item, QByteArrayView data,
                       int timeoutMs) {
    m_lastTimedOut = false;
    if (!isOpen()) {
        m_lastError = dde::Error::NoConversation;
        return false;
    }
    if (data.size() > dde::kMaxPokeBytes) {
        m_lastError = dde::Error::NotProcessed;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(conversation.busName, dde::kObjectPath,
                                                       dde::kInterface, dde::kPokeMethod);
    call << conversation.topic << ddeNameToBus(item) << dde::kFormatText << data.toByteArray();
    const QDBusMessage reply = transact(call, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastError = errorOfFailedCall(reply, dde::Error::PokeAckTimeout);
        return false;
    }
    const uint flags = reply.arguments().value(0).toUInt();
    if ((flags & dde::kFlagAck) != 0) {
        m_lastError = dde::Error::None;
        return true;
    }
    m_lastError = (flags & dde::kFlagBusy) != 0 ? dde::Error::Busy : dde::Error::NotProcessed;
    return false;
}

std::optional<QByteArray> DdeInstance::request(const DdeConversation& conversation, std::string_view item,
                                               int timeoutMs) {
    m_lastTimedOut = false;
    if (!isOpen()) {
        m_lastError = dde::Error::NoConversation;
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(conversation.busName, dde::kObjectPath,
                                                       dde::kInterface, dde::kRequestMethod);
    call << conversation.topic << ddeNameToBus(item) << dde::kFormatText;
    const QDBusMessage reply = transact(call, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastError = errorOfFailedCall(reply, dde::Error::DataAckTimeout);
        return std::nullopt;
    }
    const QList<QVariant> answer = reply.arguments();
    if (!answer.value(0).toBool()) {
        m_lastError = dde::Error::NotProcessed;
        return std::nullopt;
    }
    m_lastError = dde::Error::None;
    return answer.value(1).toByteArray();
}

void DdeInstance::handOver(int generation, std::uint64_t token, DdeTransaction transaction) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, token, transaction = std::move(transaction)] {
            serve(generation, token, transaction);
        },
        Qt::QueuedConnection);
}

void DdeInstance::serve(int generation, std::uint64_t token, const DdeTransaction& transaction) {
    // The connection that took the call was closed meanwhile: the caller has already been let go.
    if (generation != m_generation || m_server == nullptr)
        return;
    DdeResult result;
    const bool reentered = m_callbackDepth > 0;
    if (!reentered && m_callback) {
        ++m_callbackDepth;
        result = m_callback(transaction);
        --m_callbackDepth;
    }
    result.busy = reentered || result.busy;
    // The callback may have closed the instance or opened it again.
    if (generation != m_generation || m_server == nullptr)
        return;
    QMetaObject::invokeMethod(
        m_server, [server = m_server, token, result] { server->answer(token, result); },
        Qt::QueuedConnection);
}

} // namespace packhound
