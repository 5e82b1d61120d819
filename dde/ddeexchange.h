#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace packhound {

class DdeInstance;

/// How one exchange with a peer went: a conversation opened, one transaction made in it.
struct DdeExchange {
    /// A request's answer; none after a poke or a failure.
    std::optional<QByteArray> answer;
    /// The error code (ddeconstants.h), 0 after success.
    std::uint32_t error = 0;
    /// The peer exists but did not answer in time.
    bool timedOut = false;
    /// The conversation was opened, so the transaction itself reached the peer: a poke that timed
    /// out may still be read once the peer wakes.
    bool reached = false;

    bool ok() const { return error == 0; }
};

/// Pokes data in the text format to the item of (service, topic).
DdeExchange pokeOnce(DdeInstance& instance, std::string_view service, std::string_view topic, std::string_view item,
                     QByteArrayView data, int timeoutMs);
/// Requests the item of (service, topic) in the text format.
DdeExchange requestOnce(DdeInstance& instance, std::string_view service, std::string_view topic,
                        std::string_view item, int timeoutMs);

} // namespace packhound
