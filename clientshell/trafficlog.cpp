#include "clientshell/trafficlog.h"

namespace packhound::shell {

bool TrafficLog::open(const QString& path) {
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TrafficLog::write(const QString& line) {
    if (!m_file.isOpen())
        return;
    // The bytes as they travel: bold and colour codes of the bots stay as they are.
    m_file.write(line.toLatin1() + '\n');
    m_file.flush();
}

} // namespace packhound::shell
