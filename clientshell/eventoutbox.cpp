/*
 * Sends queued pokes one at a time and decides from the answer whether a poke is offered again or
 * logged and let go. post fills the queue and arms the timer, deliverNext moves the head into
 * m_current and hands it to the call thread, and delivered empties m_current and arms the timer
 * again while pokes are left. With at most one poke out at any moment, order is kept.
 */
#include "clientshell/eventoutbox.h"

#include "clientshell/trafficlog.h"
#include "dde/ddeconstants.h"
#include "dde/ddeexchange.h"
#include "dde/ddeinstance.h"

#include <QUtf8StringView>

#include <algorithm>
#include <utility>

namespace packhound::shell {

QByteArray pokeBytes(const QString& text) {
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    // A lone "é" is the byte E9, which is no valid UTF-8, so it goes as that byte. "Ã©" would be
    // C3 A9, which reads as UTF-8 for "é", so it goes as UTF-8 instead.
    if (latin1) {
        QByteArray bytes = text.toLatin1();
        if (!QUtf8StringView(bytes).isValidUtf8())
            return bytes;
    }
    return text.toUtf8();
}

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
} // namespace

EventOutbox::EventOutbox(TrafficLog& log, qsizetype maxQueued)
    : m_log(log), m_maxQueued(std::max<qsizetype>(maxQueued, 1)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &EventOutbox::deliverNext);
}

void EventOutbox::post(const QByteArray& service, const QByteArray& topic, const QByteArray& item,
                       const QByteArray& data) {
    // waiting() counts the poke on its way, but only queued ones can be dropped: with a limit of 1
    // and one poke out, the next is still queued.
    if (waiting() >= m_maxQueued && !m_queue.isEmpty()) {
        if (m_dropped++ == 0)
            m_log.write(QStringLiteral(
                "* events are not taken as fast as they come: the oldest waiting are dropped"));
        m_queue.dequeue();
        // The dropped head may be one put back after busy answers; its count must not shorten the
        // tries of the next.
        m_tries = 0;
    }
    m_queue.enqueue({service, topic, item, data});
    // While a poke is on its way or waits for its next try, the others wait behind it.
    if (!m_current && !m_timer.isActive())
        m_timer.start(0);
}

void EventOutbox::deliverNext() {
    if (m_current || m_queue.isEmpty())
        return;
    m_current = m_queue.dequeue();
    m_calls.run<DdeExchange>(
        this,
        [poke = *m_current](DdeInstance& link) {
            // The terminating zero goes on a copy, so the log and a later try see the data without
            // it.
            return pokeOnce(link, view(poke.service), view(poke.topic), view(poke.item),
                            QByteArray(poke.data).append('\0'), kPokeTimeoutMs);
        },
        [this](const DdeExchange& exchange) { delivered(exchange); });
}

void EventOutbox::delivered(const DdeExchange& exchange) {
    Poke poke = *std::exchange(m_current, std::nullopt);
    // The 50th busy answer in a row falls through and is logged as a failure, after about two
    // seconds of 40 ms pauses.
    if (!exchange.ok() && exchange.error == dde::Error::Busy && ++m_tries < kMaxTries) {
        m_queue.prepend(std::move(poke));
        m_timer.start(kRetryDelayMs);
        return;
    }
    if (exchange.timedOut && !m_stalled) {
        m_stalled = true;
        m_log.write(QStringLiteral("* ") + QString::fromLatin1(poke.service) +
                    QStringLiteral(" does not answer: events wait until it does"));
    } else if (!exchange.timedOut && m_stalled) {
        // Any outcome other than a timeout, even an error, ends the stall.
        m_stalled = false;
        m_log.write(QStringLiteral("* ") + QString::fromLatin1(poke.service) +
                    QStringLiteral(" answers again"));
    }
    if (exchange.timedOut && !exchange.reached) {
        // Nothing reached the receiver: the event waits at the head for the next offer.
        m_queue.prepend(std::move(poke));
        m_tries = 0;
        m_timer.start(kStalledRetryDelayMs);
        return;
    }
    QByteArray failure;
    if (exchange.timedOut)
        failure = " [not acknowledged by " + poke.service + " in time]";
    else if (!exchange.ok())
        failure = " [not delivered to " + poke.service + ": error 0x" +
                  QByteArray::number(exchange.error, 16) + ']';
    logPoke(poke, failure);
    m_tries = 0;
    if (!m_queue.isEmpty()) {
        m_timer.start(0);
    } else if (m_dropped > 0) {
        // Resetting the count lets the next overflow be announced again.
        m_log.write(QStringLiteral("* %1 events were dropped").arg(m_dropped));
        m_dropped = 0;
    }
}

void EventOutbox::logPoke(const Poke& poke, const QByteArray& failure) {
    QByteArray line = QByteArray("> ") + poke.topic + ' ' + poke.item;
    if (!poke.data.isEmpty())
        line += ' ' + poke.data;
    m_log.write(QString::fromLatin1(line + failure));
}

} // namespace packhound::shell
