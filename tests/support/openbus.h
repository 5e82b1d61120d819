#pragma once

// A bus of a test's own that lets every user in, so that a program under another user id can call
// across it: the session bus itself only lets its own user in. Starting a program as another user
// ("nobody") needs root.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

namespace packhound::test {

/// Whether this test can start a program under another user id.
inline bool canRunAsAnotherUser() {
    return ::getuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

/// What a command line starts with to run its program as "nobody".
inline QStringList asNobody() {
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups")};
}

/// The bus daemon, stopped when the test ends however it ends.
class OpenBus {
public:
    OpenBus() = default;
    OpenBus(const OpenBus&) = delete;
    OpenBus& operator=(const OpenBus&) = delete;
    ~OpenBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    /// Starts the daemon; false when it did not come up.
    bool start() {
        if (!m_dir.isValid())
            return false;
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(kConfig);
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + config.fileName()});
        if (!m_daemon.waitForReadyRead(10000))
            return false;
        m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
        return !m_address.isEmpty();
    }

    const QString& address() const { return m_address; }
    /// This process's environment with the bus as the session bus.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return environment;
    }

private:
    static constexpr char kConfig[] =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace packhound::test
