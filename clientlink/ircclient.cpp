#include "clientlink/ircclient.h"

namespace packhound {

bool IrcClient::shutdown(bool) {
    return true;
}

void IrcClient::setClientPresent(int value) {
    if (value != m_present)
        m_statusChanged = 1;
    m_present = value;
}

void IrcClient::setConnected(int value) {
    if (value != m_connected)
        m_statusChanged = 1;
    m_connected = value;
}

bool IrcClient::takeStatusChanged() {
    if (m_statusChanged != 1)
        return false;
    m_statusChanged = 0;
    return true;
}

void IrcClient::notifyStatus() {
    if (m_statusListener && takeStatusChanged())
        m_statusListener();
}

} // namespace packhound
