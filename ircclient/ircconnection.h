#pragma once

#include "ircclient/channels.h"
#include "ircclient/ctcpreplies.h"
#include "ircclient/ircmessage.h"
#include "ircclient/ircserver.h"
#include "ircclient/registration.h"
#include "ircclient/sendqueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <optional>

namespace packhound::irc {

/// What the connection reports of the network to the client around it.
class IrcListener {
public:
    virtual ~IrcListener() = default;
    /// A message from a user; channel is empty when it was sent to this client alone.
    virtual void ircText(const QString& nick, const QString& channel, const QString& text) = 0;
    virtual void ircNotice(const QString& nick, const QString& channel, const QString& text) = 0;
    /// Someone else joined a channel this client is on.
    virtual void ircJoin(const QString& nick, const QString& channel) = 0;
    /// Someone who shared a channel with this client left IRC.
    virtual void ircQuit(const QString& nick) = 0;
    /// A CTCP request to this client that the connection does not answer itself (DCC, say).
    virtual void ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) = 0;
    /// A line for the client's log.
    virtual void ircLog(const QString& line) = 0;
    /// The connection stopped for good, for a reason that connecting again cannot mend: the
    /// server's certificate failed its check, or the SASL login was refused or is not offered.
    virtual void ircGaveUp(const QString& why) = 0;
};

/// A client's connection to one IRC server, plain or over TLS: a SASL login when asked for,
/// registration with nick fallbacks, PING and PONG, a reconnection after the link drops (but not
/// after a refused certificate or login), and the channels this client is on with their members
/// and their mode prefixes, kept up to date from NAMES, JOIN, PART, KICK, QUIT, NICK and MODE.
/// Nicks and channel names compare as the server's case mapping says (rfc1459 unless told).
class IrcConnection final : public QObject {
public:
    /// Nick fallbacks tried before giving up on registration.
    static constexpr int kMaxNickTries = Registration::kMaxNickTries;
    static constexpr int kConnectTimeoutMs = 20000;
    /// Silence after which the server is pinged, and after which the link is taken for dead.
    static constexpr int kPingAfterMs = 90000;
    static constexpr int kDeadAfterMs = 180000;
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kLastRetryMs = 60000;
    /// CTCP VERSION and PING are answered at most once in this time.
    static constexpr int kCtcpReplyGapMs = CtcpReplies::kReplyGapMs;

    IrcConnection(IrcServer server, IrcListener& listener);
    ~IrcConnection() override;

    /// Connects, and keeps connecting again after every loss of the link until quit().
    void open();
    /// Sends QUIT (none when attached) and closes; no reconnection after this.
    void quit(const QString& reason);

    /// True from the welcome numeric up to the loss of the link.
    bool isRegistered() const { return m_registration.isRegistered(); }
    QString nick() const { return m_registration.nick(); }
    /// The channels this client is on, in the order it joined them.
    QStringList channels() const { return m_channels.names(); }
    /// The members of a channel this client is on, each with its highest mode prefix; none when
    /// this client is not on it.
    std::optional<QStringList> users(const QString& channel) const { return m_channels.users(channel); }
    bool isChannelName(const QString& name) const { return m_facts.isChannelName(name); }
    bool sameName(const QString& a, const QString& b) const { return m_facts.sameName(a, b); }

    void join(const QString& channel, const QString& key = {});
    void part(const QString& channel);
    void privmsg(const QString& target, const QString& text);
    void notice(const QString& target, const QString& text);
    void ctcp(const QString& target, const QString& text);

private:
    void connectNow();
    void onConnected();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);
    /// What a failed certificate check says: what failed, and the fingerprint to pin it knowingly.
    QString certificateRefusal(const QString& what) const;
    /// Logs why, reports it to the listener and turns off connecting again.
    void giveUp(const QString& why);
    void onDisconnected();
    void onReadyRead();
    void onHeartbeat();
    void handle(const IrcMessage& message);
    void handleNumeric(const IrcMessage& message);
    void handleMessage(const IrcMessage& message, bool isNotice);
    void send(const QString& command, const QStringList& params);
    /// Writes what the send queue lets go now, and wakes up when the next line may go.
    void sendDue();
    void lost(const QString& why);

    bool isMe(const QString& nick) const { return sameName(nick, m_registration.nick()); }

    IrcServer m_server;
    IrcListener& m_listener;
    QSslSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_retryTimer;
    QTimer m_heartbeat;
    QTimer m_sendTimer;
    QElapsedTimer m_clock;
    SendQueue m_sendQueue;
    QElapsedTimer m_lastHeard;
    bool m_pinged = false;
    int m_retryMs = kFirstRetryMs;
    bool m_quitting = false;
    QByteArray m_buffer;
    bool m_discarding = false;
    CtcpReplies m_ctcpReplies;
    Registration m_registration;
    NetworkFacts m_facts;
    Channels m_channels{m_facts};
};

} // namespace packhound::irc
