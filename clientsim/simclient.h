#pragma once

#include "clientsim/ircconnection.h"
#include "clientsim/scriptengine.h"
#include "clientsim/world.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace packhound {
class DdeInstance;
struct DdeTransaction;
struct DdeResult;
} // namespace packhound

namespace packhound::sim {

class DccReceive;
class EventOutbox;
class TrafficLog;

/// The IRC client as Packhound sees it: its DDE service with the topics the adapter asks, the
/// command lines it executes, the script it loads, and the IRC around it. That is either a
/// simulated world (channels, users and bots that answer "xdcc list" and "xdcc send") or a real
/// IRC server, where files that bots send come in by DCC.
class SimClient final : public QObject, private ScriptHost, private IrcListener {
public:
    SimClient(World world, QString service, TrafficLog& log);
    ~SimClient() override;

    /// Talks to a real server instead of the world, and saves received files in the folder.
    /// Before start().
    void useServer(IrcServer server, QString downloadFolder);

    /// Opens the DDE instance and publishes the service, and connects to the server if there is
    /// one; false with the reason in error.
    bool start(QString* error);

    QString service() const { return m_service; }
    QString iniFile() const { return m_iniFile; }

    // What the control interface changes and reads.
    void setConnected(bool connected);
    void setBusy(bool busy) { m_busy = busy; }
    void vanish();
    bool reappear();
    void userJoin(const QString& channel, const QString& nick);
    void userQuit(const QString& nick);
    /// A notice from the nick to the client.
    void notice(const QString& nick, const QString& text);
    /// A private message from the nick to the client.
    void message(const QString& nick, const QString& text);
    /// A message from the nick on a channel.
    void channelMessage(const QString& channel, const QString& nick, const QString& text);
    void setVersion(const QString& version) { m_world.version = version; }
    void setIniFile(const QString& path) { m_iniFile = path; }
    const QStringList& commands() const { return m_commands; }
    const QString& title() const { return m_title; }
    bool scriptLoaded() const { return m_script.hasHandlers(); }

    /// Runs one command line as if it had been poked on "COMMAND".
    void execute(const QString& line);

private:
    struct Bot {
        QString nick;
        BotConfig config;
        bool online = true;
    };

    DdeResult serve(const DdeTransaction& transaction);
    std::optional<QByteArray> answer(const QByteArray& topic, const QByteArray& item) const;

    // ScriptHost
    void clientCommand(const QString& name, const QStringList& args) override;
    void dde(const QString& service, const QString& topic, const QString& item, const QString& data) override;
    void startTimer(int repetitions, double seconds, const QString& command) override;
    void note(const QString& text) override;
    QString me() const override { return m_irc ? m_irc->nick() : m_world.nick; }

    // IrcListener
    void ircText(const QString& nick, const QString& channel, const QString& text) override;
    void ircNotice(const QString& nick, const QString& channel, const QString& text) override;
    void ircJoin(const QString& nick, const QString& channel) override;
    void ircQuit(const QString& nick) override;
    void ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) override;
    void ircLog(const QString& line) override;

    /// Sends a message or CTCP on the server, and remembers the packs it asks bots for.
    void serverMessage(const QString& target, const QString& text, bool asCtcp);
    void receiveFile(const QString& nick, const QString& argument);

    void join(const QString& channel);
    void part(const QString& channel);
    void privateMessage(const QString& target, const QString& text);
    void load(const QStringList& args, bool unload);
    void botHeard(Bot& bot, const QString& text);
    void botSend(Bot& bot, int pack);
    /// The bot says the lines as notices, one every delay, then runs the last step.
    void botSays(const QString& nick, QStringList lines, int delayMs, std::function<void()> then = {});
    void quit(const QString& nick);

    Channel* channel(const QString& name);
    bool isOn(const QString& channel) const;
    bool sharesChannel(const QString& nick) const;
    Bot* bot(const QString& nick);
    int scaled(double ms) const;
    QString scriptPath(const QString& file) const;

    World m_world;
    QString m_service;
    TrafficLog& m_log;
    std::unique_ptr<DdeInstance> m_instance;
    std::unique_ptr<EventOutbox> m_outbox;
    ScriptEngine m_script{*this};
    QList<Bot> m_bots;
    /// Where the configuration file lives when the world names none; removed at exit.
    std::unique_ptr<QTemporaryDir> m_iniDir;
    QString m_iniFile;
    QStringList m_commands;
    QString m_title;
    bool m_busy = false;

    // With a real server: the connection, where files go, and the packs asked for by bot nick
    // (lower case), which is what makes a bot's DCC offer welcome.
    std::unique_ptr<IrcConnection> m_irc;
    QString m_downloadFolder;
    QHash<QString, QSet<QString>> m_requested;
};

} // namespace packhound::sim
