/*
 * Runs one IRC link on the signals of a single socket and a set of timers, all in the event loop.
 * connectNow() starts an attempt, and registration begins in onConnected() on a plain link or in
 * onEncrypted() over TLS. onReadyRead() cuts the bytes into lines for handle(), which offers them
 * to the registration first, then updates the channel lists or tells the listener. Outgoing lines
 * pass through send() into the queue, and sendDue() writes what may go. Losses of the link meet in
 * lost(), which drops what belonged to it and arms the retry timer unless m_quitting is set.
 */
#include "ircclient/ircconnection.h"

#include "ircclient/tlsoptions.h"

#include <QCryptographicHash>
#include <QSslConfiguration>

#include <algorithm>

namespace packhound::irc {

// Members are initialised in the order of their declaration, so m_server is filled before the
// queue and the other helpers read it. The parameter itself is moved from by then and must not be
// used.
IrcConnection::IrcConnection(IrcServer server, IrcListener& listener)
    : m_server(std::move(server)), m_listener(listener),
      m_sendQueue(
          m_server.sendLimits, [this](const QByteArray& line) { m_socket.write(line + "\r\n"); },
          [this](const QString& line) { m_listener.ircLog(line); }),
      m_ctcpReplies(m_server.attach,
                    [this](const QString& nick, const QString& text) { notice(nick, text); }),
      m_registration(m_server,
                     {[this](const QString& command, const QStringList& params) { send(command, params); },
                      [this](const QString& line) { m_listener.ircLog(line); },
                      [this](const QString& why) {
                          // The password goes by SASL or not at all: no PASS or NickServ on a guess.
                          giveUp(why);
                          // giveUp() has already turned off reconnecting; quit() adds the closing
                          // of the link, which giveUp() leaves to its callers.
                          quit(QStringLiteral("SASL login failed"));
                      },
                      [this](const QString& reason) { quit(reason); },
                      [this] {
                          // Only this callback sets the retry delay back to 2 s. A server that
                          // accepts the connection but drops it before this point therefore meets
                          // ever longer waits.
                          m_connectTimer.stop();
                          m_retryMs = kFirstRetryMs;
                      }}) {
    if (m_server.user.isEmpty())
        m_server.user = m_server.nick;
    if (m_server.realname.isEmpty())
        m_server.realname = m_server.nick;
    // Each start of these two stands for one attempt. The heartbeat keeps QTimer's default and
    // repeats until lost() stops it.
    m_connectTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] { lost(QStringLiteral("no answer from the server")); });
    connect(&m_retryTimer, &QTimer::timeout, this, &IrcConnection::connectNow);
    connect(&m_heartbeat, &QTimer::timeout, this, &IrcConnection::onHeartbeat);
    m_sendTimer.setSingleShot(true);
    // A coarse timer may fire a little early, when the line is not yet due.
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &IrcConnection::sendDue);
    // Never restarted, so the times that sendDue() hands to the queue keep growing from one link
    // to the next.
    m_clock.start();
    connect(&m_socket, &QTcpSocket::connected, this, &IrcConnection::onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &IrcConnection::onDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &IrcConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A refused or failed connect never reaches "disconnected".
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            lost(m_socket.errorString());
    });
    // Set once for every attempt: the same socket, with this configuration, is used again for each
    // reconnection.
    if (m_server.tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // A CA list of our own replaces the system's, which stays trusted beside it.
        if (!m_server.tlsCaCertificates.isEmpty())
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_server.tlsCaCertificates);
        m_socket.setSslConfiguration(tls);
        connect(&m_socket, &QSslSocket::encrypted, this, &IrcConnection::onEncrypted);
        connect(&m_socket, &QSslSocket::sslErrors, this, &IrcConnection::onSslErrors);
    }
}

IrcConnection::~IrcConnection() {
    // The listener may be going too: the last disconnect is not reported.
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
    m_quitting = true;
    // Aborting an open connection emits disconnected at once, so the signals had to be cut first,
    // or lost() would call the listener.
    m_socket.abort();
}

void IrcConnection::open() {
    // lost() arms no retry while this flag is set, so an earlier quit() or giveUp() has to be
    // undone before connecting.
    m_quitting = false;
    connectNow();
}

