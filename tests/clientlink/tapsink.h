#pragma once

// A sink for the test process's own event server: it keeps every event it was handed and passes
// it on to a headless catalogue, whose shown entries and log show the effect.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "clientlink/clienteventsink.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace packhound::test {

class TapSink final : public ClientEventSink {
public:
    explicit TapSink(std::string service) : m_service(std::move(service)) { catalogueEvents.subscribe(catalogue); }

    bool isAccepting() override { return accepting; }
    void onConnect() override { ++connects; }
    int onPoke(std::string_view topic, std::string_view item, const char* data, std::size_t length) override {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ClientEvent event = makeClientEvent(topic, item, data, length);
        events.push_back(event);
        if (whilePoked)
            whilePoked();
        const int handled = catalogueEvents.dispatch(event);
        --depth;
        return handled;
    }
    std::optional<std::string> onRequest(std::string_view, std::string_view) override { return std::nullopt; }
    std::string serviceName() override { return m_service; }

    bool accepting = true;
    int connects = 0;
    int depth = 0;
    int maxDepth = 0;
    std::vector<ClientEvent> events;
    /// Runs inside the handler, before the dispatch.
    std::function<void()> whilePoked;

    HeadlessHost host;
    Catalogue catalogue{host};
    ClientEventDispatcher catalogueEvents{[this](std::string_view text) { host.appendLog(text); }};

private:
    std::string m_service;
};

/// A service name of this test process alone, so tests can run side by side on one bus.
inline std::string uniqueService(std::string_view stem) {
    return std::string(stem) + '-' + std::to_string(QCoreApplication::applicationPid());
}

} // namespace packhound::test
