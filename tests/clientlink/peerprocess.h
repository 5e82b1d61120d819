#pragma once

// The test peer program (tests/peer/ddepeer.cpp) run as a separate process, driven line by line.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace packhound::test {

inline QByteArray toHex(std::string_view bytes) {
    if (bytes.empty())
        return "-";
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex();
}

inline std::string fromHex(const QByteArray& field) {
    return field == "-" ? std::string() : QByteArray::fromHex(field).toStdString();
}

/// One poke the peer's service took.
struct PeerPoke {
    std::string topic, item, data;
    bool operator==(const PeerPoke&) const = default;
};

class PeerProcess {
public:
    /// Starts the peer with the arguments, in the environment, behind the wrapper command if any.
    /// A test that stops the peer gives it a process group of its own: stopping a member of an
    /// orphaned group (as a test runner started in the background leaves its group) has the kernel
    /// hang it up.
    explicit PeerProcess(const QStringList& arguments = {},
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                         const QStringList& wrapper = {}, bool ownProcessGroup = false) {
        if (ownProcessGroup)
            m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        const QString peer = QStringLiteral(DDEPEER_PATH);
        if (wrapper.isEmpty())
            m_process.start(peer, arguments);
        else
            m_process.start(wrapper.first(), wrapper.mid(1) + QStringList{peer} + arguments);
        m_ready = waitForLine("ready").has_value();
    }
    ~PeerProcess() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }

    void send(const QByteArray& line) { m_process.write(line + '\n'); }

    /// Runs the event loop until the peer says a line that starts with the word; the line's fields.
    /// The loop sleeps between the peer's lines, so waiting costs no processor time.
    std::optional<QList<QByteArray>> waitForLine(const QByteArray& word, int timeoutMs = 15000) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                const QList<QByteArray> fields = m_lines[i].split(' ');
                if (fields.value(0) == word) {
                    m_lines.removeAt(i);
                    return fields;
                }
            }
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return std::nullopt;
            QEventLoop loop;
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
            QObject::connect(&m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
            QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    struct PokeResult {
        int returned = -1;
        std::uint32_t error = 0;
    };
    /// Has the peer poke through its DDE link.
    PokeResult poke(std::string_view service, std::string_view topic, std::string_view item,
                    std::string_view data, int timeoutMs = 5000) {
        send("poke " + toHex(service) + ' ' + toHex(topic) + ' ' + toHex(item) + ' ' + toHex(data) + ' ' +
             QByteArray::number(timeoutMs));
        const auto fields = waitForLine("result");
        if (!fields || fields->size() != 3)
            return {};
        return {fields->at(1).toInt(), fields->at(2).toUInt()};
    }

    struct RequestResult {
        std::size_t size = 0;
        std::uint32_t error = 0;
        std::string buffer;
    };
    /// Has the peer request through its DDE link.
    RequestResult request(std::string_view service, std::string_view topic, std::string_view item,
                          int capacity, int timeoutMs = 10000) {
        send("request " + toHex(service) + ' ' + toHex(topic) + ' ' + toHex(item) + ' ' +
             QByteArray::number(capacity) + ' ' + QByteArray::number(timeoutMs));
        const auto fields = waitForLine("answer");
        if (!fields || fields->size() != 4)
            return {};
        return {fields->at(1).toULongLong(), fields->at(2).toUInt(), fromHex(fields->at(3))};
    }

    /// How many pokes the peer's service took, asked after everything sent before was handled.
    int received() {
        send("stats");
        const auto fields = waitForLine("stats");
        return fields ? fields->value(1).toInt() : -1;
    }

    /// The pokes the peer's service took, in order.
    const QList<PeerPoke>& pokes() const { return m_pokes; }

private:
    void readLines() {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            const QList<QByteArray> fields = line.split(' ');
            if (fields.value(0) == "poke" && fields.size() == 4)
                m_pokes.append({fromHex(fields[1]), fromHex(fields[2]), fromHex(fields[3])});
            else
                m_lines.append(line);
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    QList<PeerPoke> m_pokes;
    bool m_ready = false;
};

} // namespace packhound::test
