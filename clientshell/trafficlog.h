#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace packhound::shell {

/// The --log file: one line for every command received ("< "), request answered ("? "), event sent
/// ("> ") and anything the client could not do ("* "), written through at once so that a test or
/// a person reading along sees each line as it happens.
class TrafficLog {
public:
    /// Without a path nothing is written.
    bool open(const QString& path);
    QString errorString() const { return m_file.errorString(); }

    /// Writes the line, its control characters made visible.
    void write(const QString& line);

    /// The line as Latin-1 bytes with every control character written as \xNN.
    static QByteArray visible(const QString& line);

private:
    QFile m_file;
};

} // namespace packhound::shell
