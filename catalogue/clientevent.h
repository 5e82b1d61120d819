#pragma once

#include "catalogue/clienteventhandler.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// One forward from the client-side script: the poke's topic, item and data read as text.
struct ClientEvent {
    std::string name;
    std::string nick;
    std::string text;
};

/// Names longer than this are cut, as the DDE library reads them into buffers of 256 bytes.
inline constexpr std::size_t kMaxEventName = 255;

/// The event of one poke: topic and item cut to 255 bytes, the text being the data up to its first
/// NUL, or all of it. Data may be null when the poke has none.
ClientEvent makeClientEvent(std::string_view topic, std::string_view item, const char* data,
                            std::size_t length);

/// Whether the name is one of the events that the dispatch acts on.
bool isClientEventName(std::string_view name);

/// Hands each client event straight to everyone subscribed, in the order they subscribed. The
/// events that only report (nags timed out, a get completed or failed) are written to the log
/// first, so a subscriber's own lines follow them.
class ClientEventDispatcher {
public:
    /// Appends text to the activity log; lines end with CR LF.
    using Log = std::function<void(std::string_view)>;

    explicit ClientEventDispatcher(Log log = {}) : m_log(std::move(log)) {}
    ClientEventDispatcher(const ClientEventDispatcher&) = delete;
    ClientEventDispatcher& operator=(const ClientEventDispatcher&) = delete;

    /// The handler must outlive the dispatcher or unsubscribe first.
    void subscribe(ClientEventHandler& handler);
    void unsubscribe(ClientEventHandler& handler);

    /// Acts on one event by its name, compared byte for byte. Returns 1 for every event, also for
    /// names it does not know, so that every poke taken is acknowledged.
    int dispatch(const ClientEvent& event);

private:
    template <class Call> void tell(Call&& call) {
        // A handler may unsubscribe while it is told; the copy keeps the walk sound.
        const std::vector<ClientEventHandler*> handlers = m_handlers;
        for (ClientEventHandler* handler : handlers)
            call(*handler);
    }
    void log(const std::string& text) const {
        if (m_log)
            m_log(text);
    }

    Log m_log;
    std::vector<ClientEventHandler*> m_handlers;
};

} // namespace packhound
