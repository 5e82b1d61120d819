#pragma once

#include <cstdint>
#include <functional>

namespace packhound {

class Bot;
class Catalogue;
class IrcClient;
class Pack;
class Settings;

/// Asking bots for their pack lists and requesting packs, through command lines for the client.
class Asking {
public:
    /// A bot can be asked by hand again once this many seconds have passed since it was last asked.
    static constexpr int kAskAgainSeconds = 120;

    /// asked runs after each ask, by hand or by the asking walk.
    Asking(IrcClient& client, const Settings& settings, Catalogue& catalogue, std::function<void()> asked);
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

    /// Sends the "List Command" for the bot and stamps its askedAt.
    void ask(Bot& bot);
    /// Sends the nag template, or the "Get Command" when nagging is off or has no retries.
    void get(const Pack& pack);
    /// How many seconds remain until the bot can be asked by hand again; 0 or less when it can.
    std::int64_t secondsUntilAskable(const Bot& bot) const;

private:
    IrcClient& m_client;
    const Settings& m_settings;
    Catalogue& m_catalogue;
    std::function<void()> m_asked;
};

} // namespace packhound
