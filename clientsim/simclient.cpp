/*
 * Plays an IRC client whose server, channels and bots are data in memory. Commands arrive in
 * ircCommand(), which passes requests to a bot through privateMessage() and botHeard(); the bot's
 * lines come back from timers as events fired into the script engine, so a command returns before
 * they are heard. Calls such as userJoin() and userQuit() change the same world and fire their
 * events directly. Each name in m_world.joined is also in m_world.channels, from which no entry is
 * removed, and several methods rely on that to use channel() unchecked.
 */
#include "clientsim/simclient.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace packhound::sim {

using shell::same;

namespace {

/// The file name of a pack as its bot's list shows it: the last word of the line "#N ...".
QString packFileName(const QStringList& list, int pack) {
    static const QRegularExpression codes(QStringLiteral("[\\x02\\x0f\\x16\\x1f]|\\x03\\d{0,2}(,\\d{1,2})?"));
    const QString number = QLatin1Char('#') + QString::number(pack);
    for (const QString& raw : list) {
        // Formatting codes go first, since a bold or coloured "#3" would not equal the plain
        // number. A colour code takes its digits with it: \x03 followed by "04,01#3" leaves "#3".
        const QStringList words = QString(raw).remove(codes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The whole word has to match, so pack 1 is not found in the line of "#12". A line with
        // nothing after the number is passed over.
        if (words.size() > 1 && words.first() == number)
            return words.last();
    }
    return QStringLiteral("pack%1.bin").arg(pack);
}

} // namespace

SimClient::SimClient(World world, QString service, TrafficLog& log)
    : ClientShell(std::move(service), log), m_world(std::move(world)) {
    for (const auto& [nick, config] : std::as_const(m_world.bots))
        m_bots.append({nick, config, true});
    setIniFile(m_world.iniFile);
    // The client is on its channels from the start, as if it had joined them before.
    const QStringList joined = std::exchange(m_world.joined, {});
    for (const QString& name : joined) {
        if (channel(name) == nullptr)
            m_world.channels.append({name, {}});
        // The pointer is fetched after the append, which may move the channels in memory. The name
        // is then put back into joined as the channel list spells it.
        Channel* on = channel(name);
        m_world.joined.append(on->name);
        if (std::none_of(on->members.begin(), on->members.end(),
                         [&](const Member& m) { return same(m.nick, me()); }))
            on->members.append({QString(), me()});
    }
}

SimClient::~SimClient() = default;

std::optional<QByteArray> SimClient::answer(const QByteArray& topic, const QByteArray& item) const {
    if (topic == "CONNECTED")
        return QByteArray(m_world.connected ? "connected" : "not connected");
    if (topic == "VERSION")
        return m_world.version.toLatin1();
    if (topic == "INIFILE")
        return iniFile().toLatin1();
    if (topic == "CHANNELS") {
        QStringList names;
        for (const QString& name : m_world.joined)
            names.append(same(name, m_world.active) ? QLatin1Char('*') + name : name);
        return names.join(QLatin1Char(' ')).toLatin1();
    }
    if (topic == "USERS") {
        const QString name = QString::fromLatin1(item);
        QStringList nicks;
        // A channel the client is not on gives an empty answer, not std::nullopt, which is kept
        // for unknown topics. For a joined one the search cannot come up empty, so its result is
        // used unchecked.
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

void SimClient::ircCommand(const QString& name, const QStringList& args) {
    // For "/msg Bot xdcc send #3" args.value(0) is "Bot" and rest is "xdcc send #3". Without
    // arguments value(0) is an empty string, so a bare /join splits into nothing.
    const QString rest = args.mid(1).join(QLatin1Char(' '));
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
    }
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
        // Greetings are only queued here: botSays() waits on a timer even for a delay of 0, so no
        // script runs while the member list is being walked.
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
    // The channel stays in the world even when its last member leaves, so joining it again does
    // not make the client operator.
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

void SimClient::botHeard(Bot& to, const QString& text) {
    if (to.config.silent)
        return;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || !same(words[0], QStringLiteral("xdcc")))
        return;
    if (same(words[1], QStringLiteral("list"))) {
        std::function<void()> then;
        // The step can run long after this call, once the last line is said, so it carries a copy
        // of the nick and not the reference.
        if (to.config.quitAfterList)
            then = [this, nick = to.nick] { userQuit(nick); };
        botSays(to.nick, to.config.list, scaled(to.config.lineDelayMs), std::move(then));
    } else if (same(words[1], QStringLiteral("send"))) {
        bool ok = false;
        // "#7" and "7" both give 7. With no third word the text is empty, toInt() fails and the
        // bot does not answer.
        const int pack = QString(words.value(2)).remove(QLatin1Char('#')).toInt(&ok);
        if (ok)
            botSend(to, pack);
    }
}

void SimClient::botSend(Bot& from, int pack) {
    const QString nick = from.nick;
    const int delay = scaled(from.config.lineDelayMs);
    const QString file = packFileName(from.config.list, pack);
    // A pack the world names no outcome for is sent successfully.
    switch (from.config.send.value(pack, SendOutcome::File)) {
    case SendOutcome::Busy:
        // A refusal comes as a message, as some bots send it; real bots mostly refuse by notice.
        QTimer::singleShot(delay, this, [this, nick, text = from.config.busyText] {
            // The bot may have quit during the delay, so it is looked up again when the timer
            // fires.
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
                // This second wait starts once the notice is out: with a line delay of 200 ms and
                // a send delay of 1000 ms, both after scaling, the event comes 1200 ms after the
                // request.
                QTimer::singleShot(scaled(m_world.sendDelayMs), this, [this, nick, file, outcome] {
                    script().fire(outcome, {nick, QString(), file});
                });
            });
        return;
    }
    }
}

// The delay is already scaled and is handed on unchanged. Two lines at 100 ms are said at 100 and
// 200 ms, and the last step runs right after the second, from the call that gets the empty list.
void SimClient::botSays(const QString& nick, QStringList lines, int delayMs, std::function<void()> then) {
    if (lines.isEmpty()) {
        if (then)
            then();
        return;
    }
    // One line at a time, each after the last: the order is the list's even without any delay.
    QTimer::singleShot(delayMs, this,
                       [this, nick, lines = std::move(lines), delayMs, then = std::move(then)]() mutable {
                           // A bot that went offline or a lost connection ends the chain here: the
                           // lines left over and the last step are dropped.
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
        script().fire(ScriptEvent::Join, {nick, c->name, QString()});
}

void SimClient::userQuit(const QString& nick) {
    // This has to be asked before the removal below, which empties the very member lists it
    // searches for the nick.
    const bool seen = m_world.connected && sharesChannel(nick);
    for (Channel& c : m_world.channels)
        c.members.removeIf([&](const Member& m) { return same(m.nick, nick); });
    // The bot is offline before the script hears of it, so a handler that messages it at once gets
    // "no such nick".
    if (Bot* b = bot(nick))
        b->online = false;
    if (seen)
        script().fire(ScriptEvent::Quit, {nick, QString(), QString()});
}

void SimClient::notice(const QString& nick, const QString& text) {
    if (m_world.connected)
        script().fire(ScriptEvent::Notice, {nick, QString(), text});
}

void SimClient::message(const QString& nick, const QString& text) {
    if (m_world.connected)
        script().fire(ScriptEvent::Text, {nick, QString(), text});
}

void SimClient::channelMessage(const QString& name, const QString& nick, const QString& text) {
    // The nick need not be a member of the channel; the event carries the channel's name as the
    // world spells it.
    if (m_world.connected && isOn(name))
        script().fire(ScriptEvent::Text, {nick, channel(name)->name, text});
}

// The pointer is good only until a channel is appended to the list, which may move the entries.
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
    // The cast cuts off the fraction, so the 0.5 added above rounds to the nearest: 150 ms at a
    // scale of 0.25 is 37.5, then 38.0, then 38. A scale of 0 gives 0, which still goes through
    // the event loop.
    return static_cast<int>(wanted);
}

} // namespace packhound::sim
