#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/clienteventhandler.h"

#include <functional>
#include <string_view>
#include <utility>

namespace packhound {

/// Client events acted on by the catalogue alone, for headless use: text goes to the bots' intake,
/// joins of nicks that pass the bot test add bots, quits remove them, and log lines go to the host.
class CatalogueEvents final : public ClientEventHandler {
public:
    /// Whether a nick is taken for a bot.
    using BotTest = std::function<bool(std::string_view nick)>;

    /// Without a bot test no join adds a bot.
    CatalogueEvents(Catalogue& catalogue, CatalogueHost& host, BotTest isBot = {})
        : m_catalogue(catalogue), m_host(host), m_isBot(std::move(isBot)) {}

    void onChannelText(std::string_view nick, std::string_view text) override;
    void onUserJoined(std::string_view channel, std::string_view nick) override;
    void onUserQuit(std::string_view nick) override;
    void appendLog(std::string_view text) override;

private:
    Catalogue& m_catalogue;
    CatalogueHost& m_host;
    BotTest m_isBot;
};

} // namespace packhound
