#include "clientlink/ddelink.h"

#include "dde/ddeconstants.h"

#include <algorithm>

namespace packhound {

DdeLink& DdeLink::get() {
    static DdeLink link;
    return link;
}

void DdeLink::open(DdeInstance::Callback callback, DdeInstance::Options options) {
    m_instance.reset();
    auto opened = std::make_unique<DdeInstance>(std::move(callback), options);
    if (opened->isOpen())
        m_instance = std::move(opened);
}

void DdeLink::close() {
    m_instance.reset();
}

int DdeLink::poke(std::string_view service, std::string_view topic, std::string_view item,
                  std::string_view data, int timeoutMs) {
    if (!m_instance) {
        m_lastError = dde::Error::NoConversation;
        return 0;
    }
    const std::optional<DdeConversation> conversation = m_instance->connect(service, topic, timeoutMs);
    const bool done = conversation && m_instance->poke(*conversation, item, data, timeoutMs);
    m_lastError = m_instance->lastError();
    return done ? 1 : 0;
}

std::size_t DdeLink::request(std::string_view service, std::string_view topic, std::string_view item,
                             std::span<char> buffer, int timeoutMs) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (!m_instance) {
        m_lastError = dde::Error::NoConversation;
        return 0;
    }
    std::optional<QByteArray> answer;
    if (const std::optional<DdeConversation> conversation = m_instance->connect(service, topic, timeoutMs))
        answer = m_instance->request(*conversation, item, timeoutMs);
    m_lastError = m_instance->lastError();
    if (!answer)
        return 0;
    const auto size = static_cast<std::size_t>(answer->size());
    std::copy_n(answer->constData(), std::min(size, buffer.size()), buffer.begin());
    return size;
}

} // namespace packhound
