#pragma once

#include "catalogue/clienteventhandler.h"
#include "clientlink/clienteventsink.h"

#include <string>

namespace packhound {

/// A sink that turns every poke into a client event and dispatches it to a handler, as the
/// session does; for the headless catalogue and tools.
class DispatchingSink final : public ClientEventSink {
public:
    DispatchingSink(ClientEventHandler& handler, std::string serviceName)
        : m_handler(handler), m_serviceName(std::move(serviceName)) {}

    /// Pokes are answered "busy" until this is set.
    void setAccepting(bool on) { m_accepting = on; }

    bool isAccepting() override { return m_accepting; }
    void onConnect() override {}
    int onPoke(std::string_view topic, std::string_view item, const char* data, std::size_t length) override;
    std::optional<std::string> onRequest(std::string_view, std::string_view) override { return std::nullopt; }
    std::string serviceName() override { return m_serviceName; }

private:
    ClientEventHandler& m_handler;
    std::string m_serviceName;
    bool m_accepting = false;
};

} // namespace packhound
