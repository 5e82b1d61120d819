#pragma once

#include "dde/ddetransaction.h"
#include "dde/sameusercheck.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QThread;

namespace packhound {

class DdeInstance;

/// The object /dde of one instance. It lives on the thread of the bus connection itself, so that
/// every call it receives is also let go there: libdbus stops reading a connection while a large
/// received message is alive and starts again from whichever thread drops it, and the
/// connection's socket notifiers can only be switched on from their own thread. No call leaves
/// this thread: the instance's thread gets a copy of the transaction, and its answer comes back
/// here to be sent. It also answers "busy" while the instance's thread waits in a transaction of
/// its own, and never blocks: the connection's thread serves every connection of the process.
class DdeServerObject final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    DdeServerObject(DdeInstance& instance, const QDBusConnection& connection, int generation,
                    bool refuseSelf);
    /// Runs on the connection's thread, after the object was unregistered.
    ~DdeServerObject() override;

    // The methods of the bus interface, called by the generated adaptor.
    bool Connect(const QString& topic);
    uint Poke(const QString& topic, const QString& item, uint format, const QByteArray& data);
    bool Request(const QString& topic, const QString& item, uint format, QByteArray& data);
    uint Execute(const QString& topic, const QByteArray& command);

    /// Called on the instance's thread when it closes: calls still arriving are answered busy.
    void detach();
    /// Sends the instance's answer to a call it was handed.
    void answer(std::uint64_t token, const DdeResult& result);

private:
    /// Holds the call for an answer and decides, once the caller's user is known, who gives it.
    void take(DdeTransaction transaction);
    void admit(std::uint64_t token, std::optional<bool> sameUser, DdeTransaction transaction);
    void refuse(std::uint64_t token);

    const QThread* m_instanceThread;
    QDBusConnection m_connection;
    const int m_generation;
    const bool m_refuseSelf;
    QMutex m_instanceLock;
    DdeInstance* m_instance;
    std::uint64_t m_nextToken = 0;
    struct Pending {
        QDBusMessage call;
        DdeTransactionType type;
    };
    QHash<std::uint64_t, Pending> m_pending;
    SameUserCheck m_sameUser;
};

} // namespace packhound
