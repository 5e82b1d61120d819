#pragma once

#include <functional>
#include <string_view>

class QWidget;

namespace packhound {

class Catalogue;
class IrcClient;
class Settings;

/// Channels joined by hand, and what the client's join and quit events do to the bot collection.
class Joining {
public:
    /// afterJoin runs once a channel has been joined by hand, so that its bots are swept up.
    Joining(QWidget& window, IrcClient& client, Catalogue& catalogue, const Settings& settings,
            std::function<void()> afterJoin);
    Joining(const Joining&) = delete;
    Joining& operator=(const Joining&) = delete;

    /// The "&Join" button: asks for a channel in the Join dialog and has the client join it.
    void joinByHand();
    /// A nick joined a channel: a bot nick that is not yet known becomes a bot of that channel.
    void onUserJoined(std::string_view channel, std::string_view nick);
    /// A nick left IRC: its bot goes, with everything it offered.
    void onUserQuit(std::string_view nick);

private:
    QWidget& m_window;
    IrcClient& m_client;
    Catalogue& m_catalogue;
    const Settings& m_settings;
    std::function<void()> m_afterJoin;
};

} // namespace packhound
