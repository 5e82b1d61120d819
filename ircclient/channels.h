#pragma once

#include "ircclient/networkfacts.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>

namespace packhound::irc {

/// The channels this client is on, in the order it joined them, with their members and each
/// member's mode prefixes, as NAMES, JOIN, PART, KICK, QUIT, NICK and MODE tell. Names compare
/// as the network's facts say.
class Channels {
public:
    explicit Channels(const NetworkFacts& facts) : m_facts(facts) {}
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;

    QStringList names() const;
    /// The members of a channel this client is on, each with its highest prefix; none when this
    /// client is not on it.
    std::optional<QStringList> users(const QString& channel) const;
    /// The channel's name as it was joined; none when this client is not on it.
    std::optional<QString> name(const QString& channel) const;

    /// This client joined the channel: it starts with no members, also when it was joined before.
    void joined(const QString& channel);
    /// This client left the channel, or was kicked from it.
    void left(const QString& channel);
    /// Off the server, this client is on no channel.
    void clear() { m_channels.clear(); }

    /// Someone else joined; false when this client is not on the channel.
    bool join(const QString& nick, const QString& channel);
    /// Someone else left the channel, or was kicked from it.
    void part(const QString& nick, const QString& channel);
    /// Someone left IRC; true when this client shared a channel with them.
    bool quit(const QString& nick);
    void rename(const QString& from, const QString& to);
    /// The entries of a NAMES reply: nicks with their prefixes, perhaps with "!user@host".
    void names(const QString& channel, const QStringList& entries);
    /// A channel's MODE line: the modes and their arguments.
    void mode(const QString& channel, const QString& modes, const QStringList& arguments);
    /// Finds every member anew, after the case mapping changed.
    void reindex();

private:
    struct Member {
        /// Prefix characters, highest first.
        QString prefixes;
        QString nick;
    };
    struct Channel {
        QString name;
        /// In the order they were seen. A list, so that a member leaves in constant time and the
        /// others keep their place: a netsplit takes thousands of members of a big channel at once.
        std::list<Member> members;
        /// Each member by nick in the server's lower case: a big channel's NAMES reply would
        /// otherwise cost a scan of all members for every nick.
        QHash<QString, std::list<Member>::iterator> positions;
    };

    Channel* find(const QString& name);
    const Channel* find(const QString& name) const;
    Member* member(Channel& channel, const QString& nick);
    void add(Channel& channel, const QString& prefixes, const QString& nick);
    /// True when the nick was a member.
    bool remove(Channel& channel, const QString& nick);

    const NetworkFacts& m_facts;
    /// A list, as each channel's positions point into its own members: a channel never moves.
    std::list<Channel> m_channels;
};

} // namespace packhound::irc
