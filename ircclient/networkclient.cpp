/*
 * Ties the client shell, which takes command lines and runs the script, to one IRC connection and
 * the DCC offers that arrive over it. Commands come in through ircCommand() and leave through
 * m_irc; what the server sends comes back through the IrcListener methods and ends as a script
 * event, a DCC offer or a log line. The shell has to start before the connection opens.
 */
#include "ircclient/networkclient.h"

#include "clientshell/trafficlog.h"

#include <QCoreApplication>

#include <cstdio>

namespace packhound::irc {

// Members are built in the header's order, so m_irc receives this object as its listener before
// m_offers exists; no listener call may come until construction is over.
NetworkClient::NetworkClient(IrcServer server, QString service, QString downloadFolder,
                             shell::TrafficLog& log)
    : ClientShell(std::move(service), log), m_irc(std::move(server), static_cast<IrcListener&>(*this)),
      m_offers(
          std::move(downloadFolder), [this](const QString& line) { note(line); },
          [this](const QString& nick, const QString& request) {
              // Sent straight through m_irc and not by serverMessage(), which would report the
              // request back to m_offers as if a user had typed it.
              m_irc.ctcp(nick, request);
              note(QStringLiteral("* -> %1: %2").arg(nick, request));
          },
          [this](const QString& nick, bool ok, const QString& pathOrName) {
              script().fire(ok ? shell::ScriptEvent::FileRcvd : shell::ScriptEvent::GetFail,
                            {nick, QString(), pathOrName});
          }) {}

NetworkClient::~NetworkClient() {
    // Runs in the destructor's body, while m_irc and m_offers both still exist.
    m_irc.quit(QStringLiteral("Leaving"));
}

bool NetworkClient::start(QString* error) {
    // When the service cannot be published, no connection is attempted and the shell's reason
    // stays in error.
    if (!ClientShell::start(error))
        return false;
    m_irc.open();
    // True does not mean that the server was reached: a refusal that comes later arrives by
    // ircGaveUp().
    return true;
}

// Topics match exactly, case included, and item matters to USERS alone.
std::optional<QByteArray> NetworkClient::answer(const QByteArray& topic, const QByteArray& item) const {
    if (topic == "CONNECTED")
        return QByteArray(m_irc.isRegistered() ? "connected" : "not connected");
    if (topic == "CHANNELS")
        return m_irc.channels().join(QLatin1Char(' ')).toLatin1();
    // A channel that m_irc has no user list for gives an empty answer, not nullopt, which is kept
    // for topics this client does not know.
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

// Join, part and ctcp are told apart by name; any other command is sent as a message. Both checks
// come first because the code below reads args[0].
void NetworkClient::ircCommand(const QString& name, const QStringList& args) {
    if (!m_irc.isRegistered())
        return note(QStringLiteral("* /%1: not connected to a server").arg(name));
    if (args.isEmpty())
        return note(QStringLiteral("* /%1: insufficient parameters").arg(name));
    if (name == QLatin1StringView("join") || name == QLatin1StringView("part")) {
        // One command may name several channels: "#a,,#b" gives #a and #b, and a join offers the
        // same key to both. Without a second argument the key is an empty string.
        for (const QString& c : args[0].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (name == QLatin1StringView("join"))
                m_irc.join(c, args.value(1));
            else
                m_irc.part(c);
        }
        return;
    }
    // The words after the target are joined again: "Bot", "xdcc", "send", "#5" sends "xdcc send
    // #5" to Bot. A target alone gives an empty text, which serverMessage() turns down.
    serverMessage(args[0], args.mid(1).join(QLatin1Char(' ')), name == QLatin1StringView("ctcp"));
}

void NetworkClient::serverMessage(const QString& target, const QString& text, bool asCtcp) {
    if (text.isEmpty())
        return note(QStringLiteral("* /%1 %2: no text")
                        .arg(asCtcp ? QStringLiteral("ctcp") : QStringLiteral("msg"), target));
    // Told before the line goes out, so the request is already known when an offer answers it.
    m_offers.sent(target, text);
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

// A quit belongs to no single channel, so the script gets an empty channel and text.
void NetworkClient::ircQuit(const QString& nick) {
    script().fire(shell::ScriptEvent::Quit, {nick, QString(), QString()});
}

void NetworkClient::ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) {
    if (ctcp.command == QLatin1StringView("DCC"))
        return m_offers.received(nick, ctcp.argument);
    // The sender chooses the command's length, so the log takes 32 characters of it at most.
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
    // Ends the event loop that main() runs, which makes the exit status 1, where failures before
    // the loop give 2. The call returns, so this object lives on until the loop has ended.
    QCoreApplication::exit(1);
}

} // namespace packhound::irc
