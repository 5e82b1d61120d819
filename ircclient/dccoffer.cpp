/*
 * Reads the text of DCC SEND and DCC ACCEPT requests and makes the names under which a received
 * file is kept. Both parsers first split the request with dccNameAndWords, then check the words in
 * order, and stop at the first bad one with a message in error. An offered name stays raw in
 * DccOffer; safeFileName has to make it fit for the disk. partialFileName builds on that for the
 * file still arriving, and moveToUniqueName gives the complete file its final name. Nothing is
 * remembered between calls.
 */
#include "ircclient/dccoffer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace packhound::irc {

namespace {

/// Longer names than this (in UTF-8 bytes) are cut: file systems stop at 255, and a number may
/// still have to go on the end.
constexpr qsizetype kMaxNameBytes = 200;

/// The file name and the words after it of "KIND name words...", the name perhaps in quotes.
std::optional<std::pair<QString, QStringList>> dccNameAndWords(const QString& argument,
                                                               QLatin1StringView kind, QString* error) {
    QString rest = argument.trimmed();
    // A lone "SEND" has no space left after trimming, so it is refused here.
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0 || rest.left(space).compare(kind, Qt::CaseInsensitive) != 0) {
        *error = kind == QLatin1StringView("SEND") ? QStringLiteral("not a file offer")
                                                   : QStringLiteral("not a DCC %1").arg(kind);
        return std::nullopt;
    }
    rest = rest.mid(space + 1).trimmed();
    QString name;
    // A quoted name may hold spaces: SEND "my file.bin" 2130706433 5000 1024 gives the name my
    // file.bin and three words.
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        if (close < 0) {
            *error = QStringLiteral("the file name has no closing quote");
            return std::nullopt;
        }
        name = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
    } else {
        // Without quotes the name ends at the first space, so the rest of a spaced name would land
        // among the words and fail as an address or port.
        const qsizetype end = rest.indexOf(QLatin1Char(' '));
        name = rest.left(end < 0 ? rest.size() : end);
        rest = end < 0 ? QString() : rest.mid(end);
    }
    return std::pair{name, rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

} // namespace

std::optional<DccOffer> parseDccSend(const QString& argument, QString* error) {
    const auto nameAndWords = dccNameAndWords(argument, QLatin1StringView("SEND"), error);
    if (!nameAndWords)
        return std::nullopt;
    const auto& [name, words] = *nameAndWords;
    DccOffer offer;
    offer.fileName = name;
    // Words after the size are ignored.
    if (words.size() < 3) {
        *error = QStringLiteral("an address, a port and a size are needed");
        return std::nullopt;
    }
    bool ok = false;
    // The address is commonly one decimal number, the highest byte first: 2130706433 is 127.0.0.1.
    // What is not a 32-bit number is tried as dotted IPv4 or as IPv6 text.
    const quint32 ip = words[0].toUInt(&ok);
    offer.address = ok ? QHostAddress(ip) : QHostAddress(words[0]);
    if (offer.address.isNull() || offer.address == QHostAddress::AnyIPv4 || offer.address.isMulticast() ||
        offer.address.isBroadcast()) {
        *error = QStringLiteral("\"%1\" is not an address to connect to").arg(words[0].left(64));
        return std::nullopt;
    }
    const uint port = words[1].toUInt(&ok);
    // The range is checked before the cast to 16 bits: 70536 would otherwise wrap round to port
    // 5000.
    if (!ok || port > 65535) {
        *error = QStringLiteral("\"%1\" is not a port").arg(words[1].left(64));
        return std::nullopt;
    }
    if (port == 0) {
        *error = QStringLiteral("passive offers are not taken");
        return std::nullopt;
    }
    offer.port = static_cast<quint16>(port);
    // A size of 0 is valid; DccReceive ends such a get as soon as it is connected.
    offer.size = words[2].toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("\"%1\" is not a size").arg(words[2].left(64));
        return std::nullopt;
    }
    return offer;
}

