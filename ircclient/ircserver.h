#pragma once

#include "ircclient/sendqueue.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace packhound::irc {

/// Where to connect and who to be there.
struct IrcServer {
    QString host;
    quint16 port = 6667;
    QString nick;
    /// The user name; the nick when empty.
    QString user;
    QString realname;
    /// The SASL PLAIN password of saslUser when that is set; otherwise sent with PASS when not
    /// empty, which is how bouncers take "user/network:password".
    QString password;
    /// The account to log in to by SASL PLAIN before registering; no SASL when empty.
    QString saslUser;

    /// TLS, with the server's certificate checked against the system's CA store, tlsCaCertificates
    /// and the host name, or, when tlsPin is set, against that SHA-256 digest alone.
    bool tls = false;
    QList<QSslCertificate> tlsCaCertificates;
    QByteArray tlsPin;
    /// A second connection to the user's own bouncer (ZNC, irssi's proxy, WeeChat's irc relay),
    /// beside the user's own client: it takes the bouncer's nick and never changes it, asks for
    /// the CTCPs that irssi's proxy otherwise keeps to irssi, answers no CTCP (the user's
    /// client does) and leaves without QUIT (which could end the user's session).
    bool attach = false;
    /// How fast lines go to the server once it has welcomed the client.
    SendLimits sendLimits;
};

} // namespace packhound::irc
