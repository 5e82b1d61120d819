#include "session/session.h"

#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogueevents.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/clientevent.h"
#include "clientlink/eventserver.h"
#include "clientlink/ircclient.h"
#include "session/asking.h"
#include "session/sweepcycle.h"
#include "settings/settings.h"
#include "settings/toansi.h"

#include <QString>

namespace packhound {

Session::Session() : m_eventServer(std::make_unique<EventServer>(this)) {}

Session::~Session() {
    m_started = false;
    m_cycle.reset();
    m_asking.reset();
    m_events.reset();
    m_catalogue.reset();
    // The event server goes before the adapter: no event arrives for a session without one.
    m_eventServer.reset();
    m_client.reset();
}

void Session::start(const Settings& settings, CatalogueHost& host, Prompter& prompter, SessionView view,
                    ClientTimeouts timeouts, const ClientFactory& makeClient) {
    m_settings = &settings;
    m_host = &host;
    m_packArrived = view.packArrived;
    MircClient::Log log = [this](std::string_view text) { appendLog(text); };
    if (makeClient)
        m_client = makeClient(settings, std::move(log), prompter, timeouts);
    else
        m_client = std::make_unique<MircClient>(settings, std::move(log), prompter, timeouts);
    m_catalogue = std::make_unique<Catalogue>(host);
    // The join and quit rules are the catalogue's, as the headless tools use them; the session
    // only brings the Bot List.
    m_events = std::make_unique<CatalogueEvents>(*m_catalogue, host, [this](std::string_view nick) {
        return isBotNick(nick, toAnsi(m_settings->botList));
    });
    m_asking = std::make_unique<Asking>(*m_client, settings, host, view.asked);
    m_cycle = std::make_unique<SweepCycle>(*m_catalogue, *m_client, settings, host, *m_asking,
                                           static_cast<SweepCycleView>(view));
    m_started = true;
}

bool Session::isServiceTaken() const {
    return m_eventServer->isServiceTaken();
}

void Session::tick() {
    if (m_started)
        m_cycle->tick();
}

void Session::joinChannel(std::string_view channel) {
    m_client->join(channel);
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

int Session::onPoke(std::string_view topic, std::string_view item, const char* bytes, std::size_t length) {
    return dispatchClientEvent(*this, makeClientEvent(topic, item, bytes, length));
}

void Session::onChannelText(std::string_view nick, std::string_view text) {
    if (m_events)
        m_events->onChannelText(nick, text);
}

void Session::onUserJoined(std::string_view channel, std::string_view nick) {
    // Not sorted in here: the next sweep puts the new bot in its place.
    if (m_events)
        m_events->onUserJoined(channel, nick);
}

void Session::onUserQuit(std::string_view nick) {
    // The catalogue moves an asking walk that stands on this bot on to the next one.
    if (m_events)
        m_events->onUserQuit(nick);
}

void Session::onPackArrived(std::string_view nick) {
    if (m_packArrived)
        m_packArrived(nick);
}

void Session::appendLog(std::string_view text) {
    if (m_host)
        m_host->appendLog(text);
}

} // namespace packhound
