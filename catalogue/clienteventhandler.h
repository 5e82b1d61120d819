#pragma once

#include <string_view>

namespace packhound {

/// What the dispatch of client events acts on: the session, or `CatalogueEvents` where the
/// catalogue runs without one (the command-line companion, the fuzz targets).
class ClientEventHandler {
public:
    virtual ~ClientEventHandler() = default;

    /// A nick said text in a message or notice.
    virtual void onChannelText(std::string_view nick, std::string_view text) = 0;
    /// A nick joined a channel.
    virtual void onUserJoined(std::string_view channel, std::string_view nick) = 0;
    /// A nick left IRC.
    virtual void onUserQuit(std::string_view nick) = 0;
    /// Appends text to the activity log; callers end it with CR LF.
    virtual void appendLog(std::string_view text) = 0;
    /// A get from the nick completed, after its line went to the log.
    virtual void onPackArrived(std::string_view /*nick*/) {}
};

} // namespace packhound
