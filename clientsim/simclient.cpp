#include "clientsim/simclient.h"

#include "clientsim/dccreceive.h"
#include "clientsim/eventoutbox.h"
#include "clientsim/trafficlog.h"
#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddetransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace packhound::sim {

namespace {

const QStringList kTopics = {QStringLiteral("COMMAND"), QStringLiteral("CONNECTED"),
                             QStringLiteral("USERS"),   QStringLiteral("CHANNELS"),
                             QStringLiteral("VERSION"), QStringLiteral("INIFILE")};

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// The file name of a pack as its bot's list shows it: the last word of the line "#N ...".
QString packFileName(const QStringList& list, int pack) {
    static const QRegularExpression codes(QStringLiteral("[\\x02\\x0f\\x16\\x1f]|\\x03\\d{0,2}(,\\d{1,2})?"));
    const QString number = QLatin1Char('#') + QString::number(pack);
    for (const QString& raw : list) {
        const QStringList words = QString(raw).remove(codes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() > 1 && words.first() == number)
            return words.last();
    }
    return QStringLiteral("pack%1.bin").arg(pack);
}

} // namespace

SimClient::SimClient(World world, QString service, TrafficLog& log)
    : m_world(std::move(world)), m_service(std::move(service)), m_log(log) {
    for (const auto& [nick, config] : std::as_const(m_world.bots))
        m_bots.append({nick, config, true});
    m_iniFile = m_world.iniFile;
    // The client is on its channels from the start, as if it had joined them before.
    const QStringList joined = std::exchange(m_world.joined, {});
    for (const QString& name : joined) {
        if (channel(name) == nullptr)
            m_world.channels.append({name, {}});
        Channel* on = channel(name);
        m_world.joined.append(on->name);
        if (std::none_of(on->members.begin(), on->members.end(),
                         [&](const Member& m) { return same(m.nick, me()); }))
            on->members.append({QString(), me()});
    }
}

SimClient::~SimClient() {
    if (m_irc)
        m_irc->quit(QStringLiteral("Leaving"));
}

void SimClient::useServer(IrcServer server, QString downloadFolder) {
    m_world.connected = false;
    m_world.nick = server.nick;
    m_world.channels.clear();
    m_world.joined.clear();
    m_bots.clear();
    m_downloadFolder = std::move(downloadFolder);
    m_irc = std::make_unique<IrcConnection>(std::move(server), static_cast<IrcListener&>(*this));
}

bool SimClient::start(QString* error) {
    if (m_iniFile.isEmpty()) {
        m_iniDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/clientsim-XXXXXX"));
        if (!m_iniDir->isValid()) {
            *error = QStringLiteral("cannot create a directory for the client: ") + m_iniDir->errorString();
            return false;
        }
        m_iniFile = m_iniDir->filePath(QStringLiteral("mirc.ini"));
    }
    QDir().mkpath(QFileInfo(m_iniFile).absolutePath());
    if (QFile file(m_iniFile); !file.exists() && file.open(QIODevice::WriteOnly))
        file.write("[mirc]\r\nnick=" + m_world.nick.toLatin1() + "\r\n");

    m_instance = std::make_unique<DdeInstance>([this](const DdeTransaction& t) { return serve(t); },
                                               DdeInstance::Option::RefuseSelfConversations);
    if (!m_instance->isOpen()) {
        *error = QStringLiteral("no session bus");
        return false;
    }
    if (!m_instance->publish(m_service.toLatin1().toStdString())) {
        *error = QStringLiteral("the service \"%1\" is taken or not a valid name").arg(m_service);
        return false;
    }
    m_outbox = std::make_unique<EventOutbox>(*m_instance, m_log);
    if (m_irc)
        m_irc->open();
    return true;
}

