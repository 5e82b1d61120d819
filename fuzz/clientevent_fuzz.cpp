// A poke is outside input: any topic, item and data bytes, from any program of the user. Turning
// it into a client event and dispatching it must never fault, whatever the bytes.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Three fields separated by the first two 0xFF bytes: topic, item, data.
    const std::size_t first = input.find('\xff');
    const std::size_t second = first == input.npos ? input.npos : input.find('\xff', first + 1);
    const std::string_view topic = input.substr(0, first);
    const std::string_view item =
        first == input.npos ? std::string_view{} : input.substr(first + 1, second - first - 1);
    const std::string_view payload = second == input.npos ? std::string_view{} : input.substr(second + 1);

    HeadlessHost host;
    Catalogue catalogue(host, [] { return std::int64_t{1}; });
    catalogue.addBot("#chan", item);
    ClientEventDispatcher events([&host](std::string_view text) { host.appendLog(text); });
    events.subscribe(catalogue);
    const ClientEvent event =
        makeClientEvent(topic, item, payload.empty() ? nullptr : payload.data(), payload.size());
    if (event.name.size() > kMaxEventName || event.nick.size() > kMaxEventName)
        std::abort();
    if (events.dispatch(event) != 1)
        std::abort();
    return 0;
}
