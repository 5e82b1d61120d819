#pragma once

#include <functional>

namespace packhound {

class Bot;
class CatalogueHost;
class IrcClient;
class Pack;
class Settings;

/// Asking bots for their pack lists and requesting packs, through command lines for the client.
class Asking {
public:
    /// A bot can be asked by hand again once this many seconds have passed since it was last asked.
    static constexpr int kAskAgainSeconds = 120;

    /// asked runs after each ask, by hand or by the asking walk.
    Asking(IrcClient& client, const Settings& settings, CatalogueHost& host, std::function<void()> asked);
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

    /// Sends the "List Command" for the bot and stamps its askedAt.
    void ask(Bot& bot);
    /// Sends the nag template, or the "Get Command" when nagging is off or has no retries.
    void get(const Pack& pack);

private:
    IrcClient& m_client;
    const Settings& m_settings;
    CatalogueHost& m_host;
    std::function<void()> m_asked;
};

} // namespace packhound
