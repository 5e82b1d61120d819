/*
 * Forwards client events to the catalogue and log text to the host. Joins are judged by the bot
 * test given to this object, not the one set on the catalogue.
 */
#include "catalogue/catalogueevents.h"

namespace packhound {

void CatalogueEvents::onChannelText(std::string_view nick, std::string_view text) {
    m_catalogue.onChannelText(nick, text);
}

void CatalogueEvents::onUserJoined(std::string_view channel, std::string_view nick) {
    if (m_isBot && m_isBot(nick) && m_catalogue.find(nick) == nullptr)
        m_catalogue.addBot(channel, nick);
}

void CatalogueEvents::onUserQuit(std::string_view nick) {
    m_catalogue.removeBot(nick);
}

void CatalogueEvents::appendLog(std::string_view text) {
    m_host.appendLog(text);
}

} // namespace packhound
