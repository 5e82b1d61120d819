#include "clientshell/commandrules.h"

#include <algorithm>

namespace packhound::shell {

namespace {

// The network's services keep the user's account, channels and memos; no bot is one, and a line
// to one could change a password or drop a channel.
const QStringList kServices = {
    QStringLiteral("nickserv"), QStringLiteral("chanserv"), QStringLiteral("memoserv"),
    QStringLiteral("operserv"), QStringLiteral("hostserv"), QStringLiteral("botserv"),
    QStringLiteral("helpserv"), QStringLiteral("statserv"), QStringLiteral("saslserv"),
    QStringLiteral("authserv"), QStringLiteral("global"),   QStringLiteral("q"),
    QStringLiteral("x")};
const QStringList kXdccRequests = {
    QStringLiteral("list"),   QStringLiteral("send"),   QStringLiteral("get"),   QStringLiteral("info"),
    QStringLiteral("remove"), QStringLiteral("search"), QStringLiteral("cancel")};

bool isChannel(const QString& name) {
    return !name.isEmpty() && QStringLiteral("#&+!").contains(name.front());
}

// C0 and C1 controls and the no-break space would hide what a name is.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() <= 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0xa0);
    });
}

bool isService(const QString& nick) {
    const QString name = nick.toLower();
    // "*status" and its kind are a bouncer's own; "nick@server" reaches a service by its server.
    return kServices.contains(name) || name.endsWith(QLatin1StringView("serv")) ||
           name.startsWith(QLatin1Char('*')) || name.contains(QLatin1Char('@')) ||
           name.contains(QLatin1Char('%')) || name.contains(QLatin1Char('!'));
}

} // namespace

std::optional<QString> refusalOf(const QString& name, const QStringList& args) {
    if (name == QLatin1StringView("join") || name == QLatin1StringView("part")) {
        const QStringList channels = args.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!std::all_of(channels.begin(), channels.end(), isPlainName))
            return QStringLiteral("a channel name holds a control character");
        return std::nullopt;
    }
    const QString target = args.value(0);
    if (!isPlainName(target) || (!isChannel(target) && isService(target)))
        return QStringLiteral("only nicks and channels are sent to, never the network's services");
    const QString text = args.mid(1).join(QLatin1Char(' '));
    if (text.contains(QChar(1)))
        return QStringLiteral("a CTCP goes by /ctcp, as an XDCC request");
    if (name == QLatin1StringView("ctcp")) {
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2 || words[0].compare(QLatin1StringView("xdcc"), Qt::CaseInsensitive) != 0 ||
            !kXdccRequests.contains(words[1].toLower()))
            return QStringLiteral("a CTCP may only be an XDCC request");
    }
    return std::nullopt;
}

} // namespace packhound::shell
