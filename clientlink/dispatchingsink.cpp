/*
 * Packs each poke into a client event and returns the dispatcher's result as the poke's own.
 */
#include "clientlink/dispatchingsink.h"

#include "catalogue/clientevent.h"

namespace packhound {

int DispatchingSink::onPoke(std::string_view topic, std::string_view item, const char* data,
                            std::size_t length) {
    return m_events.dispatch(makeClientEvent(topic, item, data, length));
}

} // namespace packhound
