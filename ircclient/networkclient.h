#pragma once

#include "clientshell/clientshell.h"
#include "ircclient/dccoffers.h"
#include "ircclient/ircconnection.h"

#include <memory>

namespace packhound::irc {

/// Packhound's IRC client on a real network: the client's DDE service over one server
/// connection, with files that bots send received by DCC into the download folder.
class NetworkClient final : public shell::ClientShell, private IrcListener {
public:
    NetworkClient(IrcServer server, QString service, QString downloadFolder, shell::TrafficLog& log);
    ~NetworkClient() override;

    /// Publishes the service and connects; false with the reason in error.
    bool start(QString* error);

private:
    // ClientShell
    std::optional<QByteArray> answer(const QByteArray& topic, const QByteArray& item) const override;
    void ircCommand(const QString& name, const QStringList& args) override;
    QString initialNick() const override { return m_irc.nick(); }
    QString me() const override { return m_irc.nick(); }

    // IrcListener
    void ircText(const QString& nick, const QString& channel, const QString& text) override;
    void ircNotice(const QString& nick, const QString& channel, const QString& text) override;
    void ircJoin(const QString& nick, const QString& channel) override;
    void ircQuit(const QString& nick) override;
    void ircCtcp(const QString& nick, const QString& host, const Ctcp& ctcp) override;
    void ircLog(const QString& line) override;
    void ircGaveUp(const QString& why) override;

    /// Sends a message or CTCP on the server, and tells the offers of the packs it asks for.
    void serverMessage(const QString& target, const QString& text, bool asCtcp);

    IrcConnection m_irc;
    DccOffers m_offers;
};

} // namespace packhound::irc
