#include "clientshell/eventoutbox.h"

#include "clientshell/trafficlog.h"
#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"

#include <algorithm>

namespace packhound::shell {

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
} // namespace

EventOutbox::EventOutbox(DdeInstance& instance, TrafficLog& log, qsizetype maxQueued)
    : m_instance(instance), m_log(log), m_maxQueued(std::max<qsizetype>(maxQueued, 1)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &EventOutbox::deliverNext);
}

void EventOutbox::post(const QByteArray& service, const QByteArray& topic, const QByteArray& item,
                       const QByteArray& data) {
    if (m_queue.size() >= m_maxQueued) {
        if (m_dropped++ == 0)
            m_log.write(QStringLiteral("* events are not taken as fast as they come: the oldest waiting are dropped"));
        m_queue.dequeue();
        m_tries = 0;
    }
    m_queue.enqueue({service, topic, item, data});
    // While a busy poke waits for its next try, the others wait behind it.
    if (!m_timer.isActive())
        m_timer.start(0);
}

void EventOutbox::deliverNext() {
    if (m_queue.isEmpty())
        return;
    const Poke& poke = m_queue.head();
    bool done = false;
    if (const auto conversation = m_instance.connect(view(poke.service), view(poke.topic), kPokeTimeoutMs))
        done = m_instance.poke(*conversation, view(poke.item), QByteArray(poke.data).append('\0'),
                               kPokeTimeoutMs);
    const std::uint32_t error = m_instance.lastError();
    if (!done && error == dde::Error::Busy && ++m_tries < kMaxTries) {
        m_timer.start(kRetryDelayMs);
        return;
    }
    QByteArray line = QByteArray("> ") + poke.topic + ' ' + poke.item;
    if (!poke.data.isEmpty())
        line += ' ' + poke.data;
    if (!done)
        line += " [not delivered to " + poke.service + ": error 0x" + QByteArray::number(error, 16) + ']';
    m_log.write(QString::fromLatin1(line));
    m_queue.dequeue();
    m_tries = 0;
    if (!m_queue.isEmpty()) {
        m_timer.start(0);
    } else if (m_dropped > 0) {
        m_log.write(QStringLiteral("* %1 events were dropped").arg(m_dropped));
        m_dropped = 0;
    }
}

} // namespace packhound::shell
