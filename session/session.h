#pragma once

#include "catalogue/clientevent.h"
#include "catalogue/clock.h"
#include "clientlink/dispatchingsink.h"
#include "clientlink/ircclient.h"
#include "session/requestengine.h"
#include "session/sweepcycle.h"

#include <QString>

#include <functional>
#include <memory>
#include <string_view>

namespace packhound {

class Asking;
class Catalogue;
class CatalogueHost;
class EventServer;
class RequestStore;
class Settings;

/// What the session shows in the window around it: what the cycle shows, asking, and what the
/// client reports.
struct SessionView : SweepCycleView {
    /// A bot was asked for its list, by hand or by the asking walk.
    std::function<void()> asked;
    /// A pack from the nick arrived.
    std::function<void(std::string_view nick)> packArrived;
    /// The client has something to say that the log alone would not bring home.
    std::function<void(const ClientProblem&)> clientProblem;
    /// A request was made or moved on.
    std::function<void(const Request&)> requestChanged;
};

/// Packhound without its window: it wires the service the client's events come to, the adapter to
/// the IRC client, the catalogue, the sweep and listen cycle, asking and getting, and joining.
/// A poke goes from the event server through the dispatcher straight to those who subscribed (the
/// catalogue first); nothing goes back up but what the view, the catalogue's host and its
/// observer show. The session itself decides only the client's status, the cycle and asking.
class Session final {
public:
    /// Makes the adapter to the IRC client; the program's is the one over DDE.
    using ClientFactory =
        std::function<std::unique_ptr<IrcClient>(const Settings&, IrcClient::Log, ClientTimeouts)>;

    /// Publishes the service; pokes are answered "busy" until start().
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Builds the client adapter, the catalogue over the host, and the cycle, and takes the
    /// client's events from then on. The settings and host outlive the session. Without a clock
    /// the system's calendar time is used.
    void start(const Settings& settings, CatalogueHost& host, SessionView view, Clock clock = {},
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

    /// Where the client's events go, also those played back from an offer list file.
    ClientEventDispatcher& events() { return m_events; }
    Catalogue& catalogue() const { return *m_catalogue; }
    IrcClient& client() const { return *m_client; }
    SweepCycle& cycle() const { return *m_cycle; }
    Asking& asking() const { return *m_asking; }
    RequestEngine& requests() const { return *m_requests; }
    /// Keeps the requests in the database at `path` from now on, taking back those it holds
    /// (unfinished ones wait to be sent again); in memory only when the path is empty. Call it once,
    /// after start().
    void keepRequests(const QString& path);
    /// Where the request engine finds the other copies of a request's file from now on.
    void setCopyFinder(std::function<std::vector<RequestCopy>(const Request&)> copies);
    /// The rules the request engine keeps to, from the settings as they are now.
    RequestRules requestRules() const;

private:
    /// Tells the view of each pack that arrives.
    class Arrivals final : public ClientEventHandler {
    public:
        void onPackArrived(std::string_view nick) override {
            if (packArrived)
                packArrived(nick);
        }
        std::function<void(std::string_view nick)> packArrived;
    };

    const Settings* m_settings = nullptr;
    CatalogueHost* m_host = nullptr;
    ClientEventDispatcher m_events{[this](std::string_view text) { appendLog(text); }};
    DispatchingSink m_sink{m_events, "PakHnd"};
    Arrivals m_arrivals;
    // Destroyed in reverse order: the cycle and the catalogue before the adapter they use, and
    // the event server last, so no poke arrives into a half-gone session.
    std::unique_ptr<EventServer> m_eventServer;
    std::unique_ptr<IrcClient> m_client;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<Asking> m_asking;
    std::unique_ptr<RequestStore> m_requestStore;
    std::unique_ptr<RequestEngine> m_requests;
    std::unique_ptr<SweepCycle> m_cycle;
    bool m_started = false;

    void appendLog(std::string_view text) const;
    RequestLookup requestLookup(std::function<std::vector<RequestCopy>(const Request&)> copies) const;
};

} // namespace packhound