DdeResult SimClient::serve(const DdeTransaction& transaction) {
    if (m_busy)
        return {0, std::nullopt, true};
    const QString topic = QString::fromLatin1(transaction.topic);
    switch (transaction.type) {
    case DdeTransactionType::Connect:
        return {std::any_of(kTopics.begin(), kTopics.end(), [&](const QString& t) { return same(t, topic); })
                    ? 1u
                    : 0u,
                std::nullopt};
    case DdeTransactionType::Poke: {
        if (!same(topic, QStringLiteral("COMMAND")))
            return {dde::kNotProcessed, std::nullopt};
        const qsizetype end = transaction.data.indexOf('\0');
        execute(QString::fromLatin1(end < 0 ? transaction.data : transaction.data.left(end)));
        return {dde::kFlagAck, std::nullopt};
    }
    case DdeTransactionType::Request: {
        m_log.write(QStringLiteral("? ") + topic + QLatin1Char(' ') + QString::fromLatin1(transaction.item));
        const std::optional<QByteArray> text = answer(transaction.topic.toUpper(), transaction.item);
        if (!text)
            return {};
        return {0, *text + '\0'};
    }
    case DdeTransactionType::Execute:
        break;
    }
    return {};
}

std::optional<QByteArray> SimClient::answer(const QByteArray& topic, const QByteArray& item) const {
    if (m_irc && topic == "CONNECTED")
        return QByteArray(m_irc->isRegistered() ? "connected" : "not connected");
    if (m_irc && topic == "CHANNELS")
        return m_irc->channels().join(QLatin1Char(' ')).toLatin1();
    if (m_irc && topic == "USERS")
        return m_irc->users(QString::fromLatin1(item)).value_or(QStringList()).join(QLatin1Char(' ')).toLatin1();
    if (topic == "CONNECTED")
        return QByteArray(m_world.connected ? "connected" : "not connected");
    if (topic == "VERSION")
        return m_world.version.toLatin1();
    if (topic == "INIFILE")
        return m_iniFile.toLatin1();
    if (topic == "CHANNELS") {
        QStringList names;
        for (const QString& name : m_world.joined)
            names.append(same(name, m_world.active) ? QLatin1Char('*') + name : name);
        return names.join(QLatin1Char(' ')).toLatin1();
    }
    if (topic == "USERS") {
        const QString name = QString::fromLatin1(item);
        QStringList nicks;
        if (isOn(name)) {
            const auto found = std::find_if(m_world.channels.begin(), m_world.channels.end(),
                                            [&](const Channel& c) { return same(c.name, name); });
            for (const Member& member : found->members)
                nicks.append(member.prefix + member.nick);
        }
        return nicks.join(QLatin1Char(' ')).toLatin1();
    }
    return std::nullopt;
}

void SimClient::execute(const QString& line) {
    m_commands.append(line);
    m_log.write(QStringLiteral("< ") + line);
    m_script.run(line);
}

