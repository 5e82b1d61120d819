#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace packhound::irc {

/// The longest line a server may send: 8191 bytes of message tags, then the 512 of the message.
/// Anything longer is not IRC, and is dropped rather than kept growing in memory.
inline constexpr qsizetype kMaxIncomingLine = 8191 + 512;
/// The longest line this client sends, without its CR LF.
inline constexpr qsizetype kMaxOutgoingLine = 510;

/// One line from the server, its tags left out.
struct IrcMessage {
    /// The sender: a nick with user and host, or a server name (then user and host are empty).
    QString nick;
    QString user;
    QString host;
    /// Upper case: "PRIVMSG", "001", ...
    QString command;
    QStringList params;

    /// Whether the sender is a user rather than a server.
    bool fromUser() const { return !user.isEmpty() || !host.isEmpty(); }
};

/// Reads one line without its CR LF; none when it is not a message (no command, a prefix with
/// nothing after it, bytes that cannot stand in a line).
std::optional<IrcMessage> parseIrcLine(const QByteArray& line);

/// The text of a line: UTF-8 where it is UTF-8, otherwise Latin-1, as clients have always read
/// the bytes of servers that never said which they send.
QString decodeIrcText(const QByteArray& bytes);

/// One line to send: the words, the last one as trailing text when it needs to be. CR, LF and NUL
/// are taken out of every word so that no text can end the line early and start a command of its
/// own, and the line is cut to kMaxOutgoingLine bytes without splitting a UTF-8 sequence.
QByteArray formatIrcLine(const QString& command, const QStringList& params);

/// A CTCP request inside a PRIVMSG ("\1DCC SEND ...\1"): its words after the command, or none when
/// the text is not one.
struct Ctcp {
    QString command;
    QString argument;
};
std::optional<Ctcp> parseCtcp(const QString& text);

} // namespace packhound::irc
