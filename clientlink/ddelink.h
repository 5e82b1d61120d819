#pragma once

#include "dde/ddeexchange.h"
#include "dde/ddeinstance.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace packhound {

/// A DDE link: one instance serving a callback, and client transactions in one conversation each.
/// The event server owns the program's link.
class DdeLink {
public:
    static constexpr int kPokeTimeoutMs = 5000;
    static constexpr int kRequestTimeoutMs = 10000;

    /// Opens the instance; whether the bus answered is in isOpen().
    DdeLink(DdeInstance::Callback callback, DdeInstance::Options options);
    /// Withdraws every published name and closes the instance.
    ~DdeLink();
    DdeLink(const DdeLink&) = delete;
    DdeLink& operator=(const DdeLink&) = delete;

    bool isOpen() const { return instance() != 0; }
    /// Identifier of the open instance; 0 while closed.
    std::uint32_t instance() const { return m_instance ? m_instance->id() : 0; }
    DdeInstance* ddeInstance() const { return m_instance.get(); }

    /// Pokes data (ANSI text with its NUL) to the item of (service, topic) in one conversation.
    DdeExchange poke(std::string_view service, std::string_view topic, std::string_view item,
                     std::string_view data, int timeoutMs = kPokeTimeoutMs);
    /// Requests the item of (service, topic) in one conversation; the answer, when there is one,
    /// comes whole.
    DdeExchange request(std::string_view service, std::string_view topic, std::string_view item,
                        int timeoutMs = kRequestTimeoutMs);

private:
    std::unique_ptr<DdeInstance> m_instance;
};

} // namespace packhound
