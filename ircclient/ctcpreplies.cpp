#include "ircclient/ctcpreplies.h"

namespace packhound::irc {

CtcpReplies::CtcpReplies(bool attached, Reply reply, Clock clock)
    : m_attached(attached), m_reply(std::move(reply)), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_elapsed.start();
        m_clock = [this] { return m_elapsed.elapsed(); };
    }
}

bool CtcpReplies::take(const QString& nick, const Ctcp& request) {
    if (request.command == QLatin1StringView("ACTION"))
        return true;
    if (m_attached ||
        (request.command != QLatin1StringView("VERSION") && request.command != QLatin1StringView("PING")))
        return false;
    // Anyone can ask as often as they like; answering every time would get this client thrown off
    // the server for flooding.
    const qint64 now = m_clock();
    if (m_lastReply && now - *m_lastReply < kReplyGapMs)
        return true;
    m_lastReply = now;
    m_reply(nick, request.command == QLatin1StringView("VERSION")
                      ? QStringLiteral("\1VERSION Packhound's IRC client\1")
                      : QStringLiteral("\1PING %1\1").arg(request.argument));
    return true;
}

} // namespace packhound::irc
