#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace packhound {

/// How the event server hands the traffic of its service to its owner.
class ClientEventSink {
public:
    virtual ~ClientEventSink() = default;

    /// Whether pokes are taken now; before that they are answered "busy".
    virtual bool isAccepting() = 0;
    /// A client opened a conversation.
    virtual void onConnect() = 0;
    /// One poke; names are cut to 255 bytes, data may be null. 1 means handled.
    virtual int onPoke(std::string_view topic, std::string_view item, const char* data,
                       std::size_t length) = 0;
    /// One request: the data to answer, or none.
    virtual std::optional<std::string> onRequest(std::string_view topic, std::string_view item) = 0;
    /// The service name to publish.
    virtual std::string serviceName() = 0;
};

} // namespace packhound
