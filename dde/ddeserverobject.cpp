/*
 * Turns incoming bus calls into transactions and sends their replies later. Each call is parked
 * under a token while the caller's user is checked; then it is refused, answered busy or queued to
 * the instance's thread, whose result comes back through the token. The parked calls have no lock
 * because they are touched only on the connection's thread; the mutex guards just the instance
 * pointer, which detach clears from the other thread.
 */
#include "dde/ddeserverobject.h"

#include "dde/admission.h"
#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddename.h"

#include <QList>
#include <QMutexLocker>
#include <QVariant>

#include <utility>

namespace packhound {

DdeServerObject::DdeServerObject(DdeInstance& instance, const QDBusConnection& connection, int generation,
                                 bool refuseSelf)
    : m_instanceThread(instance.thread()), m_connection(connection), m_generation(generation),
      m_refuseSelf(refuseSelf), m_instance(&instance), m_sameUser(*this, m_connection) {}

DdeServerObject::~DdeServerObject() {
    // Registering tied the object's end to the connection with a blocking queued call, which on
    // the connection's own thread would wait for itself. The object is unregistered by now.
    QObject::disconnect(this, &QObject::destroyed, nullptr, nullptr);
}

// Waits for a hand-over in progress; once it returns, this object no longer touches the instance,
// which may then be destroyed.
void DdeServerObject::detach() {
    const QMutexLocker lock(&m_instanceLock);
    m_instance = nullptr;
}

void DdeServerObject::take(DdeTransaction transaction) {
    // From here QtDBus ignores what the bus method returns, so the false or 0 returned after take
    // never reaches the caller.
    setDelayedReply(true);
    const std::uint64_t token = m_nextToken++;
    // Parked before the check starts, so admit finds the call however soon the check reports.
    m_pending.insert(token, Pending{message(), transaction.type});
    m_sameUser.check(message().service(),
                     [this, token, transaction = std::move(transaction)](std::optional<bool> same) mutable {
                         admit(token, same, std::move(transaction));
                     });
}

void DdeServerObject::admit(std::uint64_t token, std::optional<bool> sameUser, DdeTransaction transaction) {
    // While the instance's thread is blocked in a transaction, perhaps with the very program
    // calling us, the call is answered busy.
    switch (admission(sameUser, DdeInstance::isWaiting(m_instanceThread))) {
    case Admission::Refused:
        refuse(token);
        return;
    case Admission::Busy:
        break;
    case Admission::Admitted: {
        // Held across handOver so the instance cannot detach between the test and the use;
        // handOver merely queues, so the lock is brief.
        const QMutexLocker lock(&m_instanceLock);
        if (m_instance != nullptr) {
            m_instance->handOver(m_generation, token, std::move(transaction));
            return;
        }
        break;
    }
    }
    // Reached when the thread is waiting or the instance has detached.
    answer(token, DdeResult{0, std::nullopt, true});
}

void DdeServerObject::refuse(std::uint64_t token) {
    const Pending pending = m_pending.take(token);
    m_connection.send(pending.call.createErrorReply(dde::kAccessDeniedError,
                                                    QStringLiteral("The caller runs under another user id")));
}

void DdeServerObject::answer(std::uint64_t token, const DdeResult& result) {
    const auto found = m_pending.constFind(token);
    // A token leaves the table with its first reply, so a second answer for it is dropped.
    if (found == m_pending.constEnd())
        return;
    // Copied because erasing the entry would leave the reference below dangling.
    const Pending pending = *found;
    m_pending.erase(found);
    const QDBusMessage& call = pending.call;
    QDBusMessage reply;
    switch (pending.type) {
    case DdeTransactionType::Connect:
        reply = result.busy ? call.createErrorReply(dde::kBusyError, QStringLiteral("The server is busy"))
                            : call.createReply(result.flags != 0);
        break;
    case DdeTransactionType::Poke:
    case DdeTransactionType::Execute:
        // Busy outranks the flags: a result with 0x8000 and busy set is sent as 0x4000 alone.
        reply = call.createReply(static_cast<uint>(result.busy ? dde::kFlagBusy : result.flags));
        break;
    case DdeTransactionType::Request:
        // An empty answer still counts as one: it is sent as true with no bytes, while a missing
        // answer is sent as false.
        if (result.busy)
            reply = call.createErrorReply(dde::kBusyError, QStringLiteral("The server is busy"));
        else
            reply = call.createReply(
                QList<QVariant>{result.data.has_value(), result.data.value_or(QByteArray())});
        break;
    }
    m_connection.send(reply);
}

bool DdeServerObject::Connect(const QString& topic) {
    // Returning before take leaves the reply undelayed, so this false is sent at once as the real
    // answer.
    if (m_refuseSelf && message().service() == m_connection.baseService())
        return false;
    take({DdeTransactionType::Connect, ddeNameFromBus(topic), {}, 0, {}});
    return false;
}

uint DdeServerObject::Poke(const QString& topic, const QString& item, uint format, const QByteArray& data) {
    // Also answered directly, without parking; exactly 65536 bytes still pass.
    if (data.size() > dde::kMaxPokeBytes)
        return dde::kNotProcessed;
    take({DdeTransactionType::Poke, ddeNameFromBus(topic), ddeNameFromBus(item), format, data});
    return dde::kNotProcessed;
}

bool DdeServerObject::Request(const QString& topic, const QString& item, uint format, QByteArray& data) {
    data.clear();
    take({DdeTransactionType::Request, ddeNameFromBus(topic), ddeNameFromBus(item), format, {}});
    return false;
}

uint DdeServerObject::Execute(const QString& topic, const QByteArray& command) {
    take({DdeTransactionType::Execute, ddeNameFromBus(topic), {}, 0, command});
    return dde::kNotProcessed;
}

} // namespace packhound
