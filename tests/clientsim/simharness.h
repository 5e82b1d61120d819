#pragma once

// The client simulator run as a separate process, its control interface, and the test's own side
// of the DDE link: a service that catches the simulator's events and the transactions Packhound
// sends the client.

#include "clientsim/clientsimnames.h"
#include "clientsimproxy.h"
#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "tests/support/signalwaiter.h"

#include <QCoreApplication>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace packhound::test {

inline std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

/// Runs the event loop until the call is answered: the simulator may be waiting on a poke to this
/// very process meanwhile, which only the event loop serves.
template <typename Reply> Reply await(Reply reply) {
    waitUntil([&] { return reply.isFinished(); }, 15000);
    return reply;
}

class SimProcess {
public:
    /// Starts clientsim with the arguments; `service` is the one they name (mIRC when none).
    /// A test that stops the process gives it a process group of its own: stopping a member of
    /// an orphaned group (as a test runner started in the background leaves its group) has the
    /// kernel hang it up.
    SimProcess(const std::string& service, const QStringList& arguments, bool ownProcessGroup = false) {
        if (ownProcessGroup)
            m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(CLIENTSIM_PATH), arguments);
        while (m_process.waitForReadyRead(15000)) {
            m_banner += m_process.readAllStandardOutput();
            if (m_banner.contains('\n'))
                break;
        }
        m_ready = m_banner.startsWith("clientsim ready");
        control = std::make_unique<ClientSimProxy>(sim::controlBusName(service), sim::kControlPath,
                                                   QDBusConnection::sessionBus());
    }
    ~SimProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    QByteArray errors() { return m_process.readAllStandardError(); }

    std::unique_ptr<ClientSimProxy> control;

private:
    QProcess m_process;
    QByteArray m_banner;
    bool m_ready = false;
};

/// One event the simulator poked.
struct Event {
    std::string topic, item, data;
    bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* os) {
    *os << '{' << e.topic << ", " << e.item << ", \"" << e.data << "\"}";
}

/// The test's side of the link, one DDE instance as Packhound has: it publishes the service that
/// the script's lines name and collects the events, and it sends the client commands and requests.
class PackhoundSide {
public:
    explicit PackhoundSide(std::string service)
        : m_service(std::move(service)), m_instance([this](const DdeTransaction& t) { return serve(t); },
                                                    DdeInstance::Option::RefuseSelfConversations) {
        m_published = m_instance.publish(m_service);
    }

    bool isPublished() const { return m_published; }
    const std::string& service() const { return m_service; }
    /// Gives the service up, for another program to take it.
    void withdraw() { m_instance.withdrawAll(); }

    std::vector<Event> events;
    /// How many pokes to answer busy before taking them.
    int busyAnswers = 0;

    /// Waits until at least count events have arrived.
    bool waitForEvents(std::size_t count) {
        return waitUntil([&] { return events.size() >= count; }, 15000);
    }
    /// Waits for the first event of that topic; its index.
    std::optional<std::size_t> waitForTopic(const std::string& topic) {
        std::optional<std::size_t> at;
        waitUntil(
            [&] {
                for (std::size_t i = 0; i < events.size() && !at; ++i) {
                    if (events[i].topic == topic)
                        at = i;
                }
                return at.has_value();
            },
            15000);
        return at;
    }

    /// One request as the adapter makes it; the answer, or none with the error in lastError().
    std::optional<QByteArray> request(const std::string& client, const std::string& topic,
                                      const std::string& item) {
        const auto conversation = m_instance.connect(client, topic, 10000);
        return conversation ? m_instance.request(*conversation, item, 10000) : std::nullopt;
    }
    /// One command poke as the adapter makes it; true when acknowledged.
    bool poke(const std::string& client, const std::string& line) {
        const auto conversation = m_instance.connect(client, "COMMAND", 5000);
        return conversation &&
               m_instance.poke(*conversation, "item", QByteArray::fromStdString(line + '\0'), 5000);
    }
    std::uint32_t lastError() const { return m_instance.lastError(); }

    /// The client answers busy while it is itself poking us; the test then serves the bus a little
    /// and tries again, where Packhound would let the tick try later.
    std::optional<QByteArray> ask(const std::string& client, const std::string& topic,
                                  const std::string& item) {
        for (int i = 0; i < 100; ++i) {
            std::optional<QByteArray> answer = request(client, topic, item);
            if (answer || lastError() != dde::Error::Busy)
                return answer;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return std::nullopt;
    }
    bool command(const std::string& client, const std::string& line) {
        for (int i = 0; i < 100; ++i) {
            if (poke(client, line))
                return true;
            if (lastError() != dde::Error::Busy)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }

private:
    DdeResult serve(const DdeTransaction& t) {
        if (t.type == DdeTransactionType::Connect)
            return {1, std::nullopt};
        if (t.type != DdeTransactionType::Poke)
            return {};
        if (busyAnswers > 0) {
            --busyAnswers;
            return {0, std::nullopt, true};
        }
        const qsizetype end = t.data.indexOf('\0');
        events.push_back({t.topic.toStdString(), t.item.toStdString(),
                          (end < 0 ? t.data : t.data.left(end)).toStdString()});
        return {dde::kFlagAck, std::nullopt};
    }

    std::string m_service;
    DdeInstance m_instance;
    bool m_published = false;
};

} // namespace packhound::test
