#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/clienteventhandler.h"

namespace packhound {

/// Client events acted on by the catalogue alone, for headless use: text goes to the bots' intake
/// and log lines to the host.
class CatalogueEvents final : public ClientEventHandler {
public:
    CatalogueEvents(Catalogue& catalogue, CatalogueHost& host) : m_catalogue(catalogue), m_host(host) {}

    void onChannelText(std::string_view nick, std::string_view text) override;
    // Joins and quits change the bot collection once channel joining exists.
    void onUserJoined(std::string_view, std::string_view) override {}
    void onUserQuit(std::string_view) override {}
    void appendLog(std::string_view text) override;

private:
    Catalogue& m_catalogue;
    CatalogueHost& m_host;
};

} // namespace packhound
