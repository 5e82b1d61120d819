// The simulator's world file is what people write by hand to try the demo or a test: any JSON, or
// none. Reading it gives a world or a reason, never a fault.

#include "clientsim/world.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound::sim;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<World> world = parseWorld(json, QStringLiteral("/nonexistent"), &error);
    if (!world && error.isEmpty())
        std::abort();
    return 0;
}