void IrcConnection::quit(const QString& reason) {
    // Set before the socket is touched, because closing it can run lost(), which would otherwise
    // plan a reconnection. A retry that is already waiting would connect as well, so its timer
    // stops too.
    m_quitting = true;
    m_retryTimer.stop();
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        // Through a bouncer a QUIT could end the user's own session: closing leaves it as it was.
        if (!m_server.attach)
            send(QStringLiteral("QUIT"), {reason});
        m_socket.flush();
        // Bytes already written to the socket still go out before this closes it, whereas abort()
        // would throw them away.
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
}

void IrcConnection::connectNow() {
    m_listener.ircLog(QStringLiteral("* Connecting to %1:%2%3")
                          .arg(m_server.host)
                          .arg(m_server.port)
                          .arg(m_server.tls ? QStringLiteral(" over TLS") : QString()));
    // Half a line left from the last link would otherwise be glued to the first line of the new
    // one, and a discard still pending would swallow that line.
    m_buffer.clear();
    m_discarding = false;
    m_registration.reset();
    // These 20 s cover the name lookup and the TCP connect. onConnected() starts the same timer
    // afresh for what follows.
    m_connectTimer.start(kConnectTimeoutMs);
    if (m_server.tls)
        m_socket.connectToHostEncrypted(m_server.host, m_server.port);
    else
        m_socket.connectToHost(m_server.host, m_server.port);
}

void IrcConnection::onConnected() {
    m_connectTimer.start(kConnectTimeoutMs); // for the TLS handshake and the welcome, now
    // Silence counts from the connect, so onHeartbeat() has a valid start time even when the
    // server never sends a byte.
    m_lastHeard.start();
    m_pinged = false;
    // A tick every 30 s notices silence about one tick late at most: the PING goes after 90 to 120
    // s, and the link is given up after 180 to 210 s.
    m_heartbeat.start(kPingAfterMs / 3);
    m_sendQueue.reset();
    // Over TLS nothing is said before the server's certificate has passed its check.
    if (!m_server.tls)
        m_registration.start();
}

void IrcConnection::onSslErrors(const QList<QSslError>& errors) {
    const QSslCertificate peer = m_socket.peerCertificate();
    if (!m_server.tlsPin.isEmpty()) {
        // The pinned certificate is the user's own decision: its issuer and names do not matter.
        if (!peer.isNull() && peer.digest(QCryptographicHash::Sha256) == m_server.tlsPin)
            return m_socket.ignoreSslErrors(errors);
        return giveUp(certificateRefusal(QStringLiteral("it is not the pinned certificate")));
    }
    QStringList what;
    // Several certificates of one chain can fail for the same reason; each text is shown once.
    for (const QSslError& error : errors) {
        if (!what.contains(error.errorString()))
            what.append(error.errorString());
    }
    // Not ignored, the errors end the handshake: nothing was sent, and lost() sees the close.
    giveUp(certificateRefusal(what.join(QStringLiteral("; "))));
}

void IrcConnection::onEncrypted() {
    const QSslCertificate peer = m_socket.peerCertificate();
    // A certificate that the CA store vouches for is still not the pinned one.
    if (!m_server.tlsPin.isEmpty() && peer.digest(QCryptographicHash::Sha256) != m_server.tlsPin) {
        // giveUp() comes before the disconnect because that ends in lost(), which would otherwise
        // arm a retry. Returning here also keeps the registration from starting.
        giveUp(certificateRefusal(QStringLiteral("it is not the pinned certificate")));
        m_socket.disconnectFromHost();
        return;
    }
    m_listener.ircLog(QStringLiteral("* TLS connection; the server's certificate has SHA-256 fingerprint ") +
                      fingerprintText(peer));
    // The socket reports connected before the TLS handshake, so onConnected() leaves this start to
    // the point where the link is encrypted.
    m_registration.start();
}

