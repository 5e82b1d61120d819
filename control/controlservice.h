#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace packhound {

class Bot;
class SameUserCheck;
class SearchQuery;
class Session;
struct OfferEntry;

/// Packhound's control interface on the session bus, for scripts (io.packhound.Packhound.xml): it
/// searches the running catalogue, asks bots for their lists, and makes, lists and cancels
/// requests, all in the session. Callers under another user id are refused, as the link refuses
/// them.
class ControlService final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    /// The offers a query matches, in the index's order. The entries need to stay valid only until
    /// the event loop runs again.
    using OfferSearch = std::function<std::vector<const OfferEntry*>(const SearchQuery&)>;

    enum class Publication { Published, NameTaken, NoBus };

    /// Searches go to `search`: the window's search keeps an index of the catalogue live already.
    /// The session outlives the service.
    ControlService(Session& session, OfferSearch search, QObject* parent = nullptr);
    /// Withdraws; calls still waiting for their caller's user id are answered that Packhound ends.
    ~ControlService() override;
    ControlService(const ControlService&) = delete;
    ControlService& operator=(const ControlService&) = delete;

    /// Serves the object and takes the well-known name; on a name another program holds, nothing
    /// stays published.
    Publication publish(const QDBusConnection& connection = QDBusConnection::sessionBus());
    void withdraw();

    // The methods of the bus interface, called by the generated adaptor. Each answers once the
    // caller's user id is known, so what they return here is not the answer.
    QStringList Search(const QString& query, const QString& sort);
    void Ask(const QString& bot);
    qlonglong Get(const QString& bot, uint pack);
    QStringList Requests();
    void Cancel(qlonglong id);

private:
    /// Builds the reply to an admitted call.
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

    /// Holds the call until its caller's user id is known, then answers it or refuses it.
    void take(Answer answer);
    Bot* findBot(const QString& nick) const;

    Session& m_session;
    OfferSearch m_search;
    QDBusConnection m_connection{QString()};
    bool m_published = false;
    std::unique_ptr<SameUserCheck> m_sameUser;
    std::uint64_t m_nextToken = 0;
    QHash<std::uint64_t, QDBusMessage> m_pending;
};

} // namespace packhound
