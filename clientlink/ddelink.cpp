/*
 * Owns at most one DDE instance and runs client transactions on it. The constructor keeps an
 * instance only if it opened, so a null m_instance means a closed link, and poke and request then
 * answer NoConversation without trying the bus.
 */
#include "clientlink/ddelink.h"

#include "dde/ddeconstants.h"

namespace packhound {

DdeLink::DdeLink(DdeInstance::Callback callback, DdeInstance::Options options) {
    auto opened = std::make_unique<DdeInstance>(std::move(callback), options);
    if (opened->isOpen())
        m_instance = std::move(opened);
}

DdeLink::~DdeLink() {
    // Names are withdrawn while the instance still exists; the member is destroyed after this
    // body.
    if (m_instance)
        m_instance->withdrawAll();
}

DdeExchange DdeLink::poke(std::string_view service, std::string_view topic, std::string_view item,
                          std::string_view data, int timeoutMs) {
    if (!m_instance)
        return DdeExchange{std::nullopt, dde::Error::NoConversation, false, false};
    return pokeOnce(*m_instance, service, topic, item, data, timeoutMs);
}

DdeExchange DdeLink::request(std::string_view service, std::string_view topic, std::string_view item,
                             int timeoutMs) {
    if (!m_instance)
        return DdeExchange{std::nullopt, dde::Error::NoConversation, false, false};
    return requestOnce(*m_instance, service, topic, item, timeoutMs);
}

} // namespace packhound
