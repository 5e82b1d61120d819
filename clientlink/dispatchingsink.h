#pragma once

#include "clientlink/clienteventsink.h"

#include <string>

namespace packhound {

class ClientEventDispatcher;

/// The service's side of the link: every poke becomes a client event for the dispatcher, which
/// hands it to whoever subscribed.
class DispatchingSink final : public ClientEventSink {
public:
    DispatchingSink(ClientEventDispatcher& events, std::string serviceName)
        : m_events(events), m_serviceName(std::move(serviceName)) {}

    /// Pokes are answered "busy" until this is set.
    void setAccepting(bool on) { m_accepting = on; }

    bool isAccepting() override { return m_accepting; }
    void onConnect() override {}
    int onPoke(std::string_view topic, std::string_view item, const char* data, std::size_t length) override;
    std::optional<std::string> onRequest(std::string_view, std::string_view) override { return std::nullopt; }
    std::string serviceName() override { return m_serviceName; }

private:
    ClientEventDispatcher& m_events;
    std::string m_serviceName;
    bool m_accepting = false;
};

} // namespace packhound
