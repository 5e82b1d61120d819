#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace packhound::shell {

/// What the client's scripts reach of the client around them.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    /// One of the client's own commands (/join, /msg, ...), its words already evaluated.
    virtual void clientCommand(const QString& name, const QStringList& args) = 0;
    /// /dde SERVICE TOPIC ITEM DATA: a poke, sent later from the event loop.
    virtual void dde(const QString& service, const QString& topic, const QString& item,
                     const QString& data) = 0;
    /// /timer: runs the command line `repetitions` times, `seconds` apart.
    virtual void startTimer(int repetitions, double seconds, const QString& command) = 0;
    /// A line for the traffic log about what the scripts did wrong or could not do.
    virtual void note(const QString& text) = 0;
    virtual QString me() const = 0;
};

/// The IRC events that scripts can react to.
enum class ScriptEvent { Text, Notice, Join, Quit, GetFail, FileRcvd };

/// What an event is about: who, where and what was said (or the file's name).
struct EventInfo {
    QString nick;
    /// Empty for private messages and notices.
    QString channel;
    QString text;
};

/// The part of the client's script language that scripts of this kind use: event handlers
/// ("on 1:TEXT:*:*:..." and the older "1:ON TEXT:..."), aliases with blocks, variables named with
/// "%", the identifiers $nick, $chan, $N, $N-, $$N, $parms, $null and $me, "$+" to glue words,
/// "[ ]" to evaluate first, if with == != < > <= >=, and the commands /set, /unset, /inc, /dec,
/// /timer, /dde and /halt. Everything else is handed to the host as a command of the client's.
///
/// Of each loaded file, the first handler whose event, text and target match runs, and no other
/// of that file; the files' handlers run in the order the files were loaded.
class ScriptEngine {
public:
    /// How a file is loaded: its [script] section as remote events (/LOAD -rs), its [aliases]
    /// section (/LOAD -a), or the [Events] section of the older clients (/LOAD -e).
    enum class Kind { Remote, Aliases, Events };

    explicit ScriptEngine(ScriptHost& host);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    /// Loads the section of that kind from a file's text, in place of an earlier load of the same
    /// file; returns how many handlers or aliases it found.
    int load(Kind kind, const QString& file, const QByteArray& content);
    /// Unloads the file; the older clients' events count as remote scripts. False when the file
    /// was not loaded that way.
    bool unload(Kind kind, const QString& file);
    /// Whether any file with event handlers is loaded.
    bool hasHandlers() const;

    /// Runs a command line as the client runs a typed one: no evaluation of its words.
    void run(const QString& line);
    /// Runs the first matching handler of the event in each loaded file.
    void fire(ScriptEvent event, const EventInfo& info);

    QString variable(const QString& name) const;

    struct Statement;
    struct Handler;
    struct Scope;

private:
    struct Loaded;
    void execute(const std::vector<Statement>& block, Scope& scope);
    void executeLine(const QString& line, Scope& scope);
    void dispatch(QStringList words, Scope& scope);
    bool callAlias(const QString& name, const QStringList& args, Scope& scope);
    bool scriptCommand(const QString& name, const QStringList& args, Scope& scope);
    QStringList evaluate(const QStringList& tokens, Scope& scope, qsizetype protectedArgs);
    QString evaluateGroup(const QStringList& tokens, qsizetype& at, Scope& scope);
    QString evaluateWord(const QString& word, Scope& scope);
    bool condition(const QString& text, Scope& scope);

    ScriptHost& m_host;
    std::vector<std::unique_ptr<Loaded>> m_loaded;
    QHash<QString, QString> m_variables;
};

} // namespace packhound::shell
