#include "session/sweepcycle.h"

#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguehost.h"
#include "clientlink/ircclient.h"
#include "session/asking.h"
#include "settings/settings.h"
#include "settings/toansi.h"

#include <memory>
#include <string>
#include <vector>

namespace packhound {

SweepCycle::SweepCycle(Catalogue& catalogue, IrcClient& client, const Settings& settings, Asking& asking,
                       SweepCycleView view)
    : m_catalogue(catalogue), m_client(client), m_settings(settings), m_asking(asking), m_view(std::move(view)),
      m_listenStart(catalogue.now()) {
    m_client.setStatusListener([this] { reactToStatus(m_catalogue.now()); });
}

SweepCycle::~SweepCycle() {
    m_client.setStatusListener({});
}

void SweepCycle::finishWhenAnswered() {
    m_client.whenIdle([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock())
            m_running = false;
    });
}

void SweepCycle::tick() {
    // A tick lasts until the client has answered what it asked, so one that falls due inside
    // another is dropped rather than queued: the next one comes soon, and its steps look at the
    // state as it is then. That also spares a stalled client a pile of questions, and keeps ticks
    // out of the script writer's message boxes, which run an event loop of their own.
    if (m_running)
        return;
    m_running = true;

    ++m_tickCount;
    const std::int64_t now = m_catalogue.now();

    if (!m_timedOut && m_settings.timeoutInUse() != 0 &&
        now - m_listenStart > static_cast<std::int64_t>(m_settings.timeoutInUse()) * 60)
        endListening();

    setBusy(now - m_catalogue.lastActivity() < kActivitySeconds && m_client.isConnected());

    if (m_sweepCount < kSweepsAfterReset) {
        ++m_sweepCount;
        if (m_sweepCount == kSweepsAfterReset && m_settings.asksByItself()) {
            sweep([this] {
                // A connection that came while the client was answering began a new period,
                // whose own last sweep starts its walk.
                if (m_sweepCount == kSweepsAfterReset && !m_catalogue.isWalking())
                    m_catalogue.startWalk();
            });
        } else {
            sweep();
        }
    }

    // A change of status reaches reactToStatus() when the answer comes.
    m_client.poll();

    if (m_settings.asksByItself() && m_client.isConnected() && m_tickCount % kAskEveryTicks == 0)
        askNext();
    finishWhenAnswered();
}

void SweepCycle::endListening() {
    setBusy(false);
    m_timedOut = true;
    const int minutes = m_settings.timeoutInUse();
    m_catalogue.host().appendLog("The listening time-out of " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
                     " has passed.\r\n");
    if (m_settings.partsAtTimeout()) {
        for (const std::string& channel : toAnsi(m_settings.joinList))
            m_client.part(channel);
    }
    if (m_settings.purgesAtTimeout()) {
        m_catalogue.endWalk();
        std::vector<std::string> silent;
        for (const auto& [nick, bot] : m_catalogue.bots()) {
            if (bot->packs().empty())
                silent.push_back(nick);
        }
        for (const std::string& nick : silent)
            m_catalogue.removeBot(nick);
    }
}

void SweepCycle::reactToStatus(std::int64_t now) {
    const bool connected = m_client.isConnected();
    if (connected) {
        m_tickCount = 0;
        m_sweepCount = 0;
        m_catalogue.endWalk();
        m_listenStart = now;
        m_timedOut = false;
        if (m_settings.joinsByItself()) {
            for (const std::string& channel : toAnsi(m_settings.joinList))
                m_client.join(channel);
        }
    }
    m_view.showStatus(m_client.isClientPresent(), connected);
}

void SweepCycle::askNext() {
    // A bot that has answered is passed over, and the step is spent on it.
    Bot* bot = m_catalogue.walkStep();
    if (bot != nullptr && bot->packs().empty())
        m_asking.ask(*bot);
}

void SweepCycle::sweepNow() {
    if (m_running)
        return;
    m_running = true;
    if (!m_catalogue.isWalking() && m_settings.asksByItself()) {
        sweep([this] {
            if (m_catalogue.isWalking())
                return;
            setBusy(true);
            m_catalogue.startWalk();
        });
    } else {
        sweep();
    }
    finishWhenAnswered();
}

void SweepCycle::sweep(std::function<void()> then) {
    // The bots come with the client's answer, so whatever walks them waits for it too.
    m_client.listChannelUsers([this, alive = std::weak_ptr<bool>(m_alive),
                               then = std::move(then)](IrcClient::ChannelUsers channels) {
        if (!alive.lock())
            return;
        const std::vector<std::string> botList = toAnsi(m_settings.botList);
        for (const auto& [channel, nicks] : channels) {
            for (const std::string& nick : nicks) {
                if (m_catalogue.find(nick) == nullptr && isBotNick(nick, botList))
                    m_catalogue.addBot(channel, nick);
            }
        }
        m_catalogue.sortBotsByNick();
        if (then)
            then();
    });
}

void SweepCycle::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    m_view.showBusy(on);
}

} // namespace packhound
