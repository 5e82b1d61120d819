#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace packhound::irc {

/// A file offered with "DCC SEND name address port size".
struct DccOffer {
    /// As the sender gave it: not a path to use.
    QString fileName;
    QHostAddress address;
    quint16 port = 0;
    quint64 size = 0;
};

/// A sender's yes to a resume request: "DCC ACCEPT name port position".
struct DccAccept {
    quint16 port = 0;
    quint64 position = 0;
};

/// Reads the argument of a CTCP DCC request. None, with the reason in error, when it is not a
/// send this client can take: another DCC kind, a passive (port 0) offer, or words that do not
/// make an address, a port and a size.
std::optional<DccOffer> parseDccSend(const QString& argument, QString* error);

/// Reads the argument of a CTCP DCC ACCEPT. None, with the reason in error, for another DCC kind,
/// a passive accept (port 0 or a token after the position) or words that do not make a port and a
/// position. The name is not kept: clients and bots change it ("file.ext"), the port tells.
std::optional<DccAccept> parseDccAccept(const QString& argument, QString* error);

/// The offered name reduced to a plain file name: no folders, no control characters, no leading
/// dots, not empty and not too long for a file system.
QString safeFileName(const QString& offered);

/// Moves the file into the folder under the name, adding " (1)", " (2)", ... before the extension
/// while the name is taken: an existing file or link is never replaced. The new path, or none with
/// the reason.
std::optional<QString> moveToUniqueName(const QString& from, const QString& folder, const QString& name,
                                        QString* error);

/// The name under which a get of the offered file from that bot is kept until it is complete:
/// ".name.nick.part", the nick case-folded. The bot is in it because the offer names no pack, and
/// two bots' files of one name are rarely the same bytes: another bot's partial is never appended
/// to. The leading dot keeps it out of reach of every file a bot can send, whose names lose their
/// leading dots: under "name.nick.part", a bot offering a file of that name could plant the bytes
/// that a later get of "name" from the bot named would resume onto.
QString partialFileName(const QString& offered, const QString& nick);

} // namespace packhound::irc
