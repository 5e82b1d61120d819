#include "catalogue/catalogueevents.h"

namespace packhound {

void CatalogueEvents::onChannelText(std::string_view nick, std::string_view text) {
    m_catalogue.onChannelText(nick, text);
}

void CatalogueEvents::appendLog(std::string_view text) {
    m_host.appendLog(text);
}

} // namespace packhound
