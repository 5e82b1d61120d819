#pragma once

// packhound-irc run as a separate process, as the user runs it: it is up once it has printed its
// ready line, and a start that fails says why on its standard error.

#include "tests/e2e/networkfixture.h"

#include <QProcess>
#include <QStringList>

namespace packhound::test {

class IrcClientProcess {
public:
    explicit IrcClientProcess(const QStringList& arguments) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(PACKHOUND_IRC_PATH), arguments);
        while (m_process.waitForReadyRead(15000)) {
            m_banner += m_process.readAllStandardOutput();
            if (m_banner.contains('\n'))
                break;
        }
        m_ready = m_banner.startsWith("packhound-irc ready");
    }
    ~IrcClientProcess() { stop(); }
    IrcClientProcess(const IrcClientProcess&) = delete;
    IrcClientProcess& operator=(const IrcClientProcess&) = delete;

    bool isReady() const { return m_ready; }
    /// What it said on its standard error so far, and after it ended.
    QByteArray errors() { return m_process.readAllStandardError(); }
    void stop() { stopProcess(m_process); }
    /// Ends it at once, as a crash or a lost machine would: nothing is said or cleaned up.
    void kill() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_banner;
    bool m_ready = false;
};

} // namespace packhound::test
