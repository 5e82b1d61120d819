/*
 * Keeps who is on which channel, as the server's lines report it. Each channel holds its members
 * in a list and, beside it, a hash from the lower-cased nick to that member's list iterator;
 * joining, leaving and renaming change both together. Nicks are folded through m_facts, so a
 * change of its case mapping needs reindex() before the next lookup. Except for joined(), a call
 * that names a channel this client is not on changes nothing.
 */
#include "ircclient/channels.h"

#include <algorithm>

namespace packhound::irc {

QStringList Channels::names() const {
    QStringList names;
    for (const Channel& c : m_channels)
        names.append(c.name);
    return names;
}

std::optional<QStringList> Channels::users(const QString& channel) const {
    const Channel* c = find(channel);
    if (c == nullptr)
        return std::nullopt;
    QStringList nicks;
    // Prefixes are kept highest first, so where "@" ranks above "+", a member with "@+" shows as
    // "@Zed"; one without prefixes shows as the bare nick.
    for (const Member& m : c->members)
        nicks.append(m.prefixes.left(1) + m.nick);
    return nicks;
}

std::optional<QString> Channels::name(const QString& channel) const {
    const Channel* c = find(channel);
    return c == nullptr ? std::nullopt : std::optional(c->name);
}

void Channels::joined(const QString& channel) {
    if (Channel* c = find(channel)) {
        // A channel joined again keeps its place in the list. Both containers are emptied
        // together, as positions would otherwise hold iterators to erased members.
        c->members.clear();
        c->positions.clear();
    } else {
        m_channels.push_back({channel, {}, {}});
    }
}

void Channels::left(const QString& channel) {
    m_channels.remove_if([&](const Channel& each) { return m_facts.sameName(each.name, channel); });
}

bool Channels::join(const QString& nick, const QString& channel) {
    Channel* c = find(channel);
    if (c == nullptr)
        return false;
    if (member(*c, nick) == nullptr)
        add(*c, QString(), nick);
    return true;
}

void Channels::part(const QString& nick, const QString& channel) {
    if (Channel* c = find(channel))
        remove(*c, nick);
}

bool Channels::quit(const QString& nick) {
    bool shared = false;
    // remove() stands before the ||, so it runs for every channel even after shared has become
    // true.
    for (Channel& c : m_channels)
        shared = remove(c, nick) || shared;
    return shared;
}

void Channels::rename(const QString& from, const QString& to) {
    const QString key = m_facts.lower(from);
    for (Channel& c : m_channels) {
        if (const auto found = c.positions.find(key); found != c.positions.end()) {
            const auto at = *found;
            // The old key goes before the new one is inserted: when only the case changes, both
            // keys are equal, and erasing last would drop the new entry.
            c.positions.erase(found);
            at->nick = to;
            c.positions.insert(m_facts.lower(to), at);
        }
    }
}

void Channels::names(const QString& channel, const QStringList& entries) {
    Channel* c = find(channel);
    if (c == nullptr)
        return;
    for (const QString& entry : entries) {
        qsizetype start = 0;
        while (start < entry.size() && m_facts.isPrefix(entry[start]))
            ++start;
        // Servers with userhost-in-names send "nick!user@host".
        QString nick = entry.mid(start);
        nick.truncate(nick.indexOf(QLatin1Char('!')) < 0 ? nick.size() : nick.indexOf(QLatin1Char('!')));
        if (nick.isEmpty())
            continue;
        QString prefixes = entry.left(start);
        m_facts.sortPrefixes(prefixes);
        // A further NAMES reply replaces a known member's prefixes; members it does not list stay.
        if (Member* m = member(*c, nick))
            m->prefixes = prefixes;
        else
            add(*c, prefixes, nick);
    }
}

void Channels::mode(const QString& channel, const QString& modes, const QStringList& arguments) {
    Channel* c = find(channel);
    if (c == nullptr)
        return;
    qsizetype argument = 0;
    bool adding = true;
    for (const QChar mode : modes) {
        if (mode == QLatin1Char('+') || mode == QLatin1Char('-')) {
            adding = mode == QLatin1Char('+');
            continue;
        }
        if (const std::optional<QChar> prefix = m_facts.prefixOf(mode)) {
            // The argument is used up even when its nick is unknown, so later modes stay aligned:
            // in "+ov Zed Ann", v still goes to Ann when Zed is not a member.
            Member* m = member(*c, arguments.value(argument++));
            if (m == nullptr)
                continue;
            // Removing first keeps a repeated +o from storing the prefix twice.
            m->prefixes.remove(*prefix);
            if (adding) {
                m->prefixes += *prefix;
                m_facts.sortPrefixes(m->prefixes);
            }
        } else if (m_facts.takesArgument(mode, adding)) {
            ++argument; // a mode with an argument that is not a member's
        }
    }
}

// The members and their order stay; just the keys are rebuilt, as lower() may now fold a nick
// differently.
void Channels::reindex() {
    for (Channel& c : m_channels) {
        c.positions.clear();
        for (auto at = c.members.begin(); at != c.members.end(); ++at)
            c.positions.insert(m_facts.lower(at->nick), at);
    }
}

Channels::Channel* Channels::find(const QString& name) {
    const auto found = std::find_if(m_channels.begin(), m_channels.end(),
                                    [&](const Channel& c) { return m_facts.sameName(c.name, name); });
    return found == m_channels.end() ? nullptr : &*found;
}

const Channels::Channel* Channels::find(const QString& name) const {
    return const_cast<Channels*>(this)->find(name);
}

Channels::Member* Channels::member(Channel& c, const QString& nick) {
    const auto found = c.positions.constFind(m_facts.lower(nick));
    return found == c.positions.cend() ? nullptr : &**found;
}

void Channels::add(Channel& c, const QString& prefixes, const QString& nick) {
    // Callers check first that the nick is absent: a second add would leave two list entries with
    // one position between them.
    c.positions.insert(m_facts.lower(nick), c.members.insert(c.members.end(), {prefixes, nick}));
}

bool Channels::remove(Channel& c, const QString& nick) {
    const auto found = c.positions.find(m_facts.lower(nick));
    if (found == c.positions.end())
        return false;
    c.members.erase(*found);
    c.positions.erase(found);
    return true;
}

} // namespace packhound::irc
