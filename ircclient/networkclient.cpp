#include "ircclient/networkclient.h"

#include "clientshell/trafficlog.h"
#include "ircclient/dccreceive.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

namespace packhound::irc {

using shell::same;

NetworkClient::NetworkClient(IrcServer server, QString service, QString downloadFolder,
                             shell::TrafficLog& log)
    : ClientShell(std::move(service), log), m_irc(std::move(server), static_cast<IrcListener&>(*this)),
      m_downloadFolder(std::move(downloadFolder)) {}

NetworkClient::~NetworkClient() {
    m_irc.quit(QStringLiteral("Leaving"));
}

bool NetworkClient::start(QString* error) {
    if (!ClientShell::start(error))
        return false;
    m_irc.open();
    return true;
}

std::optional<QByteArray> NetworkClient::answer(const QByteArray& topic, const QByteArray& item) const {
    if (topic == "CONNECTED")
        return QByteArray(m_irc.isRegistered() ? "connected" : "not connected");
    if (topic == "CHANNELS")
        return m_irc.channels().join(QLatin1Char(' ')).toLatin1();
    if (topic == "USERS")
        return m_irc.users(QString::fromLatin1(item))
            .value_or(QStringList())
            .join(QLatin1Char(' '))
            .toLatin1();
    if (topic == "VERSION")
        return QByteArray("mIRC v6.03 compatible: packhound-irc " PACKHOUND_VERSION);
    if (topic == "INIFILE")
        return iniFile().toLatin1();
    return std::nullopt;
}

void NetworkClient::ircCommand(const QString& name, const QStringList& args) {
    if (!m_irc.isRegistered())
        return note(QStringLiteral("* /%1: not connected to a server").arg(name));
    if (args.isEmpty())
        return note(QStringLiteral("* /%1: insufficient parameters").arg(name));
    if (name == QLatin1StringView("join") || name == QLatin1StringView("part")) {
        for (const QString& c : args[0].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (name == QLatin1StringView("join"))
                m_irc.join(c, args.value(1));
            else
                m_irc.part(c);
        }
        return;
    }
    serverMessage(args[0], args.mid(1).join(QLatin1Char(' ')), name == QLatin1StringView("ctcp"));
}

void NetworkClient::serverMessage(const QString& target, const QString& text, bool asCtcp) {
    if (text.isEmpty())
        return note(QStringLiteral("* /%1 %2: no text")
                        .arg(asCtcp ? QStringLiteral("ctcp") : QStringLiteral("msg"), target));
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 3 && same(words[0], QStringLiteral("xdcc")) &&
        (same(words[1], QStringLiteral("send")) || same(words[1], QStringLiteral("get"))))
        m_requested[target.toCaseFolded()].insert(words[2]);
    if (asCtcp)
        m_irc.ctcp(target, text);
    else
        m_irc.privmsg(target, text);
    note(QStringLiteral("* -> %1: %2").arg(target, text));
}

void NetworkClient::ircText(const QString& nick, const QString& channel, const QString& text) {
    script().fire(shell::ScriptEvent::Text, {nick, channel, text});
}

void NetworkClient::ircNotice(const QString& nick, const QString& channel, const QString& text) {
    script().fire(shell::ScriptEvent::Notice, {nick, channel, text});
}

void NetworkClient::ircJoin(const QString& nick, const QString& channel) {
    script().fire(shell::ScriptEvent::Join, {nick, channel, QString()});
}

void NetworkClient::ircQuit(const QString& nick) {
    script().fire(shell::ScriptEvent::Quit, {nick, QString(), QString()});
}

void NetworkClient::ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) {
    if (ctcp.command == QLatin1StringView("DCC")) {
        if (ctcp.argument.trimmed().startsWith(QLatin1StringView("ACCEPT"), Qt::CaseInsensitive))
            return resumeAccepted(nick, ctcp.argument);
        return receiveFile(nick, ctcp.argument);
    }
    note(QStringLiteral("* CTCP %1 from %2 (%3) not answered").arg(ctcp.command.left(32), nick, host));
}

void NetworkClient::ircLog(const QString& line) {
    note(line);
}

void NetworkClient::ircGaveUp(const QString& why) {
    // Nothing this running client could do mends a refused certificate or login, and a client
    // that silently never connects looks like a slow network: the program ends, saying why where
    // its user started it.
    // The reason quotes the server (its refusal, its certificate's names) and the standard error
    // is often a terminal: its controls are shown as the log shows them.
    std::fprintf(stderr, "packhound-irc: %s\n", shell::TrafficLog::visible(why).constData());
    std::fflush(stderr);
    QCoreApplication::exit(1);
}

void NetworkClient::receiveFile(const QString& nick, const QString& argument) {
    QString error;
    const std::optional<DccOffer> offer = parseDccSend(argument, &error);
    if (!offer)
        return note(QStringLiteral("* DCC from %1 refused: %2").arg(nick, error));
    // Only a bot asked for a pack may send a file: anyone else's offer could fill the disk.
    const auto asked = m_requested.find(nick.toCaseFolded());
    if (asked == m_requested.end() || asked->isEmpty())
        return note(QStringLiteral("* DCC offer of \"%1\" from %2 ignored: no pack was asked of %2")
                        .arg(offer->fileName.left(300), nick));
    // Two transfers into one partial would write over each other.
    const QString partial = QDir(m_downloadFolder).filePath(partialFileName(offer->fileName, nick));
    const QList<DccReceive*> running = findChildren<DccReceive*>(Qt::FindDirectChildrenOnly);
    if (std::any_of(running.begin(), running.end(), [&](const DccReceive* other) {
            return other->isActive() && other->partialPath() == partial;
        }))
        return note(
            QStringLiteral("* DCC offer of \"%1\" from %2 ignored: the same file from %2 is still arriving")
                .arg(offer->fileName.left(300), nick));
    asked->erase(asked->begin());
    // DCC stays plain TCP over a TLS server connection too: bots offer no TLS DCC.
    auto* transfer = new DccReceive(
        *offer, nick, m_downloadFolder, [this](const QString& line) { note(line); },
        [this, nick, offered = offer->fileName](bool ok, const QString& pathOrReason) {
            script().fire(ok ? shell::ScriptEvent::FileRcvd : shell::ScriptEvent::GetFail,
                          {nick, QString(), ok ? pathOrReason : safeFileName(offered)});
        },
        [this, nick](const QString& request) {
            m_irc.ctcp(nick, request);
            note(QStringLiteral("* -> %1: %2").arg(nick, request));
        });
    transfer->setParent(this);
    transfer->start();
}

void NetworkClient::resumeAccepted(const QString& nick, const QString& argument) {
    QString error;
    const std::optional<DccAccept> accept = parseDccAccept(argument, &error);
    if (!accept)
        return note(QStringLiteral("* DCC from %1 ignored: %2").arg(nick, error));
    for (DccReceive* transfer : findChildren<DccReceive*>(Qt::FindDirectChildrenOnly)) {
        if (same(transfer->nick(), nick) && transfer->accept(*accept))
            return;
    }
    note(QStringLiteral("* DCC ACCEPT from %1 ignored: no resume was asked of %1 on port %2")
             .arg(nick)
             .arg(accept->port));
}

} // namespace packhound::irc
