/*
 * Tracks the client's presence and connection, and marks a change only when a value differs.
 */
#include "clientlink/ircclient.h"

namespace packhound {

void IrcClient::shutdown(bool) {}

void IrcClient::setClientPresent(bool present) {
    if (present != m_present)
        m_statusChanged = true;
    m_present = present;
}

void IrcClient::setConnected(bool connected) {
    if (connected != m_connected)
        m_statusChanged = true;
    m_connected = connected;
}

bool IrcClient::takeStatusChanged() {
    return std::exchange(m_statusChanged, false);
}

void IrcClient::notifyStatus() {
    // Without a listener the mark is not taken, so the change stays pending.
    if (m_statusListener && takeStatusChanged())
        m_statusListener();
}

} // namespace packhound
