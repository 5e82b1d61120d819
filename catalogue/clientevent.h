#pragma once

#include "catalogue/clienteventhandler.h"

#include <cstddef>
#include <string>
#include <string_view>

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

/// Acts on one event by its name, compared byte for byte. Returns 1 for every event, also for
/// names it does not know, so that every poke taken is acknowledged.
int dispatchClientEvent(ClientEventHandler& handler, const ClientEvent& event);

} // namespace packhound
