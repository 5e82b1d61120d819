#include "ircclient/registration.h"

#include <algorithm>

namespace packhound::irc {

namespace {

/// SASL messages longer than this go in pieces of this size.
constexpr qsizetype kSaslChunk = 400;

} // namespace

Registration::Registration(const IrcServer& server, Hooks hooks)
    : m_server(server), m_hooks(std::move(hooks)), m_nick(server.nick) {}

void Registration::reset() {
    m_nick = m_server.nick;
    m_nickTries = 0;
}

void Registration::start() {
    m_sasl = SaslStep::Off;
    if (!m_server.saslUser.isEmpty()) {
        // The server holds registration back until CAP END, after the login.
        m_sasl = SaslStep::Listing;
        m_offeredCaps.clear();
        m_hooks.send(QStringLiteral("CAP"), {QStringLiteral("LS"), QStringLiteral("302")});
    } else if (!m_server.password.isEmpty()) {
        m_hooks.send(QStringLiteral("PASS"), {m_server.password});
    }
    m_hooks.send(QStringLiteral("NICK"), {m_nick});
    m_hooks.send(QStringLiteral("USER"),
                 {m_server.user, QStringLiteral("0"), QStringLiteral("*"), m_server.realname});
}

void Registration::handleCap(const IrcMessage& message) {
    const QString step = message.params.value(1).toUpper();
    const QStringList caps =
        message.params.value(message.params.size() - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (step == QLatin1StringView("LS") && m_sasl == SaslStep::Listing) {
        m_offeredCaps += caps;
        if (message.params.size() >= 4 && message.params[2] == QLatin1StringView("*"))
            return; // more lines follow
        for (const QString& cap : std::as_const(m_offeredCaps)) {
            if (cap.section(QLatin1Char('='), 0, 0).compare(QLatin1StringView("sasl"), Qt::CaseInsensitive) !=
                0)
                continue;
            // "sasl=PLAIN,EXTERNAL" from servers that name their mechanisms.
            const QString mechanisms = cap.section(QLatin1Char('='), 1);
            if (!mechanisms.isEmpty() &&
                !mechanisms.split(QLatin1Char(',')).contains(QLatin1StringView("PLAIN"), Qt::CaseInsensitive))
                return saslFailed(
                    QStringLiteral("The server's SASL login takes %1, not PLAIN.").arg(mechanisms));
            m_sasl = SaslStep::Requested;
            return m_hooks.send(QStringLiteral("CAP"), {QStringLiteral("REQ"), QStringLiteral("sasl")});
        }
        return saslFailed(QStringLiteral("The server offers no SASL login."));
    }
    if (step == QLatin1StringView("ACK") && m_sasl == SaslStep::Requested &&
        caps.contains(QLatin1StringView("sasl"), Qt::CaseInsensitive)) {
        m_sasl = SaslStep::Authenticating;
        return m_hooks.send(QStringLiteral("AUTHENTICATE"), {QStringLiteral("PLAIN")});
    }
    if (step == QLatin1StringView("NAK") && m_sasl == SaslStep::Requested)
        return saslFailed(QStringLiteral("The server refused to turn SASL on."));
}

void Registration::sendSaslPlain() {
    const QByteArray account = m_server.saslUser.toUtf8();
    const QByteArray plain = account + '\0' + account + '\0' + m_server.password.toUtf8();
    const QByteArray payload = plain.toBase64();
    for (qsizetype at = 0; at < payload.size(); at += kSaslChunk)
        m_hooks.send(QStringLiteral("AUTHENTICATE"), {QString::fromLatin1(payload.mid(at, kSaslChunk))});
    // A last piece of full size would leave the server waiting for more.
    if (payload.size() % kSaslChunk == 0)
        m_hooks.send(QStringLiteral("AUTHENTICATE"), {QStringLiteral("+")});
}

void Registration::saslFailed(const QString& why) {
    if (m_sasl == SaslStep::Failed)
        return;
    m_sasl = SaslStep::Failed;
    // The password goes by SASL or not at all: no PASS or NickServ on a guess.
    m_hooks.failed(why);
}

void Registration::tryNextNick() {
    if (++m_nickTries > kMaxNickTries) {
        m_hooks.log(QStringLiteral("* No nick like %1 is free here").arg(m_server.nick));
        return m_hooks.quit(QStringLiteral("no free nick"));
    }
    // Within nine characters, the shortest limit a server may set: "Seeker_", "Seeker_2", ...
    const QString suffix =
        m_nickTries == 1 ? QStringLiteral("_") : QStringLiteral("_") + QString::number(m_nickTries);
    m_nick = m_server.nick.left(std::max<qsizetype>(1, 9 - suffix.size())) + suffix;
    m_hooks.log(QStringLiteral("* That nick is taken; trying ") + m_nick);
    m_hooks.send(QStringLiteral("NICK"), {m_nick});
}

void Registration::nickRefused(const IrcMessage& message) {
    // A bouncer welcomes its clients under the nick it has on the network, whatever nick they
    // sent; a refusal means this is no bouncer, or one that did not take the login.
    m_hooks.log(QStringLiteral("* Cannot register: the server refused the nick %1 (%2). Attached to a "
                               "bouncer, this client takes the bouncer's nick and tries no other: check "
                               "that --server is the bouncer and that the password file holds its login")
                    .arg(message.params.value(1, m_nick), message.params.mid(2).join(QLatin1Char(' '))));
    m_hooks.quit(QString());
}

bool Registration::handle(const IrcMessage& message) {
    if (message.command == QLatin1StringView("CAP")) {
        handleCap(message);
        return true;
    }
    if (message.command == QLatin1StringView("AUTHENTICATE")) {
        if (m_sasl == SaslStep::Authenticating && message.params.value(0) == QLatin1StringView("+"))
            sendSaslPlain();
        return true;
    }
    switch (message.command.toInt()) {
    case 1: // welcome
        if (m_sasl != SaslStep::Off && m_sasl != SaslStep::LoggedIn) {
            saslFailed(
                QStringLiteral("The server let this client in without the SASL login: it offers none."));
            return true;
        }
        m_hooks.welcomed();
        m_registered = true;
        // The welcome names the nick the server gave this client, before its text; a welcome of
        // text alone ("001 :") names none, and the nick sent stays.
        if (message.params.size() >= 2 && !message.params[0].isEmpty() &&
            !message.params[0].contains(QLatin1Char(' ')))
            m_nick = message.params[0];
        m_hooks.log(QStringLiteral("* Connected to %1 as %2").arg(message.nick, m_nick));
        // irssi's proxy keeps CTCPs (DCC offers among them) to irssi itself unless a client asks
        // for them; other bouncers pass the line on, and the server calls it unknown.
        if (m_server.attach)
            m_hooks.send(QStringLiteral("PROXY"), {QStringLiteral("CTCP"), QStringLiteral("ON")});
        return true;
    case 421: // unknown command
        if (m_sasl == SaslStep::Listing && message.params.value(1).toUpper() == QLatin1StringView("CAP")) {
            saslFailed(QStringLiteral("The server does not know CAP, so it offers no SASL login."));
            return true;
        }
        if (m_server.attach && message.params.value(1).toUpper() == QLatin1StringView("PROXY")) {
            m_hooks.log(
                QStringLiteral("* The bouncer does not know PROXY CTCP ON (only irssi's proxy needs it); "
                               "its DCC offers come all the same"));
            return true;
        }
        return false;
    case 900: // logged in
        m_hooks.log(QStringLiteral("* ") + message.params.value(message.params.size() - 1));
        return true;
    case 903: // SASL login succeeded
        if (m_sasl == SaslStep::Authenticating) {
            m_sasl = SaslStep::LoggedIn;
            m_hooks.log(QStringLiteral("* SASL login as %1 succeeded").arg(m_server.saslUser));
            m_hooks.send(QStringLiteral("CAP"), {QStringLiteral("END")});
        }
        return true;
    case 902: // nick locked
    case 904: // login failed
    case 905: // message too long
    case 906: // login aborted
        if (m_sasl == SaslStep::Off)
            return false;
        saslFailed(QStringLiteral("The SASL login as %1 was refused: %2")
                       .arg(m_server.saslUser, message.params.value(message.params.size() - 1)));
        return true;
    case 908: // the mechanisms the server takes, when not the one asked for
        if (m_sasl == SaslStep::Off)
            return false;
        saslFailed(
            QStringLiteral("The server's SASL login takes %1, not PLAIN.").arg(message.params.value(1)));
        return true;
    case 432: // erroneous nickname
    case 433: // nickname in use
    case 436:
    case 437: // unavailable
        if (m_registered)
            return false;
        if (m_server.attach)
            nickRefused(message);
        else
            tryNextNick();
        return true;
    default:
        return false;
    }
}

} // namespace packhound::irc
