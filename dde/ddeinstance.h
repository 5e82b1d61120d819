#pragma once

#include "dde/ddeconversation.h"
#include "dde/ddetransaction.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFlags>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace packhound {

class DdeServerObject;

/// One DDE instance: a connection of its own to the session bus, the services it publishes, the
/// callback that serves them, and the client conversations it holds. Constructing it opens the
/// instance, destroying it closes it.
///
/// Client transactions block the calling thread until the answer or the time-out: no event loop
/// runs meanwhile, so no timer, no input and no callback can run inside a transaction (a local
/// loop, as the Windows library runs one, would let the window's timer tick inside a tick). A
/// thread that must not wait on a peer hands its transactions to a DdeCallThread.
/// Calls that reach the instance while a transaction waits on the instance's own thread are
/// answered "busy" on the bus connection's thread; that is what keeps two programs that call each
/// other at the same moment from waiting on each other. All other calls are queued to the
/// instance's thread and served one at a time; a call that reaches the callback while it still runs (a
/// handler that spins an event loop) is answered "busy" too, so a callback is never re-entered.
class DdeInstance final : public QObject {
public:
    using Callback = std::function<DdeResult(const DdeTransaction&)>;
    enum class Option {
        /// Connects from this instance to its own services fail with no conversation, as they
        /// could only ever be answered "busy".
        RefuseSelfConversations = 0x1,
    };
    Q_DECLARE_FLAGS(Options, Option)

    DdeInstance(Callback callback, Options options);
    ~DdeInstance() override;
    DdeInstance(const DdeInstance&) = delete;
    DdeInstance& operator=(const DdeInstance&) = delete;

    /// Whether the bus connection came up.
    bool isOpen() const { return m_id != 0; }
    /// Identifier of the instance, unique in the process; 0 when opening failed.
    std::uint32_t id() const { return m_id; }

    /// Publishes a service name; false when it is taken or cannot be a bus name.
    bool publish(std::string_view service);
    /// Withdraws every service name the instance published.
    void withdrawAll();

    /// Opens a conversation with the owner of the service on the topic.
    std::optional<DdeConversation> connect(std::string_view service, std::string_view topic, int timeoutMs);
    /// Pokes data in the text format; true when the server acknowledged it.
    bool poke(const DdeConversation& conversation, std::string_view item, QByteArrayView data, int timeoutMs);
    /// Requests an item in the text format; the answer, or none.
    std::optional<QByteArray> request(const DdeConversation& conversation, std::string_view item,
                                      int timeoutMs);
    /// The error code of the last client step (ddeconstants.h), 0 after success.
    std::uint32_t lastError() const { return m_lastError; }
    /// Whether the last client step failed because the peer did not answer in time: it exists,
    /// but it is stalled or too busy to answer.
    bool lastTimedOut() const { return m_lastTimedOut; }

    /// Whether a client transaction made on the thread is waiting for its answer; read by the
    /// server object to answer "busy" rather than queue a call that the thread could not serve in
    /// time.
    static bool isWaiting(const QThread* thread);

    /// How often the connection is checked, how long the bus may take to answer, and how many
    /// answers may go missing before the connection is opened again and the names published anew.
    /// A message of tens of MiB reaches us in 2 KiB reads, and the answer to a ping waits behind it:
    /// on a loaded machine that took over 10 s, so only a longer silence counts as a stall.
    static constexpr int kWatchIntervalMs = 5000;
    static constexpr int kWatchTimeoutMs = 5000;
    static constexpr int kMaxMissedPings = 6;

private:
    friend class DdeServerObject;
    bool open(std::uint32_t id);
    void close();
    /// Checks the connection without blocking; a lost or stalled one is opened again.
    void watch();
    void reopen();
    /// Publishes again the names the last connection held.
    void republish();
    /// Called by the server object on the connection's thread: queues an admitted call for serve.
    void handOver(int generation, std::uint64_t token, DdeTransaction transaction);
    /// Runs on the instance's thread: hands one admitted call to the callback and returns the
    /// answer to the server object that took it.
    void serve(int generation, std::uint64_t token, const DdeTransaction& transaction);
    QDBusMessage transact(QDBusMessage call, int timeoutMs);
    std::optional<DdeConversation> refuse(std::uint32_t error);

    Callback m_callback;
    Options m_options;
    std::uint32_t m_id = 0;
    QString m_connectionName;
    QDBusConnection m_connection;
    DdeServerObject* m_server = nullptr;
    QStringList m_published;
    /// Names published on a connection that was lost, waiting to be published again.
    QStringList m_lost;
    QTimer m_watchdog;
    int m_generation = 0;
    bool m_pinging = false;
    int m_missedPings = 0;
    std::uint32_t m_lastError = 0;
    bool m_lastTimedOut = false;
    int m_callbackDepth = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DdeInstance::Options)

} // namespace packhound
