#pragma once

#include "clientshell/clientshell.h"
#include "clientsim/world.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace packhound::sim {

using shell::ScriptEvent;
using shell::TrafficLog;

/// The IRC client of the demo and the tests, in a simulated world: channels, users and bots that
/// answer "xdcc list" and "xdcc send", all changed and read through the control interface.
class SimClient final : public shell::ClientShell {
public:
    SimClient(World world, QString service, TrafficLog& log);
    ~SimClient() override;

    // What the control interface changes and reads.
    void setConnected(bool connected);
    void userJoin(const QString& channel, const QString& nick);
    void userQuit(const QString& nick);
    /// A notice from the nick to the client.
    void notice(const QString& nick, const QString& text);
    /// A private message from the nick to the client.
    void message(const QString& nick, const QString& text);
    /// A message from the nick on a channel.
    void channelMessage(const QString& channel, const QString& nick, const QString& text);
    void setVersion(const QString& version) { m_world.version = version; }

private:
    struct Bot {
        QString nick;
        BotConfig config;
        bool online = true;
    };

    // ClientShell
    std::optional<QByteArray> answer(const QByteArray& topic, const QByteArray& item) const override;
    void ircCommand(const QString& name, const QStringList& args) override;
    QString initialNick() const override { return m_world.nick; }
    int timerDelayMs(double seconds) const override { return scaled(seconds * 1000.0); }
    QString me() const override { return m_world.nick; }

    void join(const QString& channel);
    void part(const QString& channel);
    void privateMessage(const QString& target, const QString& text);
    void botHeard(Bot& bot, const QString& text);
    void botSend(Bot& bot, int pack);
    /// The bot says the lines as notices, one every delay, then runs the last step.
    void botSays(const QString& nick, QStringList lines, int delayMs, std::function<void()> then = {});
    Channel* channel(const QString& name);
    bool isOn(const QString& channel) const;
    bool sharesChannel(const QString& nick) const;
    Bot* bot(const QString& nick);
    int scaled(double ms) const;

    World m_world;
    QList<Bot> m_bots;
};

} // namespace packhound::sim
