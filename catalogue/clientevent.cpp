#include "catalogue/clientevent.h"

#include <algorithm>
#include <cstring>

namespace packhound {

namespace {

std::string cutName(std::string_view name) {
    return std::string(name.substr(0, kMaxEventName));
}

std::string textOf(const char* data, std::size_t length) {
    if (data == nullptr)
        return {};
    const char* end = std::find(data, data + length, '\0');
    return std::string(data, end);
}

} // namespace

ClientEvent makeClientEvent(std::string_view topic, std::string_view item, const char* data,
                            std::size_t length) {
    return ClientEvent{cutName(topic), cutName(item), textOf(data, length)};
}

bool isClientEventName(std::string_view name) {
    return name == "IRCTEXT" || name == "IRCJOIN" || name == "IRCQUIT" || name == "NAGTTL" || name == "FILEDONE" ||
           name == "FILEFAIL";
}

int dispatchClientEvent(ClientEventHandler& handler, const ClientEvent& event) {
    const std::string_view name = event.name;
    if (name == "IRCTEXT") {
        handler.onChannelText(event.nick, event.text);
    } else if (name == "IRCJOIN") {
        handler.onUserJoined(event.text, event.nick);
    } else if (name == "IRCQUIT") {
        handler.onUserQuit(event.nick);
    } else if (name == "NAGTTL") {
        handler.appendLog("Nags timed out for " + event.nick + "\r\n");
    } else if (name == "FILEDONE") {
        handler.appendLog("Pack get completed from " + event.nick + "\r\n");
        handler.onPackArrived(event.nick);
    } else if (name == "FILEFAIL") {
        handler.appendLog("Pack get from " + event.nick + " failed!\r\n");
    }
    return 1;
}

} // namespace packhound
