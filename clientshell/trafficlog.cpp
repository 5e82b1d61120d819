#include "clientshell/trafficlog.h"

namespace packhound::shell {

bool TrafficLog::open(const QString& path) {
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QByteArray TrafficLog::visible(const QString& line) {
    // Any IRC user can put bytes into these lines, and the log may be a terminal: control
    // characters (ESC, CR, NUL, bold and colour codes, the 8-bit CSI) are written as \xNN, so that
    // none can move the cursor, rewrite what was shown or split the line.
    const QByteArray bytes = line.toLatin1();
    QByteArray shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0))
            shown += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return shown;
}

void TrafficLog::write(const QString& line) {
    if (!m_file.isOpen())
        return;
    m_file.write(visible(line) + '\n');
    m_file.flush();
}

} // namespace packhound::shell
