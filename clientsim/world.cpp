/*
 * Turns the JSON description of a simulated IRC world into a World, or into one error message.
 * loadWorld reads the file and hands its bytes to parseWorld, which walks the root object, the
 * channels and the bots with one shared Reader. An absent key leaves its target alone, so the
 * defaults of World and BotConfig stand for what the text leaves out. Problems the Reader notes do
 * not stop the walk; parseWorld looks for them once, at the end.
 */
#include "clientsim/world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace packhound::sim {

namespace {

/// Collects the first problem found while reading, with where it is.
class Reader {
public:
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Keeps the first problem and drops later ones. The stored text is never empty, because it
    // contains at least the colon and space, and failed() relies on that.
    void fail(const QString& where, const QString& what) {
        if (!failed())
            m_error = where + QStringLiteral(": ") + what;
    }

    /// Misspelt keys would otherwise be silently ignored, which is the hardest mistake to see.
    void onlyKeys(const QJsonObject& object, const QString& where, const QStringList& known) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
    }

    // A value of another type, such as 1 or "true", is a failure and is not converted. A JSON null
    // counts as present and fails too.
    void boolean(const QJsonObject& object, const QString& key, const QString& where, bool& out) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return;
        if (!value.isBool())
            return fail(where + QLatin1Char('.') + key, QStringLiteral("expected true or false"));
        out = value.toBool();
    }
    void number(const QJsonObject& object, const QString& key, const QString& where, double& out) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return;
        if (!value.isDouble() || value.toDouble() < 0)
            return fail(where + QLatin1Char('.') + key, QStringLiteral("expected a number of at least 0"));
        out = value.toDouble();
    }
    // Starts from the current value of out, so an absent or rejected key writes the same number
    // back. The cap comes before the cast because converting a double beyond int's range is
    // undefined: 3000000000 becomes 2147483647. A fraction is cut off, so 50.9 gives 50.
    void integer(const QJsonObject& object, const QString& key, const QString& where, int& out) {
        double value = out;
        number(object, key, where, value);
        out = static_cast<int>(std::min(value, double(std::numeric_limits<int>::max())));
    }
    void text(const QJsonObject& object, const QString& key, const QString& where, QString& out) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return;
        if (!value.isString())
            return fail(where + QLatin1Char('.') + key, QStringLiteral("expected a string"));
        out = value.toString();
    }
    void texts(const QJsonObject& object, const QString& key, const QString& where, QStringList& out) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return;
        if (!value.isArray())
            return fail(where + QLatin1Char('.') + key, QStringLiteral("expected a list of strings"));
        // A list that is present replaces the default instead of adding to it, so [] empties it.
        // If a later item is no string, out is left with the items before it, and parseWorld then
        // discards the whole world.
        out.clear();
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString())
                return fail(where + QLatin1Char('.') + key, QStringLiteral("expected a list of strings"));
            out.append(item.toString());
        }
    }

private:
    QString m_error;
};

// The match is exact and sensitive to case: "busy" gives Busy, while "Busy" gives nullopt, which
// readBot reports.
std::optional<SendOutcome> outcomeNamed(const QString& name) {
    if (name == QLatin1StringView("file"))
        return SendOutcome::File;
    if (name == QLatin1StringView("busy"))
        return SendOutcome::Busy;
    if (name == QLatin1StringView("fail"))
        return SendOutcome::Fail;
    return std::nullopt;
}

BotConfig readBot(Reader& reader, const QJsonObject& object, const QString& where) {
    BotConfig bot;
    reader.onlyKeys(object, where,
                    {QStringLiteral("list"), QStringLiteral("lineDelayMs"), QStringLiteral("send"),
                     QStringLiteral("busyText"), QStringLiteral("onJoin"), QStringLiteral("silent"),
                     QStringLiteral("quitAfterList")});
    reader.texts(object, QStringLiteral("list"), where, bot.list);
    reader.integer(object, QStringLiteral("lineDelayMs"), where, bot.lineDelayMs);
    reader.text(object, QStringLiteral("busyText"), where, bot.busyText);
    reader.texts(object, QStringLiteral("onJoin"), where, bot.onJoin);
    reader.boolean(object, QStringLiteral("silent"), where, bot.silent);
    reader.boolean(object, QStringLiteral("quitAfterList"), where, bot.quitAfterList);
    const QJsonValue send = object.value(QStringLiteral("send"));
    if (!send.isUndefined() && !send.isObject())
        reader.fail(where + QStringLiteral(".send"), QStringLiteral("expected an object of pack numbers"));
    const QJsonObject packs = send.toObject();
    for (auto it = packs.begin(); it != packs.end(); ++it) {
        const QString at = where + QStringLiteral(".send.") + it.key();
        bool isNumber = false;
        const int pack = it.key().toInt(&isNumber);
        // A value that is not a string names no outcome, so {"3": 1} fails just as {"3": "sent"}
        // does, while {"3": "busy"} stores Busy under 3.
        const std::optional<SendOutcome> outcome = outcomeNamed(it.value().toString());
        if (!isNumber)
            reader.fail(at, QStringLiteral("expected a pack number as the key"));
        else if (!outcome)
            reader.fail(at, QStringLiteral("expected \"file\", \"busy\" or \"fail\""));
        else
            bot.send.insert(pack, *outcome);
    }
    return bot;
}

} // namespace

