#pragma once

#include "botline/botline.h"

#include <string_view>

namespace packhound {

/// One who acts on the client's events: the catalogue, and whatever else the session subscribes
/// to the dispatcher. Each takes the events it cares for; the rest pass by.
class ClientEventHandler {
public:
    virtual ~ClientEventHandler() = default;

    /// A nick said text in a message or notice, read into fields once for every subscriber, before
    /// anyone decides whether the nick or the line counts: replies, announcements and search hits
    /// reach whoever cares for them. By default the text goes on to onChannelText.
    virtual void onBotLine(std::string_view nick, std::string_view text, const BotLine& /*line*/) {
        onChannelText(nick, text);
    }
    /// A nick said text in a message or notice.
    virtual void onChannelText(std::string_view /*nick*/, std::string_view /*text*/) {}
    /// A nick joined a channel.
    virtual void onUserJoined(std::string_view /*channel*/, std::string_view /*nick*/) {}
    /// A nick left IRC.
    virtual void onUserQuit(std::string_view /*nick*/) {}
    /// A get from the nick completed, after its line went to the log.
    virtual void onPackArrived(std::string_view /*nick*/) {}
    /// A get from the nick failed, after its line went to the log.
    virtual void onPackFailed(std::string_view /*nick*/) {}
};

} // namespace packhound
