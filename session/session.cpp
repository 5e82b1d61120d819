/*
 * Wires the client's events, the catalogue, asking, the request engine and the sweep cycle into
 * one running session. Construction only creates the event server; start() builds the rest in
 * dependency order and lets the sink accept events last. From then on tick() drives both the cycle
 * and the request engine, while events reach the subscribed parts through m_events. Request
 * changes come back through a callback that stores them and then tells the view. The settings are
 * read through a pointer at each use, so edits take effect without another start().
 */
#include "session/session.h"

#include "catalogue/bot.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguehost.h"
#include "clientlink/eventserver.h"
#include "clientlink/mircclient.h"
#include "session/asking.h"
#include "session/requeststore.h"
#include "session/sweepcycle.h"
#include "settings/settings.h"
#include "settings/toansi.h"

#include <QString>

#include <algorithm>

namespace packhound {

Session::Session() : m_eventServer(std::make_unique<EventServer>(&m_sink)) {}

// Users go before what they use: the cycle holds references to the catalogue, client and asking.
// Handlers are unsubscribed before they are destroyed, because m_events outlives them.
Session::~Session() {
    m_started = false;
    m_sink.setAccepting(false);
    m_cycle.reset();
    if (m_requests)
        m_events.unsubscribe(*m_requests);
    m_requests.reset();
    m_requestStore.reset();
    m_asking.reset();
    if (m_catalogue)
        m_events.unsubscribe(*m_catalogue);
    m_catalogue.reset();
    // The event server goes before the adapter: no event arrives for a session without one.
    m_eventServer.reset();
    m_client.reset();
}

void Session::start(const Settings& settings, CatalogueHost& host, SessionView view, Clock clock,
                    ClientTimeouts timeouts, const ClientFactory& makeClient) {
    m_settings = &settings;
    m_host = &host;
    IrcClient::Log log = [this](std::string_view text) { appendLog(text); };
    if (makeClient)
        m_client = makeClient(settings, std::move(log), timeouts);
    else
        m_client = std::make_unique<MircClient>(settings, std::move(log), timeouts);
    m_client->setProblemListener(view.clientProblem);

    m_catalogue = std::make_unique<Catalogue>(host, std::move(clock));
    m_catalogue->setBotTest(
        [this](std::string_view nick) { return isBotNick(nick, toAnsi(m_settings->botList)); });
    m_catalogue->setAutoExpand([this] { return m_settings->opensLists(); });
    m_catalogue->setLinesPerBot([this] { return static_cast<std::size_t>(m_settings->linesPerBotInUse()); });
    m_events.subscribe(*m_catalogue);
    m_arrivals.packArrived = view.packArrived;
    m_events.subscribe(m_arrivals);

    m_asking = std::make_unique<Asking>(*m_client, settings, *m_catalogue, view.asked);
    RequestEngineView requestView;
    // The view's callback is copied because `view` ends with start(). Until keepRequests() makes a
    // store, changes reach only the view.
    requestView.changed = [this, changed = view.requestChanged](const Request& request) {
        if (m_requestStore)
            m_requestStore->save(request);
        if (changed)
            changed(request);
    };
    requestView.log = [this](std::string_view text) { appendLog(text); };
    // requestRules() runs here while m_requests is still null, so it starts from default rules.
    m_requests = std::make_unique<RequestEngine>(
        *m_client, [this] { return m_catalogue->now(); }, requestRules(), requestLookup({}),
        std::move(requestView));
    m_events.subscribe(*m_requests);
    m_cycle = std::make_unique<SweepCycle>(*m_catalogue, *m_client, settings, *m_asking,
                                           static_cast<SweepCycleView>(view));
    m_started = true;
    m_sink.setAccepting(true);
}

bool Session::isServiceTaken() const {
    return m_eventServer->isServiceTaken();
}

void Session::tick() {
    if (!m_started)
        return;
    m_cycle->tick();
    // Refreshed before the engine's tick, so that tick already follows the current settings.
    m_requests->setRules(requestRules());
    m_requests->tick();
}

void Session::setCopyFinder(std::function<std::vector<RequestCopy>(const Request&)> copies) {
    m_requests->setLookup(requestLookup(std::move(copies)));
}

// The channel is looked up at each call; an unknown nick gives an empty string.
RequestLookup Session::requestLookup(std::function<std::vector<RequestCopy>(const Request&)> copies) const {
    // A bot that serves only users on a channel it shares with them means the one it was found on.
    return RequestLookup{std::move(copies), [this](std::string_view nick) {
                             const Bot* bot = m_catalogue->find(nick);
                             return bot != nullptr ? bot->channel() : std::string();
                         }};
}

void Session::keepRequests(const QString& path) {
    // The store is in place before restore(), so a change reported during it can be saved.
    m_requestStore = std::make_unique<RequestStore>(path, [this](std::string_view text) { appendLog(text); });
    m_requests->restore(m_requestStore->load());
}

RequestRules Session::requestRules() const {
    RequestRules rules;
    // Starting from the engine's present rules keeps any field not set below.
    if (m_requests)
        rules = m_requests->rules();
    // A bot that has not answered within the time the cycle listens to it will not answer; a
    // time-out of nothing would end every request before any bot could answer.
    rules.replyTimeout = std::max<std::int64_t>(m_settings->timeoutInUse(), 1) * 60;
    // Minutes become seconds: the default 3 gives 180, and the setting's lower bound of 1 keeps
    // this at 60 or more.
    rules.retryDelay = static_cast<std::int64_t>(m_settings->nagDelayInUse()) * 60;
    rules.getCommand = toAnsi(m_settings->getCommand);
    rules.maxTransfers = m_settings->transfersAtOnceInUse();
    rules.failover = m_settings->failsOver();
    return rules;
}

void Session::joinChannel(std::string_view channel) {
    m_client->join(channel);
    // With the count back at 0, the next eight ticks that run sweep again, giving the join time to
    // show its users.
    m_cycle->restartSweeps();
}

void Session::leaveClient() {
    if (!m_started)
        return;
    if (m_settings->partsOnQuit()) {
        for (const QString& channel : m_settings->joinList)
            m_client->part(toAnsi(channel));
    }
    m_client->shutdown(m_settings->unloadsOnQuit());
}

// Before start() there is no host, and the text is dropped.
void Session::appendLog(std::string_view text) const {
    if (m_host)
        m_host->appendLog(text);
}

} // namespace packhound
