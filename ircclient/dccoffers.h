#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace packhound::irc {

/// The DCC offers that bots make to this client. Only a bot that was asked for a pack may send a
/// file, for one file a pack asked; no two transfers write one partial; a sender's accept of a
/// resume goes to the transfer that asked for it. The transfers are its children.
class DccOffers final : public QObject {
public:
    using Log = std::function<void(const QString& line)>;
    /// Sends a CTCP request (the text without the \x01 marks) to the nick.
    using Ask = std::function<void(const QString& nick, const QString& request)>;
    /// What became of a get: the file's path on success, otherwise the offered name made safe.
    using Finished = std::function<void(const QString& nick, bool ok, const QString& pathOrName)>;

    DccOffers(QString downloadFolder, Log log, Ask ask, Finished finished);

    /// A message or CTCP this client sends: an "xdcc send" or "xdcc get" makes the target's next
    /// offer welcome.
    void sent(const QString& target, const QString& text);
    /// The argument of a CTCP DCC from the nick: an offer, or the accept of a resume.
    void received(const QString& nick, const QString& argument);

private:
    void offer(const QString& nick, const QString& argument);
    void accept(const QString& nick, const QString& argument);

    QString m_downloadFolder;
    Log m_log;
    Ask m_ask;
    Finished m_finished;
    /// The packs asked for by bot nick (case-folded).
    QHash<QString, QSet<QString>> m_requested;
};

} // namespace packhound::irc
