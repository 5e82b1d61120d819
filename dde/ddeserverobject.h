#pragma once

#include "dde/admission.h"
#include "dde/ddetransaction.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace packhound {

class DdeInstance;

/// The object /dde of one instance. It lives on a helper thread so that it can still answer
/// "busy" while the instance's own thread waits in a client transaction; every call it admits it
/// hands to that thread, where the instance's callback runs.
class DdeServerObject final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    DdeServerObject(DdeInstance& instance, const QDBusConnection& connection, bool refuseSelf);

    // The methods of the bus interface, called by the generated adaptor.
    bool Connect(const QString& topic);
    uint Poke(const QString& topic, const QString& item, uint format, const QByteArray& data);
    bool Request(const QString& topic, const QString& item, uint format, QByteArray& data);
    uint Execute(const QString& topic, const QByteArray& command);

private:
    /// How a method answers a busy server: with the busy error, or with the busy flag.
    enum class BusyAnswer { Error, Flag };
    /// None when the call is admitted; otherwise what the method returns, any error reply sent.
    std::optional<uint> turnAway(BusyAnswer busyAnswer);
    /// Whether the sender runs under this process's user; none when the bus did not answer.
    std::optional<bool> sameUser(const QString& sender);
    void handOver(DdeTransaction transaction);

    DdeInstance& m_instance;
    QDBusConnection m_connection;
    const bool m_refuseSelf;
    /// Unique names are never reused while the bus runs, so a verdict stays true for its sender.
    QHash<QString, bool> m_sameUser;
};

} // namespace packhound
