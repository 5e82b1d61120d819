#pragma once

#include "catalogue/clienteventhandler.h"
#include "clientlink/clienteventsink.h"
#include "clientlink/mircclient.h"
#include "session/sweepcycle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace packhound {

class Asking;
class Catalogue;
class CatalogueEvents;
class CatalogueHost;
class EventServer;
class IrcClient;
class Prompter;
class Settings;

/// What the session shows in the window around it: what the cycle shows, and asking.
struct SessionView : SweepCycleView {
    /// A bot was asked for its list, by hand or by the asking walk.
    std::function<void()> asked;
    /// A pack from the nick arrived.
    std::function<void(std::string_view nick)> packArrived;
};

/// Packhound without its window: the service the client's events come to, the adapter to the
/// IRC client, the catalogue, the sweep and listen cycle, asking and getting, and joining. A poke
/// goes from the event server to the session and on to the catalogue; nothing goes back up but
/// what the view, the catalogue's host and its observer show.
class Session final : public ClientEventSink, public ClientEventHandler {
public:
    /// Makes the adapter to the IRC client; the program's is the one over DDE.
    using ClientFactory = std::function<std::unique_ptr<IrcClient>(const Settings&, MircClient::Log,
                                                                   Prompter&, ClientTimeouts)>;

    /// Publishes the service; pokes are answered "busy" until start().
    Session();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Builds the client adapter, the catalogue over the host, and the cycle, and takes the
    /// client's events from then on. The settings, host and prompter outlive the session.
    void start(const Settings& settings, CatalogueHost& host, Prompter& prompter, SessionView view,
               ClientTimeouts timeouts = ClientTimeouts(), const ClientFactory& makeClient = ClientFactory());
    bool isStarted() const { return m_started; }
    /// Whether another program owns the service the client's events come to, most likely another
    /// Packhound in this session: no event would come here.
    bool isServiceTaken() const;

    /// One tick of the sweep and listen cycle.
    void tick();
    /// Has the client join a channel given by hand; its bots are swept up on the next ticks.
    void joinChannel(std::string_view channel);
    /// Leaves the client as the settings ask at exit: parts the channels, then tidies the client.
    void leaveClient();

    // ClientEventSink
    bool isAccepting() override { return m_started; }
    void onConnect() override {}
    int onPoke(std::string_view topic, std::string_view item, const char* bytes, std::size_t length) override;
    std::optional<std::string> onRequest(std::string_view, std::string_view) override { return std::nullopt; }
    std::string serviceName() override { return "PakHnd"; }

    // ClientEventHandler
    void onChannelText(std::string_view nick, std::string_view text) override;
    void onUserJoined(std::string_view channel, std::string_view nick) override;
    void onUserQuit(std::string_view nick) override;
    void appendLog(std::string_view text) override;
    void onPackArrived(std::string_view nick) override;

    Catalogue& catalogue() const { return *m_catalogue; }
    IrcClient& client() const { return *m_client; }
    SweepCycle& cycle() const { return *m_cycle; }
    Asking& asking() const { return *m_asking; }

private:
    const Settings* m_settings = nullptr;
    CatalogueHost* m_host = nullptr;
    // Destroyed in reverse order: the cycle and the catalogue before the adapter they use, and
    // the event server last, so no poke arrives into a half-gone session.
    std::unique_ptr<EventServer> m_eventServer;
    std::unique_ptr<IrcClient> m_client;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<CatalogueEvents> m_events;
    std::unique_ptr<Asking> m_asking;
    std::unique_ptr<SweepCycle> m_cycle;
    std::function<void(std::string_view)> m_packArrived;
    bool m_started = false;
};

} // namespace packhound
