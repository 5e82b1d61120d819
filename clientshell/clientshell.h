#pragma once

#include "clientshell/scriptengine.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace packhound {
class DdeInstance;
struct DdeTransaction;
struct DdeResult;
} // namespace packhound

namespace packhound::shell {

/// Whether two names of the client's world (topics, commands, nicks, channels) are the same; the
/// clients of old compared them without regard to letter case.
inline bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

class EventOutbox;
class TrafficLog;

/// What every IRC client of ours is to Packhound: the client's DDE service with the topics the
/// adapter asks, the command lines it executes, and the scripts it loads and runs. What the IRC
/// around it is (a simulated world, a real network) is the subclass's.
class ClientShell : public QObject, protected ScriptHost {
public:
    ClientShell(QString service, TrafficLog& log);
    ~ClientShell() override;

    /// Opens the DDE instance and publishes the service; false with the reason in error. The
    /// configuration file (INIFILE) is made in a temporary folder, removed at exit, unless one
    /// was set.
    bool start(QString* error);

    QString service() const { return m_service; }
    QString iniFile() const { return m_iniFile; }
    void setIniFile(const QString& path) { m_iniFile = path; }
    void setBusy(bool busy) { m_busy = busy; }
    /// The next transaction on the topic is answered only after the client has stood still for
    /// the time, as a client busy with something else answers: late, and then all at once.
    void stallNext(const QString& topic, int ms) { m_stalls.insert(topic.toUpper(), ms); }
    const QStringList& commands() const { return m_commands; }
    const QString& title() const { return m_title; }
    bool scriptLoaded() const { return m_script.hasHandlers(); }

    /// Runs one command line as if it had been poked on "COMMAND"; false when it, or an IRC
    /// command it led to, was refused.
    bool execute(const QString& line);

    /// Withdraws the service from the bus, and publishes it again.
    void vanish();
    bool reappear();

protected:
    /// The answer to a request on one of the client's topics (upper case); none when not found.
    virtual std::optional<QByteArray> answer(const QByteArray& topic, const QByteArray& item) const = 0;
    /// The IRC commands (/join, /part, /msg, /ctcp), their words evaluated.
    virtual void ircCommand(const QString& name, const QStringList& args) = 0;
    /// The nick for the configuration file written at start.
    virtual QString initialNick() const = 0;
    /// Stretches the script's timer delays (the simulator runs its worlds faster).
    virtual int timerDelayMs(double seconds) const;

    ScriptEngine& script() { return m_script; }
    TrafficLog& log() { return m_log; }

    // ScriptHost
    void clientCommand(const QString& name, const QStringList& args) override;
    void dde(const QString& service, const QString& topic, const QString& item, const QString& data) override;
    void startTimer(int repetitions, double seconds, const QString& command) override;
    void note(const QString& text) override;

private:
    DdeResult serve(const DdeTransaction& transaction);
    void load(const QStringList& args, bool unload);
    QString scriptPath(const QString& file) const;

    QString m_service;
    TrafficLog& m_log;
    std::unique_ptr<DdeInstance> m_instance;
    std::unique_ptr<EventOutbox> m_outbox;
    ScriptEngine m_script{*this};
    std::unique_ptr<QTemporaryDir> m_iniDir;
    QString m_iniFile;
    QStringList m_commands;
    QString m_title;
    bool m_busy = false;
    bool m_refused = false;
    QHash<QString, int> m_stalls;
};

} // namespace packhound::shell
