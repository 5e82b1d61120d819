/*
 * Plays the client's side of the DDE link: it publishes a service, answers questions on its topics
 * and runs the command lines poked to it. serve() receives the transactions and passes pokes to
 * execute(), which feeds the script engine; the engine calls back into clientCommand(), dde() and
 * startTimer(). A refusal found on the way travels back through m_refused and decides whether the
 * poke is acknowledged. start() must succeed before anything else that uses the link, since it
 * creates the instance and the outbox.
 */
#include "clientshell/clientshell.h"

#include "clientshell/commandrules.h"
#include "clientshell/eventoutbox.h"
#include "clientshell/trafficlog.h"
#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddetransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace packhound::shell {

namespace {

// Decides only which conversations are accepted; what a request on a topic yields is up to
// answer() in the subclass.
const QStringList kTopics = {QStringLiteral("COMMAND"), QStringLiteral("CONNECTED"),
                             QStringLiteral("USERS"),   QStringLiteral("CHANNELS"),
                             QStringLiteral("VERSION"), QStringLiteral("INIFILE")};

} // namespace

// The log is kept by reference and must outlive the shell.
ClientShell::ClientShell(QString service, TrafficLog& log) : m_service(std::move(service)), m_log(log) {}

// Defined here because the unique_ptr members need the full types of DdeInstance and EventOutbox,
// which the header only declares.
ClientShell::~ClientShell() = default;

bool ClientShell::start(QString* error) {
    if (m_iniFile.isEmpty()) {
        // Held as a member because the folder is deleted together with this object.
        m_iniDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                            QCoreApplication::applicationName() + QStringLiteral("-XXXXXX"));
        if (!m_iniDir->isValid()) {
            *error = QStringLiteral("cannot create a directory for the client: ") + m_iniDir->errorString();
            return false;
        }
        m_iniFile = m_iniDir->filePath(QStringLiteral("mirc.ini"));
    }
    QDir().mkpath(QFileInfo(m_iniFile).absolutePath());
    // An existing configuration file is left untouched; only a new one gets the starting nick.
    if (QFile file(m_iniFile); !file.exists() && file.open(QIODevice::WriteOnly))
        file.write("[mirc]\r\nnick=" + initialNick().toLatin1() + "\r\n");

    m_instance = std::make_unique<DdeInstance>([this](const DdeTransaction& t) { return serve(t); },
                                               DdeInstance::Option::RefuseSelfConversations);
    if (!m_instance->isOpen()) {
        *error = QStringLiteral("no session bus");
        return false;
    }
    // Comes after the configuration file is settled, so a request for its path has something to
    // name.
    if (!m_instance->publish(m_service.toLatin1().toStdString())) {
        *error = QStringLiteral("the service \"%1\" is taken or not a valid name").arg(m_service);
        return false;
    }
    m_outbox = std::make_unique<EventOutbox>(m_log);
    return true;
}

