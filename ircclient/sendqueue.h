#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>

namespace packhound::irc {

/// How fast a client may send to a server without being taken for a flooder: a short burst, then
/// one line every interval, the burst filling up again at that pace while the client is quiet.
/// The figures are those of the well-known clients: irssi sends 5 lines at once, then one every
/// 2.2 s; HexChat 5, then one every 2 s; WeeChat one every 2 s.
struct SendLimits {
    /// Off sends every line at once, which only a server with no flood limit tolerates.
    bool on = true;
    int burst = 5;
    int intervalMs = 2000;
};

/// Keeps what a client sends within a server's flood limit. Servers count each line against a
/// timer that may run some seconds ahead of the clock and close the link of a client that runs it
/// further; the queue keeps the same timer on its side and holds a line back until it fits.
/// Time is what the caller says it is, in milliseconds of a monotonic clock.
class SendQueue {
public:
    enum class Kind {
        /// Waits its turn.
        Normal,
        /// Goes ahead of everything that waits, at once: a PONG that waits loses the connection,
        /// and a QUIT ends it anyway.
        First,
        /// Goes at once and is not counted: registration, which servers do not count against
        /// flooding before they welcome the client.
        Free,
    };
    using Write = std::function<void(const QByteArray& line)>;
    using Log = std::function<void(const QString& line)>;

    SendQueue(SendLimits limits, Write write, Log log);

    /// Queues a line (without its CR LF); poll() sends it.
    void add(const QByteArray& line, Kind kind);
    /// Sends what may go by now; the milliseconds until the next waiting line may go, or -1 when
    /// nothing waits.
    qint64 poll(qint64 nowMs);
    /// For a new connection: what waits is dropped, and the burst is whole again.
    void reset();
    qsizetype waiting() const { return static_cast<qsizetype>(m_lines.size()); }

private:
    struct Line {
        QByteArray text;
        Kind kind;
    };

    /// How many lines' worth a line counts for at the server.
    int cost(const QByteArray& line) const;
    void noteWaiting(qint64 nowMs);

    SendLimits m_limits;
    Write m_write;
    Log m_log;
    std::deque<Line> m_lines;
    /// Where the server's timer for this client stands: it gains an interval for every line sent.
    qint64 m_serverTimer = 0;

    // What the log is told: when lines begin to wait, as their number doubles, and when none waits.
    bool m_backlog = false;
    qint64 m_backlogStart = 0;
    qsizetype m_longest = 0;
    qsizetype m_nextReport = 0;
};

} // namespace packhound::irc
