#pragma once

#include "dde/ddecallthread.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QTimer>

#include <optional>

namespace packhound {
struct DdeExchange;
}

namespace packhound::shell {

class TrafficLog;

/// The pokes that the client's scripts send, delivered one at a time and in the order they were
/// made, from a thread of their own: the client's event loop, and with it its IRC connection and
/// its answers to Packhound, never waits on a poke. A DDE callback must answer at once, so
/// nothing is sent from inside one: /dde only queues.
///
/// A poke answered busy is tried again a little later, up to kMaxTries times, and the pokes behind
/// it wait: Packhound answers busy while it waits on a transaction of its own (one of its requests
/// to this very client, say), and the old clients lost the event there; ours do not.
///
/// A receiver that exists but does not answer (a stopped Packhound) is not given up on: the events
/// wait in the queue and the oldest is offered again until it is taken. A poke that reached it
/// before it went silent is not offered again, since it reads that one when it wakes. Any other
/// failure (no such service, a refusal) drops the poke, as the old clients did.
/// The bytes a poke carries for text the IRC side read from the server: valid UTF-8 was read as
/// UTF-8 and anything else as Latin-1, so text that Latin-1 holds and whose Latin-1 bytes are no
/// valid UTF-8 goes as Latin-1, and all other text as UTF-8. Nothing becomes "?". Text whose every
/// character is within Latin-1 may have come either way; it goes as Latin-1 and shows the same.
QByteArray pokeBytes(const QString& text);

class EventOutbox final : public QObject {
public:
    static constexpr int kPokeTimeoutMs = 5000;
    static constexpr int kRetryDelayMs = 40;
    static constexpr int kMaxTries = 50;
    /// Pause before offering an event again to a receiver that did not answer.
    static constexpr int kStalledRetryDelayMs = 500;
    /// Events waiting at most: far more than bots answering at once say, and a bound on the memory
    /// a flood costs while Packhound does not take them.
    static constexpr qsizetype kMaxQueued = 10000;

    /// Beyond maxQueued waiting events the oldest is dropped, and the log says how many went.
    EventOutbox(TrafficLog& log, qsizetype maxQueued = kMaxQueued);

    void post(const QByteArray& service, const QByteArray& topic, const QByteArray& item,
              const QByteArray& data);
    /// Events not yet taken, the one on its way included.
    qsizetype waiting() const { return m_queue.size() + (m_current ? 1 : 0); }

private:
    struct Poke {
        QByteArray service, topic, item, data;
    };
    void deliverNext();
    void delivered(const DdeExchange& exchange);
    void logPoke(const Poke& poke, const QByteArray& failure);

    TrafficLog& m_log;
    QQueue<Poke> m_queue;
    /// The poke on its way, out of the queue so that dropping the oldest never drops it.
    std::optional<Poke> m_current;
    QTimer m_timer;
    int m_tries = 0;
    qsizetype m_maxQueued;
    /// Dropped since the queue last ran empty.
    qsizetype m_dropped = 0;
    bool m_stalled = false;
    DdeCallThread m_calls;
};

} // namespace packhound::shell
