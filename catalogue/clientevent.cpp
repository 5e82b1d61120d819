/*
 * Turns raw poke data into an event and passes it to the subscribed handlers. The topic becomes
 * the event's name and the item its nick; what the text means depends on the name. Dispatch picks
 * the handler method by name, and an unknown name reaches nobody.
 */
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
    // The search stops at length, so data without a NUL is never read past its end; six bytes
    // "hi", NUL, "abc" give "hi".
    const char* end = std::find(data, data + length, '\0');
    return std::string(data, end);
}

} // namespace

ClientEvent makeClientEvent(std::string_view topic, std::string_view item, const char* data,
                            std::size_t length) {
    return ClientEvent{cutName(topic), cutName(item), textOf(data, length)};
}

// Has to list the same names as the branches in dispatch.
bool isClientEventName(std::string_view name) {
    return name == "IRCTEXT" || name == "IRCJOIN" || name == "IRCQUIT" || name == "NAGTTL" ||
           name == "FILEDONE" || name == "FILEFAIL";
}

void ClientEventDispatcher::subscribe(ClientEventHandler& handler) {
    // A second subscription of the same handler is ignored, so it hears each event once.
    if (std::find(m_handlers.begin(), m_handlers.end(), &handler) == m_handlers.end())
        m_handlers.push_back(&handler);
}

void ClientEventDispatcher::unsubscribe(ClientEventHandler& handler) {
    std::erase(m_handlers, &handler);
}

int ClientEventDispatcher::dispatch(const ClientEvent& event) {
    const std::string_view name = event.name;
    if (name == "IRCTEXT") {
        const BotLine line = parseBotLine(event.text);
        tell([&](ClientEventHandler& h) { h.onBotLine(event.nick, event.text, line); });
    } else if (name == "IRCJOIN") {
        // For a join the event's text is the channel.
        tell([&](ClientEventHandler& h) { h.onUserJoined(event.text, event.nick); });
    } else if (name == "IRCQUIT") {
        tell([&](ClientEventHandler& h) { h.onUserQuit(event.nick); });
    } else if (name == "NAGTTL") {
        // This event is only logged; handlers have no method for it.
        log("Nags timed out for " + event.nick + "\r\n");
    } else if (name == "FILEDONE") {
        log("Pack get completed from " + event.nick + "\r\n");
        tell([&](ClientEventHandler& h) { h.onPackArrived(event.nick); });
    } else if (name == "FILEFAIL") {
        log("Pack get from " + event.nick + " failed!\r\n");
        tell([&](ClientEventHandler& h) { h.onPackFailed(event.nick); });
    }
    return 1;
}

} // namespace packhound