QString IrcConnection::certificateRefusal(const QString& what) const {
    const QSslCertificate peer = m_socket.peerCertificate();
    QString text = QStringLiteral("The certificate of %1:%2 was refused: %3.")
                       .arg(m_server.host)
                       .arg(m_server.port)
                       .arg(what);
    if (peer.isNull())
        return text + QStringLiteral(" The server showed none.");
    // The arg() with four strings fills all places in one pass, so a "%1" inside a certificate's
    // subject or issuer stays plain text.
    return text +
           QStringLiteral(" Its SHA-256 fingerprint is %1 (subject \"%2\", issued by \"%3\", valid until %4)."
                          " Not connecting again. To trust it, check that fingerprint with the network's"
                          " operators, then give its CA with --tls-ca or pin it with --tls-fingerprint.")
               .arg(fingerprintText(peer), peer.subjectDisplayName(), peer.issuerDisplayName(),
                    peer.expiryDate().toString(Qt::ISODate));
}

// Leaves the socket as it is: the caller closes it, or the TLS errors it does not ignore do. The
// flag and timers are settled before the listener hears of it, so no retry can follow.
void IrcConnection::giveUp(const QString& why) {
    m_quitting = true;
    m_retryTimer.stop();
    m_connectTimer.stop();
    m_listener.ircLog(QStringLiteral("* ") + why);
    m_listener.ircGaveUp(why);
}

void IrcConnection::onDisconnected() {
    lost(QStringLiteral("the server closed the connection"));
}

// The timers, the queue, the registration and the channel lists all belong to one link and are
// cleared even when no retry follows. Channels are not joined again from here; the lists fill anew
// from what the next link reports.
void IrcConnection::lost(const QString& why) {
    m_connectTimer.stop();
    m_heartbeat.stop();
    m_sendTimer.stop();
    m_sendQueue.reset();
    m_registration.lost();
    m_channels.clear();
    // Aborting a connected socket emits disconnected, which enters lost() a second time before
    // this call returns. The check of the retry timer below has to cope with that.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    if (m_quitting) {
        m_listener.ircLog(QStringLiteral("* Disconnected"));
        return;
    }
    // A second pass would also double the delay twice: after a first loss it would wait 4 s
    // instead of 2 s and leave 8 s for the next.
    if (m_retryTimer.isActive())
        return; // one loss can be reported twice: an error, then the disconnect
    m_listener.ircLog(
        QStringLiteral("* Disconnected (%1); connecting again in %2 s").arg(why).arg(m_retryMs / 1000.0));
    m_retryTimer.start(m_retryMs);
    // The waits run 2, 4, 8, 16, 32 and then 60 s, since 64 is over the limit, and stay at 60
    // until a registration succeeds.
    m_retryMs = std::min(m_retryMs * 2, kLastRetryMs);
}

void IrcConnection::onHeartbeat() {
    if (m_lastHeard.elapsed() >= kDeadAfterMs)
        return lost(QStringLiteral("no answer for %1 s").arg(kDeadAfterMs / 1000));
    // One PING for each stretch of silence: m_pinged stays set until bytes arrive. Before the
    // welcome none is sent, as m_connectTimer limits that phase.
    if (m_lastHeard.elapsed() >= kPingAfterMs && !m_pinged && isRegistered()) {
        send(QStringLiteral("PING"), {m_server.host});
        m_pinged = true;
    }
}

void IrcConnection::onReadyRead() {
    // Any bytes prove the link alive, not just a PONG, so a busy server is never pinged.
    m_lastHeard.start();
    m_pinged = false;
    m_buffer += m_socket.readAll();
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            break;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // exchange() reads and clears the flag in one step, so just the rest of the overlong line
        // is skipped and the line after it is parsed again.
        if (std::exchange(m_discarding, false))
            continue; // the end of a line too long to keep
        // Catches a long line that arrived together with its line feed; the check after the loop
        // catches one whose end has not come yet.
        if (line.size() > kMaxIncomingLine) {
            m_listener.ircLog(
                QStringLiteral("* A line of %1 bytes from the server was dropped").arg(line.size()));
            continue;
        }
        const std::optional<IrcMessage> message = parseIrcLine(line);
        if (!message) {
            // Blank lines are passed over in silence. Of others the log gets 200 bytes at most.
            if (!line.trimmed().isEmpty())
                m_listener.ircLog(QStringLiteral("* Not understood from the server: ") +
                                  decodeIrcText(line.left(200)).trimmed());
            continue;
        }
        handle(*message);
        // Handling a line can close the link, for example after a refused login. The lines still
        // in the buffer then belong to a dead link, and connectNow() clears them.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
    }
    // What remains here has no line feed. With 10000 such bytes, more than the 8703 allowed, the
    // buffer is emptied and everything up to the next line feed is skipped, so a server cannot
    // make it grow without end.
    if (m_buffer.size() > kMaxIncomingLine) {
        m_listener.ircLog(QStringLiteral("* A line of more than %1 bytes from the server was dropped")
                              .arg(kMaxIncomingLine));
        m_buffer.clear();
        m_discarding = true;
    }
}

