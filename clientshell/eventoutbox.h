#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QTimer>

namespace packhound {
class DdeInstance;
}

namespace packhound::shell {

class TrafficLog;

/// The pokes that the client's scripts send, delivered one at a time from the event loop and in
/// the order they were made. A DDE callback must answer at once, so nothing is sent from inside
/// one: /dde only queues.
///
/// A poke answered busy is tried again a little later, up to kMaxTries times, and the pokes behind
/// it wait: Packhound answers busy while it waits on a transaction of its own (one of its requests
/// to this very client, say), and the old clients lost the event there; ours do not. Any other
/// failure (no such service, time-out) drops the poke, as those clients did.
class EventOutbox final : public QObject {
public:
    static constexpr int kPokeTimeoutMs = 5000;
    static constexpr int kRetryDelayMs = 40;
    static constexpr int kMaxTries = 50;
    /// Events waiting at most: far more than bots answering at once say, and a bound on the memory
    /// a flood costs while Packhound does not take them.
    static constexpr qsizetype kMaxQueued = 10000;

    /// Beyond maxQueued waiting events the oldest is dropped, and the log says how many went.
    EventOutbox(DdeInstance& instance, TrafficLog& log, qsizetype maxQueued = kMaxQueued);

    void post(const QByteArray& service, const QByteArray& topic, const QByteArray& item,
              const QByteArray& data);

private:
    struct Poke {
        QByteArray service, topic, item, data;
    };
    void deliverNext();

    DdeInstance& m_instance;
    TrafficLog& m_log;
    QQueue<Poke> m_queue;
    QTimer m_timer;
    int m_tries = 0;
    qsizetype m_maxQueued;
    /// Dropped since the queue last ran empty.
    qsizetype m_dropped = 0;
};

} // namespace packhound::shell
