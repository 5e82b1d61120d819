#pragma once

#include "ircclient/ircmessage.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

namespace packhound::irc {

/// The CTCP requests that this client answers itself: VERSION and PING, at most one answer in a
/// while, none at all when attached to a bouncer (the user's own client answers there; a second
/// answer would show there are two). ACTION needs no answer. The rest (DCC among them) is for
/// those around the connection.
class CtcpReplies {
public:
    /// CTCP VERSION and PING are answered at most once in this time.
    static constexpr int kReplyGapMs = 2000;
    /// Sends the answer (a CTCP reply, in a NOTICE) to the nick.
    using Reply = std::function<void(const QString& nick, const QString& text)>;
    /// Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    CtcpReplies(bool attached, Reply reply, Clock clock = {});

    /// A CTCP request from the nick; true when it was answered, dropped or needs no answer, false
    /// when it is for those around the connection.
    bool take(const QString& nick, const Ctcp& request);

private:
    bool m_attached;
    Reply m_reply;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    std::optional<qint64> m_lastReply;
};

} // namespace packhound::irc
