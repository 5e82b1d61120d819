/*
 * Decides which DCC requests from others lead to a transfer. What the user sends passes through
 * sent, which notes the packs asked of each nick; what arrives passes through received, which
 * parts accepts from offers. An offer must match a noted pack and must not clash with a running
 * transfer before a DccReceive is made for it. The child objects serve as the list of transfers,
 * searched both for clashes and for the get that an accept belongs to.
 */
#include "ircclient/dccoffers.h"

#include "ircclient/dccreceive.h"

#include <QDir>

#include <algorithm>

namespace packhound::irc {

namespace {

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The three callbacks are called without a test for empty, so each must be set.
DccOffers::DccOffers(QString downloadFolder, Log log, Ask ask, Finished finished)
    : m_downloadFolder(std::move(downloadFolder)), m_log(std::move(log)), m_ask(std::move(ask)),
      m_finished(std::move(finished)) {}

void DccOffers::sent(const QString& target, const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "xdcc send #42" to BotOne puts "#42" under "botone". As the packs form a set, asking twice
    // for one pack before its offer comes allows one file, not two.
    if (words.size() >= 3 && same(words[0], QStringLiteral("xdcc")) &&
        (same(words[1], QStringLiteral("send")) || same(words[1], QStringLiteral("get"))))
        m_requested[target.toCaseFolded()].insert(words[2]);
}

void DccOffers::received(const QString& nick, const QString& argument) {
    if (argument.trimmed().startsWith(QLatin1StringView("ACCEPT"), Qt::CaseInsensitive))
        return accept(nick, argument);
    // Other DCC kinds come this way too, and parseDccSend refuses them with a message.
    offer(nick, argument);
}

void DccOffers::offer(const QString& nick, const QString& argument) {
    QString error;
    const std::optional<DccOffer> offer = parseDccSend(argument, &error);
    if (!offer)
        return m_log(QStringLiteral("* DCC from %1 refused: %2").arg(nick, error));
    // Only a bot asked for a pack may send a file: anyone else's offer could fill the disk.
    const auto asked = m_requested.find(nick.toCaseFolded());
    // A nick whose packs are all used up keeps an empty set in the hash, hence both tests.
    if (asked == m_requested.end() || asked->isEmpty())
        return m_log(QStringLiteral("* DCC offer of \"%1\" from %2 ignored: no pack was asked of %2")
                         .arg(offer->fileName.left(300), nick));
    // Two transfers into one partial would write over each other.
    const QString partial = QDir(m_downloadFolder).filePath(partialFileName(offer->fileName, nick));
    const QList<DccReceive*> running = findChildren<DccReceive*>(Qt::FindDirectChildrenOnly);
    // An ended transfer remains a child until its deleteLater runs, so being a child is not enough
    // to block the offer.
    if (std::any_of(running.begin(), running.end(), [&](const DccReceive* other) {
            return other->isActive() && other->partialPath() == partial;
        }))
        return m_log(
            QStringLiteral("* DCC offer of \"%1\" from %2 ignored: the same file from %2 is still arriving")
                .arg(offer->fileName.left(300), nick));
    // The offer does not say which pack it is, so any entry will do: only the number left matters.
    // It is used up after the checks above, so an offer ignored there does not cost the user the
    // request.
    asked->erase(asked->begin());
    // DCC stays plain TCP over a TLS server connection too: bots offer no TLS DCC.
    auto* transfer = new DccReceive(
        *offer, nick, m_downloadFolder, m_log,
        [this, nick, offered = offer->fileName](bool ok, const QString& pathOrReason) {
            // On failure the second argument is the reason, which DccReceive has already logged;
            // the listener gets the file's name instead.
            m_finished(nick, ok, ok ? pathOrReason : safeFileName(offered));
        },
        [this, nick](const QString& request) { m_ask(nick, request); });
    transfer->setParent(this);
    // The result can be dropped: a start that fails has already logged, reported through the
    // callback and arranged its own deletion.
    transfer->start();
}

void DccOffers::accept(const QString& nick, const QString& argument) {
    QString error;
    const std::optional<DccAccept> accept = parseDccAccept(argument, &error);
    if (!accept)
        return m_log(QStringLiteral("* DCC from %1 ignored: %2").arg(nick, error));
    for (DccReceive* transfer : findChildren<DccReceive*>(Qt::FindDirectChildrenOnly)) {
        // One bot may have several resumes open, so false from a transfer means "not mine" and the
        // search goes on. True also covers an accept that made the get fail.
        if (same(transfer->nick(), nick) && transfer->accept(*accept))
            return;
    }
    m_log(QStringLiteral("* DCC ACCEPT from %1 ignored: no resume was asked of %1 on port %2")
              .arg(nick)
              .arg(accept->port));
}

} // namespace packhound::irc
