#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace packhound::shell {

/// The longest command line the client takes on "COMMAND", in bytes, as IRC's own lines.
inline constexpr qsizetype kMaxCommandBytes = 512;

/// Why the client does not run one of its IRC commands (join, part, msg, ctcp) as asked, or
/// nothing when it does. Whoever runs under the user's id may poke the client, so it sends only
/// what Packhound needs: messages to nicks and channels but never to the network's services, CTCPs
/// that are XDCC requests, and no CTCP hidden in a message.
std::optional<QString> refusalOf(const QString& name, const QStringList& args);

} // namespace packhound::shell
