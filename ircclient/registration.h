#pragma once

#include "ircclient/ircmessage.h"
#include "ircclient/ircserver.h"

#include <QStringList>

#include <functional>

namespace packhound::irc {

/// Registration with the server on a new link: PASS, or a SASL PLAIN login negotiated by CAP
/// before it, then NICK and USER, fallback nicks while the nick is taken (none when attached to a
/// bouncer, which gives its own), and the welcome that ends it.
class Registration {
public:
    /// Fallback nicks tried before giving up.
    static constexpr int kMaxNickTries = 20;

    struct Hooks {
        std::function<void(const QString& command, const QStringList& params)> send;
        std::function<void(const QString& line)> log;
        /// The SASL login failed for a reason that connecting again cannot mend.
        std::function<void(const QString& why)> failed;
        /// Registration cannot go on: leave with this reason.
        std::function<void(const QString& reason)> quit;
        /// The server welcomed this client.
        std::function<void()> welcomed;
    };

    Registration(const IrcServer& server, Hooks hooks);

    /// Before a new link: the nick asked for, and no fallback tried yet.
    void reset();
    /// Starts registering on a link that is ready to talk.
    void start();
    /// The link is gone.
    void lost() { m_registered = false; }
    /// Takes CAP, AUTHENTICATE and the numerics of registration and login; false for a message
    /// that is not its own, or that it only looked at.
    bool handle(const IrcMessage& message);

    /// True from the welcome up to the loss of the link.
    bool isRegistered() const { return m_registered; }
    const QString& nick() const { return m_nick; }
    /// The server changed this client's nick.
    void renamed(const QString& nick) { m_nick = nick; }

private:
    void handleCap(const IrcMessage& message);
    void sendSaslPlain();
    void saslFailed(const QString& why);
    void tryNextNick();
    void nickRefused(const IrcMessage& message);

    const IrcServer& m_server;
    Hooks m_hooks;
    bool m_registered = false;
    QString m_nick;
    int m_nickTries = 0;

    enum class SaslStep { Off, Listing, Requested, Authenticating, LoggedIn, Failed };
    SaslStep m_sasl = SaslStep::Off;
    /// The capabilities of a CAP LS reply that comes in several lines.
    QStringList m_offeredCaps;
};

} // namespace packhound::irc
