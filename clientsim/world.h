#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace packhound::sim {

/// What a bot does when it is asked for a pack.
enum class SendOutcome {
    /// Sends the file: the client receives it after the world's send delay.
    File,
    /// Refuses with a private message that contains "try again".
    Busy,
    /// Starts sending, and the transfer fails after the send delay.
    Fail,
};

/// One file-serving bot: what it says and how it answers requests.
struct BotConfig {
    /// Its answer to "xdcc list", one notice per line.
    QStringList list;
    int lineDelayMs = 50;
    /// By pack number; a pack without an entry is sent.
    QHash<int, SendOutcome> send;
    QString busyText = QStringLiteral("** All slots full, Denied. Please try again later.");
    /// Notices it sends the client when the client joins a channel the bot is on.
    QStringList onJoin;
    /// Answers nothing at all.
    bool silent = false;
    /// Quits IRC once it has said its whole list.
    bool quitAfterList = false;
};

/// A nick on a channel with its mode prefix ("@", "+" or nothing).
struct Member {
    QString prefix;
    QString nick;
};

struct Channel {
    QString name;
    QList<Member> members;
};

/// Everything the simulated client finds on IRC when it starts. Nicks and channel names are
/// compared without regard to letter case, as IRC does.
struct World {
    bool connected = true;
    /// The client's own nick.
    QString nick = QStringLiteral("Seeker");
    QString version = QStringLiteral("mIRC v6.03 Tobias Quill");
    /// The client's configuration file; empty for one in a directory of the simulator's own.
    QString iniFile;
    /// Multiplies every delay of the world, so that tests can run a nag of minutes in moments.
    double timeScale = 1.0;
    /// From a pack request to the end of the transfer.
    int sendDelayMs = 2000;
    /// The channel shown as the active window, marked with "*" in the channel list.
    QString active;
    QList<Channel> channels;
    /// Channels the client is on.
    QStringList joined;
    QList<std::pair<QString, BotConfig>> bots;
};

/// Reads a world from its JSON text; relative paths in it are taken from baseDir. On failure the
/// reason is in error.
std::optional<World> parseWorld(const QByteArray& json, const QString& baseDir, QString* error);
std::optional<World> loadWorld(const QString& path, QString* error);

/// Splits "@ChanOp" into its mode prefix and nick.
Member parseMember(const QString& entry);

} // namespace packhound::sim