std::optional<DccAccept> parseDccAccept(const QString& argument, QString* error) {
    const auto nameAndWords = dccNameAndWords(argument, QLatin1StringView("ACCEPT"), error);
    if (!nameAndWords)
        return std::nullopt;
    const QStringList& words = nameAndWords->second;
    if (words.size() < 2) {
        *error = QStringLiteral("a port and a position are needed");
        return std::nullopt;
    }
    bool ok = false;
    const uint port = words[0].toUInt(&ok);
    if (!ok || port > 65535) {
        *error = QStringLiteral("\"%1\" is not a port").arg(words[0].left(64));
        return std::nullopt;
    }
    // A third word is the token of a passive resume, which belongs to a connection this client
    // would have to listen for.
    if (port == 0 || words.size() > 2) {
        *error = QStringLiteral("passive resumes are not taken");
        return std::nullopt;
    }
    DccAccept accept;
    accept.port = static_cast<quint16>(port);
    accept.position = words[1].toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("\"%1\" is not a position").arg(words[1].left(64));
        return std::nullopt;
    }
    return accept;
}

QString safeFileName(const QString& offered) {
    QString name = offered;
    // Both kinds of slash count, whatever the sender's system: C:\dir\a.bin becomes a.bin. With no
    // slash the index is -1, and the whole name stays.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    // Format characters include invisible ones and those that reverse the text direction, which
    // can disguise an extension. They go before the leading dots do, or one in front of a dot
    // would shield it from the loop below.
    name.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format;
    });
    // No hidden file, no "." or "..": dots and spaces go from the front together.
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    name = name.trimmed();
    while (name.toUtf8().size() > kMaxNameBytes) {
        // Shorten the stem, keeping an extension that is short enough to be one.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // With 246 letters and ".mkv", the dot is at 246 and the extension is 4 long, so letters
        // before the dot go until 196 of them and ".mkv" remain.
        const bool keepExtension = dot > 0 && name.size() - dot <= 16;
        name.remove(keepExtension ? dot - 1 : name.size() - 1, 1);
    }
    // The cut can leave a space at the end. A name of nothing but dots and spaces is empty by now
    // and becomes "download".
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("download") : name;
}

std::optional<QString> moveToUniqueName(const QString& from, const QString& folder, const QString& name,
                                        QString* error) {
    const QByteArray source = QFile::encodeName(from);
    const QDir dir(folder);
    // Only the last extension is set apart: a.tar.gz becomes "a.tar (1).gz". A dot in first place
    // starts no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 1000; ++n) {
        const QString candidate =
            dir.filePath(n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension));
        const QByteArray target = QFile::encodeName(candidate);
        // Neither replaces what is there, a link included. A hard link is the way on file systems
        // that cannot rename without replacing.
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        // The file system or the kernel does not know the flag. When link fails too, errno is now
        // link's own, so the test below sees EEXIST for a taken name here as well.
        if (errno == EINVAL || errno == ENOSYS) {
            if (::link(source.constData(), target.constData()) == 0) {
                ::unlink(source.constData());
                return candidate;
            }
        }
        // Only a taken name is worth another number; a missing right or a different file system
        // would fail the same way each time.
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
    }
    *error = QStringLiteral("too many files named like %1").arg(name);
    return std::nullopt;
}

QString partialFileName(const QString& offered, const QString& nick) {
    // "Show.mkv" from BotOne gives ".Show.mkv.botone.part". DccOffers and DccReceive each work
    // this name out and must get the same one. The nick is cleaned too, as IRC allows a backslash
    // in it. With an ASCII nick the longest result is 1 + 200 + 1 + 40 + 5 = 247 bytes, within the
    // usual 255.
    return QStringLiteral(".%1.%2.part")
        .arg(safeFileName(offered), safeFileName(nick.toCaseFolded()).left(40));
}

} // namespace packhound::irc
