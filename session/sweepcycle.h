#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace packhound {

class Asking;
class Catalogue;
class IrcClient;
class Settings;

/// What the cycle shows in the window around it.
struct SweepCycleView {
    /// The busy animation and the window's title.
    std::function<void(bool working)> showBusy;
    /// The link and connection pictures and whether "&Join" can be used.
    std::function<void(bool present, bool connected)> showStatus;
};

/// The clock of the program: every tick ends listening when its time is up, switches the busy
/// indicator, sweeps the client's channels for bots during the first ticks after a reset, polls
/// the client, reacts when it connects or goes, and asks one more bot for its list now and then.
class SweepCycle {
public:
    /// Automatic sweeps after each reset, one per tick.
    static constexpr int kSweepsAfterReset = 8;
    /// One step of the asking walk on every tick whose count is a multiple of this.
    static constexpr int kAskEveryTicks = 5;
    /// The busy indicator runs while offer text changed less than this many seconds ago.
    static constexpr int kActivitySeconds = 5;

    /// Starts the first listening period now.
    SweepCycle(Catalogue& catalogue, IrcClient& client, const Settings& settings, Asking& asking,
               SweepCycleView view);
    ~SweepCycle();
    SweepCycle(const SweepCycle&) = delete;
    SweepCycle& operator=(const SweepCycle&) = delete;

    /// One tick; skipped when it falls due while a tick or a sweep is still running.
    void tick();
    /// The "S&weep" button: sweeps now and starts asking unless a walk is under way.
    void sweepNow();
    /// Lists the users of every channel the client is in and takes each bot nick for a bot, when
    /// the client answers; then runs after that, also when the client did not answer.
    void sweep(std::function<void()> then = {});
    void setBusy(bool on);
    /// Eight more sweeps follow, from the next tick on.
    void restartSweeps() { m_sweepCount = 0; }

    int tickCount() const { return m_tickCount; }
    int sweepCount() const { return m_sweepCount; }
    bool timedOut() const { return m_timedOut; }
    bool busy() const { return m_busy; }
    std::int64_t listenStart() const { return m_listenStart; }
    /// A tick or a sweep is under way: the client has not answered all it was asked, or the
    /// answer waits in a message box.
    bool isRunning() const { return m_running; }

private:
    /// The tick or sweep ends once the client has answered everything handed to it.
    void finishWhenAnswered();
    void endListening();
    void reactToStatus(std::int64_t now);
    void askNext();

    Catalogue& m_catalogue;
    IrcClient& m_client;
    const Settings& m_settings;
    Asking& m_asking;
    SweepCycleView m_view;

    int m_tickCount = 0;
    int m_sweepCount = 0;
    bool m_timedOut = false;
    bool m_busy = false;
    std::int64_t m_listenStart = 0;
    bool m_running = false;
    /// Answers that come after the cycle is gone find this gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace packhound
