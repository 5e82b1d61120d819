#include "clientlink/ddelink.h"

#include "dde/ddeconstants.h"
#include "dde/ddeexchange.h"

#include <algorithm>

namespace packhound {

DdeLink::DdeLink(DdeInstance::Callback callback, DdeInstance::Options options) {
    auto opened = std::make_unique<DdeInstance>(std::move(callback), options);
    if (opened->isOpen())
        m_instance = std::move(opened);
}

DdeLink::~DdeLink() {
    if (m_instance)
        m_instance->withdrawAll();
}

int DdeLink::poke(std::string_view service, std::string_view topic, std::string_view item,
                  std::string_view data, int timeoutMs) {
    if (!m_instance) {
        m_lastError = dde::Error::NoConversation;
        return 0;
    }
    const DdeExchange exchange = pokeOnce(*m_instance, service, topic, item, data, timeoutMs);
    m_lastError = exchange.error;
    return exchange.ok() ? 1 : 0;
}

std::size_t DdeLink::request(std::string_view service, std::string_view topic, std::string_view item,
                             std::span<char> buffer, int timeoutMs) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (!m_instance) {
        m_lastError = dde::Error::NoConversation;
        return 0;
    }
    const DdeExchange exchange = requestOnce(*m_instance, service, topic, item, timeoutMs);
    m_lastError = exchange.error;
    if (!exchange.answer)
        return 0;
    const auto size = static_cast<std::size_t>(exchange.answer->size());
    std::copy_n(exchange.answer->constData(), std::min(size, buffer.size()), buffer.begin());
    return size;
}

} // namespace packhound
