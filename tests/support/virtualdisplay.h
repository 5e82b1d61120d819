#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace packhound::test {

/// An X server of its own (Xvfb) on a free display number, for programs that must be driven as a
/// desktop drives them; it ends with the object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }

    /// Starts the server; false with the reason in `why`.
    bool start(QString* why) {
        // The server picks a free display and writes its number to standard output.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24")});
        QByteArray number;
        QDeadlineTimer deadline(20000);
        while (!number.contains('\n') && !deadline.hasExpired() && m_server.waitForReadyRead(1000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n')) {
            *why = QStringLiteral("Xvfb gave no display: ") +
                   QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    /// The value of DISPLAY for programs on it.
    const QString& name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace packhound::test