void SimClient::clientCommand(const QString& name, const QStringList& args) {
    const QString rest = args.mid(1).join(QLatin1Char(' '));
    if (m_irc && (name == QLatin1StringView("join") || name == QLatin1StringView("part") ||
                  name == QLatin1StringView("msg") || name == QLatin1StringView("ctcp"))) {
        if (!m_irc->isRegistered())
            return note(QStringLiteral("* /%1: not connected to a server").arg(name));
        if (args.isEmpty())
            return note(QStringLiteral("* /%1: insufficient parameters").arg(name));
        if (name == QLatin1StringView("join") || name == QLatin1StringView("part")) {
            for (const QString& c : args[0].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (name == QLatin1StringView("join"))
                    m_irc->join(c, args.value(1));
                else
                    m_irc->part(c);
            }
        } else {
            serverMessage(args[0], rest, name == QLatin1StringView("ctcp"));
        }
        return;
    }
    if (name == QLatin1StringView("join")) {
        for (const QString& c : args.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
            join(c);
    } else if (name == QLatin1StringView("part")) {
        for (const QString& c : args.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
            part(c);
    } else if (name == QLatin1StringView("msg")) {
        privateMessage(args.value(0), rest);
    } else if (name == QLatin1StringView("ctcp")) {
        // Bots take "XDCC LIST" and "XDCC SEND #N" by CTCP as well as by message.
        if (rest.startsWith(QLatin1StringView("xdcc "), Qt::CaseInsensitive))
            privateMessage(args.value(0), rest);
    } else if (name == QLatin1StringView("load") || name == QLatin1StringView("unload")) {
        load(args, name == QLatin1StringView("unload"));
    } else if (name == QLatin1StringView("titlebar")) {
        m_title = args.join(QLatin1Char(' '));
    } else {
        note(QStringLiteral("* /%1: unknown command").arg(name));
    }
}

void SimClient::dde(const QString& service, const QString& topic, const QString& item, const QString& data) {
    m_outbox->post(service.toLatin1(), topic.toLatin1(), item.toLatin1(), data.toLatin1());
}

void SimClient::startTimer(int repetitions, double seconds, const QString& command) {
    auto* timer = new QTimer(this);
    timer->setInterval(scaled(seconds * 1000.0));
    // A timer without end would outlive every test; the script language's 0 ("for ever") runs once.
    auto remaining = std::make_shared<int>(std::max(repetitions, 1));
    connect(timer, &QTimer::timeout, this, [this, timer, remaining, command] {
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
        m_script.run(command);
    });
    timer->start();
}

void SimClient::note(const QString& text) {
    m_log.write(text);
}

void SimClient::join(const QString& name) {
    if (!m_world.connected)
        return note(QStringLiteral("* /join %1: not connected to a server").arg(name));
    if (isOn(name))
        return;
    Channel* c = channel(name);
    // As on IRC, joining a channel that does not exist makes it, with its maker as operator.
    const bool made = c == nullptr;
    if (made) {
        m_world.channels.append({name, {}});
        c = &m_world.channels.last();
    }
    c->members.append({made ? QStringLiteral("@") : QString(), me()});
    m_world.joined.append(c->name);
    // Bots that greet whoever joins their channel.
    for (const Member& member : std::as_const(c->members)) {
        const Bot* greeter = bot(member.nick);
        if (greeter != nullptr && greeter->online && !greeter->config.silent &&
            !greeter->config.onJoin.isEmpty())
            botSays(greeter->nick, greeter->config.onJoin, scaled(greeter->config.lineDelayMs));
    }
}

void SimClient::part(const QString& name) {
    if (!isOn(name))
        return;
    m_world.joined.removeIf([&](const QString& c) { return same(c, name); });
    Channel* c = channel(name);
    c->members.removeIf([&](const Member& m) { return same(m.nick, me()); });
}

void SimClient::privateMessage(const QString& target, const QString& text) {
    if (!m_world.connected)
        return note(QStringLiteral("* /msg %1: not connected to a server").arg(target));
    if (target.startsWith(QLatin1Char('#')))
        return; // said on a channel: nobody there answers
    Bot* to = bot(target);
    if (to == nullptr || !to->online)
        return note(QStringLiteral("* %1: no such nick").arg(target));
    botHeard(*to, text);
}

void SimClient::load(const QStringList& args, bool unload) {
    const QString verb = unload ? QStringLiteral("/unload") : QStringLiteral("/load");
    const QString option = args.value(0).toLower();
    ScriptEngine::Kind kind = ScriptEngine::Kind::Remote;
    if (option == QLatin1StringView("-rs"))
        kind = ScriptEngine::Kind::Remote;
    else if (option == QLatin1StringView("-a"))
        kind = ScriptEngine::Kind::Aliases;
    else if (option == QLatin1StringView("-e"))
        kind = ScriptEngine::Kind::Events;
    else
        return note(QStringLiteral("* %1 %2: only -rs, -a and -e are simulated").arg(verb, option));
    QString file = args.mid(1).join(QLatin1Char(' '));
    if (file.size() > 1 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        file = file.mid(1, file.size() - 2);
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

void SimClient::botHeard(Bot& to, const QString& text) {
    if (to.config.silent)
        return;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || !same(words[0], QStringLiteral("xdcc")))
        return;
    if (same(words[1], QStringLiteral("list"))) {
        std::function<void()> then;
        if (to.config.quitAfterList)
            then = [this, nick = to.nick] { userQuit(nick); };
        botSays(to.nick, to.config.list, scaled(to.config.lineDelayMs), std::move(then));
    } else if (same(words[1], QStringLiteral("send"))) {
        bool ok = false;
        const int pack = QString(words.value(2)).remove(QLatin1Char('#')).toInt(&ok);
        if (ok)
            botSend(to, pack);
    }
}

void SimClient::botSend(Bot& from, int pack) {
    const QString nick = from.nick;
    const int delay = scaled(from.config.lineDelayMs);
    const QString file = packFileName(from.config.list, pack);
    switch (from.config.send.value(pack, SendOutcome::File)) {
    case SendOutcome::Busy:
        // A refusal comes as a message: the script's nag listens to messages, not to notices.
        QTimer::singleShot(delay, this, [this, nick, text = from.config.busyText] {
            if (const Bot* b = bot(nick); b != nullptr && b->online)
                message(nick, text);
        });
        return;
    case SendOutcome::File:
    case SendOutcome::Fail: {
        const ScriptEvent outcome = from.config.send.value(pack, SendOutcome::File) == SendOutcome::File
                                        ? ScriptEvent::FileRcvd
                                        : ScriptEvent::GetFail;
        botSays(
            nick,
            {QStringLiteral("** Sending you pack #%1 (\"%2\"), which is on its way.").arg(pack).arg(file)},
            delay, [this, nick, file, outcome] {
                QTimer::singleShot(scaled(m_world.sendDelayMs), this, [this, nick, file, outcome] {
                    m_script.fire(outcome, {nick, QString(), file});
                });
            });
        return;
    }
    }
}

void SimClient::botSays(const QString& nick, QStringList lines, int delayMs, std::function<void()> then) {
    if (lines.isEmpty()) {
        if (then)
            then();
        return;
    }
    // One line at a time, each after the last: the order is the list's even without any delay.
    QTimer::singleShot(delayMs, this,
                       [this, nick, lines = std::move(lines), delayMs, then = std::move(then)]() mutable {
                           const Bot* speaker = bot(nick);
                           if (speaker == nullptr || !speaker->online || !m_world.connected)
                               return;
                           notice(nick, lines.takeFirst());
                           botSays(nick, std::move(lines), delayMs, std::move(then));
                       });
}

void SimClient::setConnected(bool connected) {
    m_world.connected = connected;
    if (connected)
        return;
    // Off the server the client is on no channel.
    for (const QString& name : std::exchange(m_world.joined, {}))
        channel(name)->members.removeIf([&](const Member& m) { return same(m.nick, me()); });
}

void SimClient::vanish() {
    m_instance->withdrawAll();
}

bool SimClient::reappear() {
    return m_instance->publish(m_service.toLatin1().toStdString());
}

void SimClient::userJoin(const QString& name, const QString& nick) {
    Channel* c = channel(name);
    if (c == nullptr) {
        m_world.channels.append({name, {}});
        c = &m_world.channels.last();
    }
    if (std::none_of(c->members.begin(), c->members.end(),
                     [&](const Member& m) { return same(m.nick, nick); }))
        c->members.append({QString(), nick});
    if (Bot* b = bot(nick))
        b->online = true;
    if (m_world.connected && isOn(c->name))
        m_script.fire(ScriptEvent::Join, {nick, c->name, QString()});
}

void SimClient::userQuit(const QString& nick) {
    const bool seen = m_world.connected && sharesChannel(nick);
    for (Channel& c : m_world.channels)
        c.members.removeIf([&](const Member& m) { return same(m.nick, nick); });
    if (Bot* b = bot(nick))
        b->online = false;
    if (seen)
        m_script.fire(ScriptEvent::Quit, {nick, QString(), QString()});
}

void SimClient::notice(const QString& nick, const QString& text) {
    if (m_world.connected)
        m_script.fire(ScriptEvent::Notice, {nick, QString(), text});
}

void SimClient::message(const QString& nick, const QString& text) {
    if (m_world.connected)
        m_script.fire(ScriptEvent::Text, {nick, QString(), text});
}

void SimClient::channelMessage(const QString& name, const QString& nick, const QString& text) {
    if (m_world.connected && isOn(name))
        m_script.fire(ScriptEvent::Text, {nick, channel(name)->name, text});
}

void SimClient::serverMessage(const QString& target, const QString& text, bool asCtcp) {
    if (text.isEmpty())
        return note(QStringLiteral("* /%1 %2: no text").arg(asCtcp ? QStringLiteral("ctcp") : QStringLiteral("msg"), target));
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 3 && same(words[0], QStringLiteral("xdcc")) &&
        (same(words[1], QStringLiteral("send")) || same(words[1], QStringLiteral("get"))))
        m_requested[target.toCaseFolded()].insert(words[2]);
    if (asCtcp)
        m_irc->ctcp(target, text);
    else
        m_irc->privmsg(target, text);
    note(QStringLiteral("* -> %1: %2").arg(target, text));
}

void SimClient::ircText(const QString& nick, const QString& channel, const QString& text) {
    m_script.fire(ScriptEvent::Text, {nick, channel, text});
}

void SimClient::ircNotice(const QString& nick, const QString& channel, const QString& text) {
    m_script.fire(ScriptEvent::Notice, {nick, channel, text});
}

void SimClient::ircJoin(const QString& nick, const QString& channel) {
    m_script.fire(ScriptEvent::Join, {nick, channel, QString()});
}

void SimClient::ircQuit(const QString& nick) {
    m_script.fire(ScriptEvent::Quit, {nick, QString(), QString()});
}

void SimClient::ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) {
    if (ctcp.command == QLatin1StringView("DCC"))
        return receiveFile(nick, ctcp.argument);
    note(QStringLiteral("* CTCP %1 from %2 (%3) not answered").arg(ctcp.command.left(32), nick, host));
}

void SimClient::ircLog(const QString& line) {
    note(line);
}

void SimClient::receiveFile(const QString& nick, const QString& argument) {
    QString error;
    const std::optional<DccOffer> offer = parseDccSend(argument, &error);
    if (!offer)
        return note(QStringLiteral("* DCC from %1 refused: %2").arg(nick, error));
    // Only a bot asked for a pack may send a file: anyone else's offer could fill the disk.
    const auto asked = m_requested.find(nick.toCaseFolded());
    if (asked == m_requested.end() || asked->isEmpty())
        return note(QStringLiteral("* DCC offer of \"%1\" from %2 ignored: no pack was asked of %2")
                        .arg(offer->fileName.left(300), nick));
    asked->erase(asked->begin());
    auto* transfer = new DccReceive(
        *offer, nick, m_downloadFolder, [this](const QString& line) { note(line); },
        [this, nick, offered = offer->fileName](bool ok, const QString& pathOrReason) {
            m_script.fire(ok ? ScriptEvent::FileRcvd : ScriptEvent::GetFail,
                          {nick, QString(), ok ? pathOrReason : safeFileName(offered)});
        });
    transfer->setParent(this);
    transfer->start();
}

Channel* SimClient::channel(const QString& name) {
    const auto found = std::find_if(m_world.channels.begin(), m_world.channels.end(),
                                    [&](const Channel& c) { return same(c.name, name); });
    return found == m_world.channels.end() ? nullptr : &*found;
}

bool SimClient::isOn(const QString& name) const {
    return std::any_of(m_world.joined.begin(), m_world.joined.end(),
                       [&](const QString& c) { return same(c, name); });
}

bool SimClient::sharesChannel(const QString& nick) const {
    return std::any_of(m_world.channels.begin(), m_world.channels.end(), [&](const Channel& c) {
        return isOn(c.name) && std::any_of(c.members.begin(), c.members.end(),
                                           [&](const Member& m) { return same(m.nick, nick); });
    });
}

SimClient::Bot* SimClient::bot(const QString& nick) {
    const auto found =
        std::find_if(m_bots.begin(), m_bots.end(), [&](const Bot& b) { return same(b.nick, nick); });
    return found == m_bots.end() ? nullptr : &*found;
}

int SimClient::scaled(double ms) const {
    // A timer cannot wait longer than an int of milliseconds; a world or script may ask for more.
    const double wanted =
        std::clamp(ms * m_world.timeScale + 0.5, 0.0, double(std::numeric_limits<int>::max()));
    return static_cast<int>(wanted);
}

QString SimClient::scriptPath(const QString& file) const {
    if (QDir::isAbsolutePath(file))
        return file;
    return QFileInfo(m_iniFile).absoluteDir().filePath(file);
}

} // namespace packhound::sim
