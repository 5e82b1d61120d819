/*
 * Paces outgoing lines by a model of the server's flood timer. add() only places a line; poll()
 * sends what fits and returns how long to wait, so the caller polls after adding and again when
 * that time is up. Both must see the same clock, and reset() belongs between connections.
 */
#include "ircclient/sendqueue.h"

#include <algorithm>
#include <utility>

namespace packhound::irc {

SendQueue::SendQueue(SendLimits limits, Write write, Log log)
    : m_limits(limits), m_write(std::move(write)), m_log(std::move(log)) {
    // With a burst of 0 an ordinary line could never fit, and an interval of 0 would never move
    // the timer ahead.
    m_limits.burst = std::max(1, m_limits.burst);
    m_limits.intervalMs = std::max(1, m_limits.intervalMs);
}

void SendQueue::add(const QByteArray& line, Kind kind) {
    // First and Free lines thus stand before the Normal ones, so a held Normal line at the front
    // never blocks them.
    if (kind == Kind::Normal) {
        m_lines.push_back({line, kind});
        return;
    }
    // Behind the others that go at once, ahead of all that wait.
    const auto firstWaiting = std::find_if(m_lines.begin(), m_lines.end(),
                                           [](const Line& each) { return each.kind == Kind::Normal; });
    m_lines.insert(firstWaiting, {line, kind});
}

int SendQueue::cost(const QByteArray& line) const {
    // Some commands cost the server more than a message, and it counts them so. These are
    // InspIRCd's weights, the heaviest among common servers; others count every line as one.
    static constexpr std::pair<const char*, int> kWeights[] = {{"JOIN ", 2}, {"NICK ", 4}, {"PART ", 5}};
    // Capped at the burst: with a burst of 3, a PART counted as 5 would exceed the allowance even
    // on an idle link and block the queue for good.
    for (const auto& [command, lines] : kWeights) {
        if (line.startsWith(command))
            return std::min(lines, m_limits.burst);
    }
    return 1;
}

qint64 SendQueue::poll(qint64 nowMs) {
    const qint64 interval = m_limits.intervalMs;
    const qint64 ahead = m_limits.burst * interval;
    while (!m_lines.empty()) {
        const Line& line = m_lines.front();
        if (m_limits.on && line.kind != Kind::Free) {
            // With 5 and 2000 ms, ahead is 10000: five messages on an idle link move the timer to
            // now + 10000, and a sixth would make it 12000, so it waits. First lines are not held
            // but still move the timer, which delays the Normal lines after them.
            const qint64 after = std::max(m_serverTimer, nowMs) + cost(line.text) * interval;
            if (line.kind == Kind::Normal && after - nowMs > ahead)
                break;
            m_serverTimer = after;
        }
        // Copied and removed before the write, because line refers into the queue and the callback
        // may change it.
        const QByteArray text = line.text;
        m_lines.pop_front();
        m_write(text);
    }
    if (m_lines.empty()) {
        if (std::exchange(m_backlog, false))
            m_log(QStringLiteral("* Send queue: empty again after %1 s; at most %2 lines waited")
                      .arg((nowMs - m_backlogStart) / 1000.0, 0, 'f', 1)
                      .arg(m_longest));
        return -1;
    }
    noteWaiting(nowMs);
    // In the example above: 10000 + 2000 - 10000 gives 2000 ms.
    return m_serverTimer + cost(m_lines.front().text) * interval - ahead - nowMs;
}

void SendQueue::noteWaiting(qint64 nowMs) {
    if (!m_backlog) {
        m_backlog = true;
        m_backlogStart = nowMs;
        m_longest = 0;
        m_nextReport = m_limits.burst;
        m_log(QStringLiteral("* Send queue: lines wait their turn to keep within the server's flood limit "
                             "(%1 at once, then one every %2 s)")
                  .arg(m_limits.burst)
                  .arg(m_limits.intervalMs / 1000.0));
    }
    // Twelve lines waiting with a burst of 5 are reported once, and the threshold goes from 5 past
    // 10 to 20.
    m_longest = std::max(m_longest, waiting());
    if (waiting() >= m_nextReport) {
        m_log(QStringLiteral("* Send queue: %1 lines wait").arg(waiting()));
        while (m_nextReport <= waiting())
            m_nextReport *= 2;
    }
}

void SendQueue::reset() {
    if (!m_lines.empty())
        m_log(QStringLiteral("* Send queue: %1 unsent lines dropped").arg(waiting()));
    m_lines.clear();
    // poll() takes the later of timer and clock, so 0 restores the whole burst.
    m_serverTimer = 0;
    m_backlog = false;
}

} // namespace packhound::irc