void IrcConnection::handle(const IrcMessage& message) {
    const QString& command = message.command;
    // value(0) gives an empty string when there are no parameters, and the reference keeps that
    // temporary alive to the end of the function.
    const QString& first = message.params.value(0);
    if (command == QLatin1StringView("PING")) {
        send(QStringLiteral("PONG"), message.params.isEmpty() ? QStringList{m_server.host} : message.params);
        return;
    }
    if (command == QLatin1StringView("PONG"))
        return;
    // PING is answered above this, so it works during the login too. What the registration claims
    // by returning true goes no further.
    if (m_registration.handle(message))
        return;
    if (command.size() == 3 && command[0].isDigit())
        return handleNumeric(message);
    if (command == QLatin1StringView("PRIVMSG") || command == QLatin1StringView("NOTICE"))
        return handleMessage(message, command == QLatin1StringView("NOTICE"));
    if (command == QLatin1StringView("ERROR")) {
        m_listener.ircLog(QStringLiteral("* Server error: ") + first);
        return;
    }
    // A prefix always yields a nick, so this drops lines that came without one: the commands below
    // need to know who acted.
    if (!message.fromUser() && message.nick.isEmpty())
        return;
    const QString& nick = message.nick;
    if (command == QLatin1StringView("JOIN")) {
        if (!isChannelName(first))
            return;
        if (isMe(nick)) {
            m_channels.joined(first);
            m_listener.ircLog(QStringLiteral("* Now talking in ") + first);
            return;
        }
        // The dereference relies on join() returning true only for a channel this client is on.
        if (m_channels.join(nick, first))
            m_listener.ircJoin(nick, *m_channels.name(first));
    } else if (command == QLatin1StringView("PART") || command == QLatin1StringView("KICK")) {
        // In "KICK #channel victim :reason" the sender is the one who kicks, and the one who
        // leaves is the second parameter. With PART the sender leaves.
        const QString who = command == QLatin1StringView("KICK") ? message.params.value(1) : nick;
        const std::optional<QString> name = m_channels.name(first);
        if (!name || who.isEmpty())
            return;
        if (isMe(who)) {
            m_listener.ircLog(QStringLiteral("* %1 %2").arg(
                command == QLatin1StringView("KICK") ? QStringLiteral("Kicked from") : QStringLiteral("Left"),
                *name));
            m_channels.left(first);
        } else {
            m_channels.part(who, first);
        }
    } else if (command == QLatin1StringView("QUIT")) {
        if (m_channels.quit(nick))
            m_listener.ircQuit(nick);
    } else if (command == QLatin1StringView("NICK")) {
        if (first.isEmpty())
            return;
        // isMe() compares with the registration's nick, so without this our own later JOIN, PART
        // or KICK would be taken for someone else's.
        if (isMe(nick))
            m_registration.renamed(first);
        m_channels.rename(nick, first);
    } else if (command == QLatin1StringView("MODE")) {
        // "MODE #channel +o nick" passes "+o" and the list holding "nick"; a mode without
        // arguments passes an empty list.
        if (message.params.size() >= 2)
            m_channels.mode(first, message.params[1], message.params.mid(2));
    }
}

