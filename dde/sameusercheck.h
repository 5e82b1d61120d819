#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace packhound {

/// Whether the sender of a call runs under this process's user id, as the bus tells it. The bus is
/// asked without waiting: a blocking call on a thread that serves bus connections would stall them
/// all. Unique names are never reused while the bus runs, so a verdict stays true for its sender
/// and is remembered.
class SameUserCheck {
public:
    /// What the check found: none when the bus could not say in time (under load).
    using Verdict = std::function<void(std::optional<bool> sameUser)>;

    /// Answers arrive on the thread of `context`, and none arrives once it is gone.
    SameUserCheck(QObject& context, const QDBusConnection& connection);

    /// Gives the verdict on the sender (a unique name): at once when it is remembered, otherwise
    /// from the event loop once the bus has answered.
    void check(const QString& sender, Verdict verdict);

private:
    QObject& m_context;
    QDBusConnection m_connection;
    QHash<QString, bool> m_sameUser;
};

} // namespace packhound