// Takes the whole run of leading '@' and '+' as the prefix: "@+Leech" gives "@+" and "Leech". The
// size test comes before the character is read, so an entry made up of marks alone ends the loop
// and gets an empty nick.
Member parseMember(const QString& entry) {
    qsizetype modes = 0;
    while (modes < entry.size() && (entry[modes] == QLatin1Char('@') || entry[modes] == QLatin1Char('+')))
        ++modes;
    return {entry.left(modes), entry.mid(modes)};
}

std::optional<World> parseWorld(const QByteArray& json, const QString& baseDir, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A null document means the text did not parse, and parseError says why. Text that parses to
    // an array is not null, but has no root object to read.
    if (document.isNull() || !document.isObject()) {
        if (error != nullptr)
            *error = document.isNull() ? parseError.errorString() : QStringLiteral("expected an object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QString top = QStringLiteral("world");
    Reader reader;
    World world;
    reader.onlyKeys(root, top,
                    {QStringLiteral("connected"), QStringLiteral("nick"), QStringLiteral("version"),
                     QStringLiteral("iniFile"), QStringLiteral("timeScale"), QStringLiteral("sendDelayMs"),
                     QStringLiteral("active"), QStringLiteral("channels"), QStringLiteral("joined"),
                     QStringLiteral("bots")});
    reader.boolean(root, QStringLiteral("connected"), top, world.connected);
    reader.text(root, QStringLiteral("nick"), top, world.nick);
    reader.text(root, QStringLiteral("version"), top, world.version);
    reader.text(root, QStringLiteral("iniFile"), top, world.iniFile);
    reader.number(root, QStringLiteral("timeScale"), top, world.timeScale);
    reader.integer(root, QStringLiteral("sendDelayMs"), top, world.sendDelayMs);
    reader.text(root, QStringLiteral("active"), top, world.active);
    reader.texts(root, QStringLiteral("joined"), top, world.joined);
    // An absolute path passes through unchanged; a relative one is joined to baseDir. The empty
    // path is left alone because joining it would give a directory, and empty has a meaning of its
    // own in World.
    if (!world.iniFile.isEmpty())
        world.iniFile = QDir(baseDir).absoluteFilePath(world.iniFile);

    const QJsonObject channels = root.value(QStringLiteral("channels")).toObject();
    // QJsonObject keeps its keys sorted, so channels are appended in the order of their names, not
    // in that of the text.
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const QString where = top + QStringLiteral(".channels.") + it.key();
        const QJsonObject object = it.value().toObject();
        reader.onlyKeys(object, where, {QStringLiteral("users")});
        QStringList users;
        reader.texts(object, QStringLiteral("users"), where, users);
        Channel channel{it.key(), {}};
        for (const QString& user : std::as_const(users))
            channel.members.append(parseMember(user));
        world.channels.append(channel);
    }
    const QJsonObject bots = root.value(QStringLiteral("bots")).toObject();
    for (auto it = bots.begin(); it != bots.end(); ++it) {
        const QString where = top + QStringLiteral(".bots.") + it.key();
        if (!it.value().isObject())
            reader.fail(where, QStringLiteral("expected an object"));
        world.bots.append({it.key(), readBot(reader, it.value().toObject(), where)});
    }
    if (reader.failed()) {
        if (error != nullptr)
            *error = reader.error();
        return std::nullopt;
    }
    return world;
}

// Relative paths count from the directory of the world's own file, not from the working directory:
// /tmp/sim/world.json with iniFile "a.ini" gives /tmp/sim/a.ini. error may be null, and is written
// only on failure.
std::optional<World> loadWorld(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = file.errorString();
        return std::nullopt;
    }
    return parseWorld(file.readAll(), QFileInfo(path).absolutePath(), error);
}

} // namespace packhound::sim