void IrcConnection::handleNumeric(const IrcMessage& message) {
    const int number = message.command.toInt();
    switch (number) {
    case 5:
        // Members are found by their nick in the server's lower case, which this may change.
        if (m_facts.take(message.params.mid(1, message.params.size() - 2)))
            m_channels.reindex();
        return;
    case 353:
        // "353 me = #channel :@op +voice nick"; some servers leave out the "=".
        if (message.params.size() >= 3)
            m_channels.names(message.params[message.params.size() - 2],
                             message.params.last().split(QLatin1Char(' '), Qt::SkipEmptyParts));
        return;
    default:
        break;
    }
    // Refusals and the message of the day go to the log, as a client's status window shows them.
    const bool motd = number == 372 || number == 375 || number == 376;
    if (number < 400 && !motd)
        return;
    // The first parameter, our own nick, is left out: "404 me #channel :Cannot send" is logged as
    // "* #channel Cannot send".
    m_listener.ircLog(QStringLiteral("* ") + message.params.mid(1).join(QLatin1Char(' ')));
}

void IrcConnection::handleMessage(const IrcMessage& message, bool isNotice) {
    if (message.params.size() < 2 || !message.fromUser()) {
        // Server notices are for the status window; a server's PRIVMSG means nothing here.
        if (isNotice)
            m_listener.ircLog(QStringLiteral("* ") + message.params.value(1));
        return;
    }
    const QString& target = message.params[0];
    const QString& text = message.params[1];
    // Empty stands for a message sent to this client alone, which is how the listener tells the
    // two apart.
    const QString channelName = isChannelName(target) ? target : QString();
    if (const std::optional<Ctcp> request = parseCtcp(text)) {
        // A CTCP in a NOTICE is an answer, so it is just logged. Answering it could set two
        // clients replying to each other without end.
        if (isNotice)
            return m_listener.ircLog(QStringLiteral("* CTCP reply from %1: %2 %3")
                                         .arg(message.nick, request->command, request->argument));
        if (m_ctcpReplies.take(message.nick, *request))
            return;
        // A request that take() did not claim reaches the listener only when it was sent to this
        // client alone; one sent to a channel ends here.
        if (channelName.isEmpty())
            m_listener.ircCtcp(message.nick, message.host, *request);
        return;
    }
    if (isNotice)
        m_listener.ircNotice(message.nick, channelName, text);
    else
        m_listener.ircText(message.nick, channelName, text);
}

void IrcConnection::send(const QString& command, const QStringList& params) {
    // Without a link the line is dropped, not kept for the next one.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    const bool first = command == QLatin1StringView("PONG") || command == QLatin1StringView("QUIT");
    m_sendQueue.add(formatIrcLine(command, params), first            ? SendQueue::Kind::First
                                                    : isRegistered() ? SendQueue::Kind::Normal
                                                                     : SendQueue::Kind::Free);
    sendDue();
}

void IrcConnection::sendDue() {
    // A negative wait means that no wake-up is needed. Starting a running timer restarts it, so at
    // most one wake-up is pending however often this is called.
    const qint64 wait = m_sendQueue.poll(m_clock.elapsed());
    if (wait >= 0)
        m_sendTimer.start(static_cast<int>(wait));
}

void IrcConnection::join(const QString& name, const QString& key) {
    if (!isChannelName(name))
        return m_listener.ircLog(QStringLiteral("* /join %1: not a channel name").arg(name));
    // Nothing is recorded here: handle() adds the channel when the server sends our own JOIN back.
    // A refusal comes as a numeric and is logged.
    send(QStringLiteral("JOIN"), key.isEmpty() ? QStringList{name} : QStringList{name, key});
}

void IrcConnection::part(const QString& name) {
    // A channel this client is not on is passed over in silence. The entry goes when the server
    // confirms the PART.
    if (m_channels.name(name))
        send(QStringLiteral("PART"), {name});
}

void IrcConnection::privmsg(const QString& target, const QString& text) {
    send(QStringLiteral("PRIVMSG"), {target, text});
}

void IrcConnection::notice(const QString& target, const QString& text) {
    send(QStringLiteral("NOTICE"), {target, text});
}

void IrcConnection::ctcp(const QString& target, const QString& text) {
    // The command word of a CTCP is upper case by convention; its arguments stay as they are.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // "dcc send file" becomes "DCC send file", and a text without a space is a command as a whole.
    const QString request = space < 0 ? text.toUpper() : text.left(space).toUpper() + text.mid(space);
    privmsg(target, QChar(1) + request + QChar(1));
}

} // namespace packhound::irc