DdeResult ClientShell::serve(const DdeTransaction& transaction) {
    // Tested before the stalls, so a busy reply does not use one up.
    if (m_busy)
        return {0, std::nullopt, true};
    const QString topic = QString::fromLatin1(transaction.topic);
    // A stalled client still takes conversations; it is slow to act on what comes in them.
    const auto stall = transaction.type == DdeTransactionType::Connect ? m_stalls.end() : m_stalls.find(topic.toUpper());
    if (stall != m_stalls.end()) {
        // The time is read before the erase, which invalidates the iterator. Each stall serves one
        // transaction.
        const int ms = stall.value();
        m_stalls.erase(stall);
        // Sleeps on the thread that serves, so whatever arrives meanwhile has to wait too.
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    switch (transaction.type) {
    case DdeTransactionType::Connect:
        return {std::any_of(kTopics.begin(), kTopics.end(), [&](const QString& t) { return same(t, topic); })
                    ? 1u
                    : 0u,
                std::nullopt};
    case DdeTransactionType::Poke: {
        if (!same(topic, QStringLiteral("COMMAND")))
            return {dde::kNotProcessed, std::nullopt};
        // The command ends at its first NUL; without one the whole data is taken. "/join #a"
        // followed by NUL and leftovers runs as "/join #a".
        const qsizetype end = transaction.data.indexOf('\0');
        const bool taken =
            execute(QString::fromLatin1(end < 0 ? transaction.data : transaction.data.left(end)));
        return {taken ? dde::kFlagAck : dde::kNotProcessed, std::nullopt};
    }
    case DdeTransactionType::Request: {
        m_log.write(QStringLiteral("? ") + topic + QLatin1Char(' ') + QString::fromLatin1(transaction.item));
        // The topic goes in upper case, as answer() expects; the item keeps its case.
        const std::optional<QByteArray> text = answer(transaction.topic.toUpper(), transaction.item);
        if (!text)
            return {};
        // The terminator is part of the answer's size: "connected" goes out as 10 bytes.
        return {0, *text + '\0'};
    }
    case DdeTransactionType::Execute:
        break;
    }
    return {};
}

bool ClientShell::execute(const QString& line) {
    // Recorded before any check, so commands() also lists refused lines.
    m_commands.append(line);
    m_log.write(QStringLiteral("< ") + line);
    if (line.size() > kMaxCommandBytes) {
        note(QStringLiteral("* refused: the line is longer than %1 bytes").arg(kMaxCommandBytes));
        return false;
    }
    // Reset for each line, so a refusal left by an earlier line or by a timer's command does not
    // count against this one.
    m_refused = false;
    m_script.run(line);
    return !m_refused;
}

void ClientShell::clientCommand(const QString& name, const QStringList& args) {
    // The comparison is case-sensitive, so names must arrive in lower case.
    if (name == QLatin1StringView("join") || name == QLatin1StringView("part") ||
        name == QLatin1StringView("msg") || name == QLatin1StringView("ctcp")) {
        if (const std::optional<QString> why = refusalOf(name, args)) {
            // Only a refused IRC command sets this. An unknown command or a failed /load is merely
            // noted, and the poke is still acknowledged.
            m_refused = true;
            return note(QStringLiteral("* /%1 %2: refused: %3").arg(name, args.value(0), *why));
        }
        ircCommand(name, args);
    } else if (name == QLatin1StringView("load") || name == QLatin1StringView("unload"))
        load(args, name == QLatin1StringView("unload"));
    else if (name == QLatin1StringView("titlebar"))
        m_title = args.join(QLatin1Char(' '));
    else
        note(QStringLiteral("* /%1: unknown command").arg(name));
}

// Needs a successful start(), which creates m_outbox.
void ClientShell::dde(const QString& service, const QString& topic, const QString& item,
                      const QString& data) {
    // Names go as Latin-1, as the link carries them; text keeps what the server sent.
    m_outbox->post(service.toLatin1(), topic.toLatin1(), item.toLatin1(), pokeBytes(data));
}

int ClientShell::timerDelayMs(double seconds) const {
    // A timer cannot wait longer than an int of milliseconds; a script may ask for more.
    return static_cast<int>(std::clamp(seconds * 1000.0 + 0.5, 0.0, double(std::numeric_limits<int>::max())));
}

void ClientShell::startTimer(int repetitions, double seconds, const QString& command) {
    // Owned by the shell, so timers still running end with it.
    auto* timer = new QTimer(this);
    timer->setInterval(timerDelayMs(seconds));
    // A timer without end would outlive every test; the script language's 0 ("for ever") runs once.
    auto remaining = std::make_shared<int>(std::max(repetitions, 1));
    connect(timer, &QTimer::timeout, this, [this, timer, remaining, command] {
        // With 3 repetitions the count goes 2, 1, 0 and the command runs three times. The timer is
        // stopped before the last run, and deleteLater() keeps it alive until its own signal has
        // returned.
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
        m_script.run(command);
    });
    timer->start();
}

void ClientShell::note(const QString& text) {
    m_log.write(text);
}

void ClientShell::vanish() {
    // The instance stays open, which lets reappear() publish the name again.
    m_instance->withdrawAll();
}

bool ClientShell::reappear() {
    return m_instance->publish(m_service.toLatin1().toStdString());
}

void ClientShell::load(const QStringList& args, bool unload) {
    const QString verb = unload ? QStringLiteral("/unload") : QStringLiteral("/load");
    // value() gives an empty string when no option came, which ends in the note below.
    const QString option = args.value(0).toLower();
    ScriptEngine::Kind kind = ScriptEngine::Kind::Remote;
    if (option == QLatin1StringView("-rs"))
        kind = ScriptEngine::Kind::Remote;
    else if (option == QLatin1StringView("-a"))
        kind = ScriptEngine::Kind::Aliases;
    else if (option == QLatin1StringView("-e"))
        kind = ScriptEngine::Kind::Events;
    else
        return note(QStringLiteral("* %1 %2: only -rs, -a and -e are supported").arg(verb, option));
    // The words are joined again because a file name may contain spaces; the quotes round it then
    // go. The size test keeps a lone quote from counting as both.
    QString file = args.mid(1).join(QLatin1Char(' '));
    if (file.size() > 1 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        file = file.mid(1, file.size() - 2);
    // Loading and unloading resolve the name alike, so /unload finds what /load registered.
    const QString path = scriptPath(file);
    if (unload) {
        if (!m_script.unload(kind, path))
            note(QStringLiteral("* /unload: %1 is not loaded").arg(path));
        return;
    }
    QFile script(path);
    if (!script.open(QIODevice::ReadOnly))
        return note(QStringLiteral("* /load: unable to open %1").arg(path));
    const int found = m_script.load(kind, path, script.readAll());
    note(QStringLiteral("* %1 %2 loaded: %3 handlers or aliases").arg(option, path).arg(found));
}

QString ClientShell::scriptPath(const QString& file) const {
    if (QDir::isAbsolutePath(file))
        return file;
    // A relative name is looked up beside the configuration file, not in the working directory;
    // that is how a bare "PakHnd.ini" is found.
    return QFileInfo(m_iniFile).absoluteDir().filePath(file);
}

} // namespace packhound::shell
