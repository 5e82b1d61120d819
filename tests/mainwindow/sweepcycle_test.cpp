// The sweep and listen cycle tick by tick: the test's clock moves two seconds per tick, and the
// client simulator plays the IRC client with a small world of the test's own.

#include "catalogue/catalogue.h"
#include "mainwindow/activitylog.h"
#include "mainwindow/busyindicator.h"
#include "mainwindow/joindialog.h"
#include "mainwindow/windowhost.h"
#include "resources/pictures.h"
#include "session/sweepcycle.h"
#include "settings/settings.h"
#include "tests/clientsim/simharness.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// Drives the window tick by tick against a simulated client process and checks what was swept,
// asked, joined, parted or purged. start writes a JSON world, launches the simulator on it and
// then opens the window, so settings must be stored before it. connect spends one tick on finding
// the connection, and counting begins at 0 there. tick moves the shared clock two seconds, runs
// the window's tick and waits in settle for the client, so that commands, log and catalogue can be
// read straight afterwards.
constexpr const char* JoinId = "join";
constexpr const char* SweepId = "sweep";

// A world where the client is connected and on #bots with three bots that never answer.
const char* const kQuietBots = R"({
  "connected": true, "timeScale": 0.001,
  "channels": { "#bots": { "users": ["@Op", "A|dcc", "B|dcc", "C|dcc", "someone"] },
                "#more": { "users": ["New|dcc"] } },
  "joined": ["#bots"],
  "bots": { "A|dcc": { "list": ["#1 1x [1M] a.zip"], "silent": true },
            "B|dcc": { "list": ["#1 1x [1M] b.zip"], "silent": true },
            "C|dcc": { "list": ["#1 1x [1M] c.zip"], "silent": true } }
})";

// Owns one simulator and one window per test. The helpers read from both ends: the simulator's
// record of commands, and the window's log, catalogue and tree.
class SweepCycleTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The common starting point: asking on, no time-out, nothing to join. A test that needs
        // something else stores the key again before calling start.
        store(QStringLiteral("Auto Ask"), 1);
        store(QStringLiteral("Timeout"), 0);
        store(QStringLiteral("Join List"), QStringLiteral(""));
    }
    void TearDown() override {
        // The window goes first, while its client is still running; the other way round it would
        // be left with a client that has vanished.
        window.reset();
        sim.reset();
    }

    /// Starts the simulator on the world, then the window on the settings stored so far.
    void start(const char* world, int tickMs = 0, bool ownProcessGroup = false) {
        const QString worldFile = dir.filePath(QStringLiteral("world.json"));
        QFile file(worldFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(world);
        // Closing flushes the text to disk, which must happen before the simulator is launched to
        // read it.
        file.close();
        sim = std::make_unique<SimProcess>(
            "mIRC", QStringList{QStringLiteral("--world"), worldFile, QStringLiteral("--log"), simLogFile()},
            ownProcessGroup);
        // A simulator that failed to start explains itself in its error output, which is added to
        // the failure message.
        ASSERT_TRUE(sim->isReady()) << sim->errors().toStdString();
        // Opened once the simulator is ready, so the very first tick can find the client.
        window = startWindow(tickMs);
    }
    QString simLogFile() const { return dir.filePath(QStringLiteral("clientsim.log")); }

    /// Ticks count times, two seconds apart; each tick ends once the client has answered it.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the tick, so the tick already sees the new time: set to 58
            // seconds, it runs at 60.
            clock += 2;
            window->tick();
            settle();
        }
    }
    /// The first tick finds the client connected: the listening period begins there.
    void connect() {
        // This tick is not counted: finding the connection resets the counter, so the next tick is
        // number 1.
        tick();
        ASSERT_TRUE(window->client()->isConnected());
        ASSERT_EQ(cycle().tickCount(), 0);
    }
    /// Ticks until tickCount reaches the number.
    void tickTo(int tickCount) {
        while (cycle().tickCount() < tickCount)
            tick();
    }

    /// Waits until the client has answered everything it was handed.
    void settle() {
        // Both conditions are needed: a tick's work goes on after the call returns, and the client
        // may still have commands waiting when the cycle has finished.
        ASSERT_TRUE(waitUntil([&] { return window->client()->isIdle() && !cycle().isRunning(); }, 15000));
    }

    SweepCycle& cycle() const { return window->cycle(); }
    std::vector<std::string> commands() const {
        // Asks the simulator over D-Bus for the commands it has received, so this is what arrived
        // and not what the window meant to send.
        const QDBusPendingReply<QStringList> reply = await(sim->control->Commands());
        std::vector<std::string> lines;
        for (const QString& line : reply.value())
            lines.push_back(line.toStdString());
        return lines;
    }
    // Counts whole lines that are equal, so "/part #bots" would not match a longer command.
    int count(const std::string& line) const {
        const std::vector<std::string> all = commands();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    std::vector<std::string> botNicks() const {
        // The order is that of the catalogue's map, with capitals before small letters; treeOrder
        // gives the order the user sees.
        std::vector<std::string> nicks;
        for (const auto& [nick, bot] : window->catalogue().bots())
            nicks.push_back(nick);
        return nicks;
    }
    std::vector<std::string> treeOrder() const {
        const QAbstractItemModel& model = *control<QTreeView>(*window, "botTree")->model();
        std::vector<std::string> nicks;
        for (int i = 0; i < model.rowCount(); ++i)
            nicks.push_back(model.index(i, 0).data().toString().toStdString());
        return nicks;
    }
    /// The bots asked for their lists by the ticks from now up to the tick count, as "tick:nick".
    std::string asksUpTo(int tickCount) {
        // Finds the asks in what each tick adds to the log. "Asking A|dcc for a packlist." logged
        // by tick 10 becomes "10:A|dcc ", with a blank after each entry. The result is empty if
        // nothing was asked or if the count had been reached already.
        std::string asks;
        while (cycle().tickCount() < tickCount) {
            const std::size_t before = window->log().text().size();
            tick();
            const std::string logged = window->log().text().substr(before);
            const std::string prefix = "Asking ";
            // Loops because one tick could log several asks; searching on from one character
            // further finds the next one.
            for (std::size_t at = logged.find(prefix); at != std::string::npos;
                 at = logged.find(prefix, at + 1)) {
                const std::size_t end = logged.find(" for a packlist.", at);
                asks += std::to_string(cycle().tickCount()) + ':' +
                        logged.substr(at + prefix.size(), end - at - prefix.size()) + ' ';
            }
        }
        return asks;
    }
    // Hands the line directly to the catalogue, without the simulator, so a bot that is silent
    // there can still be made to answer at a chosen moment.
    void giveOfferLine(const std::string& nick) {
        window->session().catalogue().onChannelText(nick, "#1 1x [1M] file.zip");
    }
    bool shows(const char* name, StatusPicture picture) const {
        // Compared as images, because QPixmap has no comparison by content.
        return control<QLabel>(*window, name)->pixmap().toImage() == statusPicture(picture).toImage();
    }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SweepCycleTest, EightSweepsAfterTheConnectionThenTheWalkAsksEveryFifthTick) {
    struct Case {
        const char* what;
        std::string answered;
        std::string asks;
    } cases[] = {
        {"three quiet bots", "", "10:A|dcc 15:B|dcc 20:C|dcc "},
        {"a bot that answered costs its step", "B|dcc", "10:A|dcc 20:C|dcc "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(kQuietBots);
        connect();
        for (int i = 1; i <= 8; ++i) {
            tick();
            EXPECT_EQ(cycle().sweepCount(), i);
            EXPECT_EQ(window->catalogue().isWalking(), i == 8) << "tick " << i;
        }
        EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "B|dcc", "C|dcc"}));
        // The line has to come after the sweeps, which put B in the catalogue, and before tick 15,
        // when its turn comes.
        if (!c.answered.empty())
            giveOfferLine(c.answered);
        // Goes on long after the last ask at tick 20, so a walk that began again would show up as
        // further entries.
        EXPECT_EQ(asksUpTo(40), c.asks);
        EXPECT_FALSE(window->catalogue().isWalking());
        EXPECT_EQ(cycle().sweepCount(), 8) << "no more sweeps until the next reset";
        // The same result from the client's side: the command arrived exactly once.
        EXPECT_EQ(count("/msg A|dcc xdcc list"), 1);
        EXPECT_EQ(count("/msg B|dcc xdcc list"), c.answered.empty() ? 1 : 0);
        // The next row starts a fresh pair, so the old window and then the old simulator have to
        // go first.
        window.reset();
        sim.reset();
    }
}

TEST_F(SweepCycleTest, SweepingDuringAWalkDoesNotRestartItAndStartsOneOtherwise) {
    start(kQuietBots);
    connect();
    EXPECT_EQ(asksUpTo(10), "10:A|dcc ");
    // The walk stands between A and B here. A restart would ask A again; the asks at 15 and 20
    // show that it went on instead.
    QTest::mouseClick(control<QPushButton>(*window, SweepId), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Packhound")) << "not set busy";
    EXPECT_EQ(asksUpTo(20), "15:B|dcc 20:C|dcc ");
    EXPECT_FALSE(window->catalogue().isWalking());

    // With the walk over, the button starts a new one, which asks every quiet bot again.
    const int sweeps = cycle().sweepCount();
    QTest::mouseClick(control<QPushButton>(*window, SweepId), Qt::LeftButton);
    settle(); // the walk starts once the client has named the bots
    EXPECT_TRUE(window->catalogue().isWalking());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Packhound - Working"));
    // A walk started by the button adds nothing to the sweep count, and so does not bring the
    // eight opening sweeps back.
    EXPECT_EQ(cycle().sweepCount(), sweeps);
    // The walk began at tick 20 and asks every fifth tick from there: 25, 30 and 35.
    EXPECT_EQ(asksUpTo(35), "25:A|dcc 30:B|dcc 35:C|dcc ");
}

TEST_F(SweepCycleTest, AQuitOfTheBotTheWalkStandsOnMovesTheWalkOn) {
    start(kQuietBots);
    connect();
    EXPECT_EQ(asksUpTo(10), "10:A|dcc ");
    await(sim->control->UserQuit(QStringLiteral("B|dcc")));
    // The quit arrives as an event and not through a tick, so it is waited for before the ticks go
    // on.
    ASSERT_TRUE(waitUntil([&] { return window->catalogue().find("B|dcc") == nullptr; }, 15000));
    // A bot that left does not cost a step: C takes tick 15, whereas a bot that answered leaves
    // its tick empty.
    EXPECT_EQ(asksUpTo(25), "15:C|dcc ");
}

TEST_F(SweepCycleTest, ANickInTwoChannelsIsOneBotAndTheTreeIsSortedIgnoringCase) {
    // "@" and "+" are channel ranks and not part of the nick, so both entries for Dup are one bot.
    // "Ev#l|dcc" does not become a bot at all.
    start(R"({
      "connected": true,
      "channels": { "#a": { "users": ["zed|dcc", "@Dup|dcc", "Bee|dcc"] },
                    "#b": { "users": ["+Dup|dcc", "abe|dcc", "Ev#l|dcc"] } },
      "joined": ["#a", "#b"]
    })");
    tick();
    // The catalogue puts "Bee" before "abe" because capitals come first; the tree ignores case and
    // shows "abe" first.
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"Bee|dcc", "Dup|dcc", "abe|dcc", "zed|dcc"}));
    EXPECT_EQ(treeOrder(), (std::vector<std::string>{"abe|dcc", "Bee|dcc", "Dup|dcc", "zed|dcc"}));
    tick(8);
    EXPECT_EQ(botNicks().size(), 4u) << "sweeps add each nick once";
}

TEST_F(SweepCycleTest, TimeoutZeroNeverEndsListening) {
    store(QStringLiteral("Join List"), QStringLiteral("#bots"));
    // Parting and purging are switched on so that a time-out, if one happened, would leave traces
    // to find.
    store(QStringLiteral("Auto Part"), 1);
    store(QStringLiteral("Purge"), 1);
    start(kQuietBots);
    connect();
    tick(9);
    // Ten days on the clock; with Timeout at 0 even this does not end the listening.
    clock += 10 * 24 * 3600;
    tick(3);
    EXPECT_FALSE(cycle().timedOut());
    EXPECT_EQ(count("/part #bots"), 0);
    EXPECT_EQ(botNicks().size(), 3u);
}

TEST_F(SweepCycleTest, TimeoutOneEndsListeningOnceOnTheFirstTickPastAMinute) {
    store(QStringLiteral("Timeout"), 1);
    store(QStringLiteral("Join List"), QStringLiteral("#bots #more"));
    store(QStringLiteral("Auto Join"), 1);
    store(QStringLiteral("Auto Part"), 1);
    store(QStringLiteral("Purge"), 1);
    start(kQuietBots);
    connect();
    const std::int64_t began = window->listenStart();
    // The period begins on the tick that finds the connection, not when the window starts.
    EXPECT_EQ(began, clock);
    tick(9);
    // Gives B an offer line so that one bot has a reason to survive the purge.
    giveOfferLine("B|dcc");
    // The tick adds its two seconds, so it runs at exactly 60. The limit has to be passed, not
    // just reached.
    clock = began + 58;
    tick();
    EXPECT_FALSE(cycle().timedOut()) << "exactly 60 seconds";
    const std::size_t logged = window->log().text().size();
    // 59 + 2 = 61 seconds, the first moment past the minute.
    clock = began + 59;
    tick();
    EXPECT_TRUE(cycle().timedOut()) << "61 seconds";
    EXPECT_EQ(window->log().text().substr(logged),
              "The listening time-out of 1 minute has passed.\r\n"
              "Requesting to part #bots.\r\nRequesting to part #more.\r\n");
    const std::vector<std::string> all = commands();
    // Earlier commands such as the joins are in the record too, so only the last two are compared,
    // in the order of the join list.
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"/part #bots", "/part #more"}));
    EXPECT_EQ(botNicks(), std::vector<std::string>{"B|dcc"}) << "bots without offer lines are purged";
    // The walk had started at the eighth sweep; the time-out ends it before its remaining asks.
    EXPECT_FALSE(window->catalogue().isWalking());

    clock += 600;
    tick(5);
    EXPECT_EQ(count("/part #bots"), 1) << "once per listening period";

    // A new connection begins a new period.
    await(sim->control->SetConnected(false));
    // The window has to see the lost connection in a tick of its own, otherwise the return would
    // not be noticed as a new one.
    tick();
    await(sim->control->SetConnected(true));
    tick();
    EXPECT_FALSE(cycle().timedOut());
    EXPECT_EQ(window->listenStart(), clock);
}

TEST_F(SweepCycleTest, LosingAndRegainingTheConnectionResetsAndJoinsAgain) {
    store(QStringLiteral("Join List"), QStringLiteral("#more #extra"));
    store(QStringLiteral("Auto Join"), 1);
    start(kQuietBots);
    // Before the first tick the window knows nothing of the client, although the simulator is
    // already connected.
    EXPECT_FALSE(control(*window, JoinId)->isEnabled());
    EXPECT_TRUE(shows("linkPicture", StatusPicture::LinkDown));
    EXPECT_TRUE(shows("serverPicture", StatusPicture::ServerDown));
    connect();
    EXPECT_EQ(count("/join #more"), 1);
    EXPECT_TRUE(control(*window, JoinId)->isEnabled());
    EXPECT_TRUE(shows("linkPicture", StatusPicture::LinkUp));
    EXPECT_TRUE(shows("serverPicture", StatusPicture::ServerUp));
    tick(3);

    await(sim->control->SetConnected(false));
    tick();
    EXPECT_FALSE(control(*window, JoinId)->isEnabled());
    EXPECT_TRUE(shows("serverPicture", StatusPicture::ServerDown));
    // The two pictures are independent: the client still answers, and only its connection to the
    // server is gone.
    EXPECT_TRUE(shows("linkPicture", StatusPicture::LinkUp));
    // Ticks and sweeps go on counting while disconnected, 3 + 1 = 4; it is the return of the
    // connection that sets both to 0.
    EXPECT_EQ(cycle().tickCount(), 4) << "a lost connection resets nothing";
    EXPECT_EQ(cycle().sweepCount(), 4);

    await(sim->control->SetConnected(true));
    // Taken before the tick so that the commands of the reconnection can be cut out of the whole
    // record below.
    const std::vector<std::string> before = commands();
    tick();
    EXPECT_EQ(cycle().tickCount(), 0);
    EXPECT_EQ(cycle().sweepCount(), 0);
    EXPECT_EQ(window->listenStart(), clock);
    EXPECT_TRUE(control(*window, JoinId)->isEnabled());
    EXPECT_TRUE(shows("serverPicture", StatusPicture::ServerUp));
    const std::vector<std::string> after = commands();
    EXPECT_EQ(
        std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end()),
        (std::vector<std::string>{"/join #more", "/join #extra"}));
    // The full eight sweeps are run again after the reset, and then a walk starts as it did the
    // first time.
    tick(8);
    EXPECT_EQ(cycle().sweepCount(), 8);
    EXPECT_TRUE(window->catalogue().isWalking());
}

TEST_F(SweepCycleTest, BusyWhileOfferTextChangedWithinFiveSecondsAndConnected) {
    start(kQuietBots);
    connect();
    struct Case {
        int secondsAgo;
        bool connected;
        bool busy;
    } cases[] = {{0, true, true},   {4, true, true},   {5, true, false},
                 {60, true, false}, {4, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondsAgo << " seconds ago, connected " << c.connected);
        await(sim->control->SetConnected(c.connected));
        // Lets the window learn the connection state first, so the tick that is checked differs
        // only in the age of the text.
        tick();
        // Offer text changed that many seconds before the next tick.
        const std::int64_t now = clock;
        // The checked tick will run at now + 2. For 4 seconds ago the text is therefore stamped
        // now - 2, and for 0 it is stamped now + 2.
        clock = now + 2 - c.secondsAgo;
        giveOfferLine("A|dcc");
        // Put back so that the tick lands on now + 2, as the stamp above assumed.
        clock = now;
        tick();
        EXPECT_EQ(cycle().busy(), c.busy);
        EXPECT_EQ(window->windowTitle(),
                  c.busy ? QStringLiteral("Packhound - Working") : QStringLiteral("Packhound"));
        const auto* animation = control<BusyIndicator>(*window, "busyAnimation");
        EXPECT_EQ(animation->isPlaying(), c.busy);
        if (!c.busy) {
            EXPECT_EQ(animation->frame(), 0) << "stopped on its first frame";
        }
    }
}

TEST_F(SweepCycleTest, JoiningByHandSweepsAgainWithoutEndingTheWalk) {
    start(kQuietBots);
    connect();
    EXPECT_EQ(asksUpTo(10), "10:A|dcc ");
    // Queued before the click, because the dialog is modal and the click does not return until it
    // is closed. The lambda runs from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<JoinDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(findControl<QLineEdit>(dialog, JoinDialog::ChannelId), QStringLiteral("#more"));
        findControl<QPushButton>(dialog, JoinDialog::JoinId)->click();
    });
    QTest::mouseClick(control<QPushButton>(*window, JoinId), Qt::LeftButton);
    settle();
    EXPECT_EQ(commands().back(), "/join #more");
    EXPECT_TRUE(window->log().text().ends_with("Requesting to join #more.\r\n"));
    // Joining sets the sweep count back, so the new channel is swept; the tick count stays, which
    // is why the walk still asks at 15.
    EXPECT_EQ(cycle().sweepCount(), 0);
    EXPECT_TRUE(window->catalogue().isWalking());
    tick();
    EXPECT_NE(window->catalogue().find("New|dcc"), nullptr) << "the next tick sweeps the new channel";
    // B is still next, although the new bot has joined the catalogue in the meantime.
    EXPECT_EQ(asksUpTo(15), "15:B|dcc ");
}

// A stopped client (as SIGSTOP or a debugger stops it) costs the window no waiting: ticks, commands
// and the "S&weep" button return at once while the link's time-outs run out elsewhere, the log says
// that the client does not answer, and the commands given meanwhile reach it in order once it runs.
TEST_F(SweepCycleTest, AStoppedClientNeverHoldsTheWindowAndGetsItsCommandsWhenItWakes) {
    // Short time-outs, set before the window is made, so that several of them can run out during
    // the four seconds below.
    timeouts = {1000, 1000};
    start(kQuietBots, 0, true);
    connect();
    tick(2);
    const auto pid = static_cast<pid_t>(sim->pid());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    const std::vector<std::string> given = {"/msg A|dcc xdcc send #1", "/msg B|dcc xdcc send #2",
                                            "/msg C|dcc xdcc send #3"};
    qint64 longestUs = 0;
    // Runs one step and keeps the longest duration seen, in microseconds, so a single slow step
    // cannot hide among fast ones.
    const auto timed = [&](const std::function<void()>& step) {
        QElapsedTimer timer;
        timer.start();
        step();
        longestUs = std::max(longestUs, timer.nsecsElapsed() / 1000);
    };
    // Long enough for several of the link's time-outs, with a command given now and then.
    QElapsedTimer stalled;
    stalled.start();
    for (std::size_t next = 0; stalled.elapsed() < 4000;) {
        // Calls the window's tick directly: the helper of the same name waits for the client to
        // answer, which a stopped client does not.
        timed([&] {
            clock += 2;
            window->tick();
        });
        // One command per round until the three are used up; next is advanced here and not in the
        // loop's head.
        if (next < given.size())
            timed([&] { window->client()->command(given[next++]); });
        timed([&] { QTest::mouseClick(control<QPushButton>(*window, SweepId), Qt::LeftButton); });
        timed([] { QCoreApplication::processEvents(); });
        // This pause is deliberate and stays outside the timing.
        QTest::qWait(100);
    }
    RecordProperty("longest_window_wait_us", static_cast<int>(longestUs));
    std::cout << "longest wait of the window's thread while the client was stopped: " << longestUs << " us\n";
    // Waiting on the client at all would take a whole time-out.
    EXPECT_LT(longestUs, timeouts.requestMs * 1000);
    EXPECT_NE(
        window->log().text().find("The IRC client does not answer. Its commands wait until it does.\r\n"),
        std::string::npos);

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Ticks while it waits, so that the window goes on polling and can notice that the
            // client is back.
            tick();
            return window->log().text().ends_with("The IRC client answers again.\r\n");
        },
        15000));
    settle();
    std::vector<std::string> sends;
    // The record also holds what sweeps and walks sent, so only the three sends are picked out.
    // Comparing whole lists covers order, losses and repeats together.
    for (const std::string& line : commands()) {
        if (line.find(" xdcc send ") != std::string::npos)
            sends.push_back(line);
    }
    EXPECT_EQ(sends, given);
}

// The script writer's message boxes run an event loop of their own, inside the tick that polls
// the client. Whatever comes due in there (a tick, the "S&weep" button) must not run inside it.
class NestedLoopPrompter final : public Prompter {
public:
    Answer messageBox(std::string_view text, std::string_view, Icon, Buttons) override {
        shown.emplace_back(text);
        // Taken before the two ticks below, so the difference tells whether either of them was
        // counted.
        const int before = window->cycle().tickCount();
        runningInside = window->cycle().isRunning();
        // Stands for a timer that fires while the box is open; the button click between the two
        // ticks stands for an impatient user.
        window->tick();
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(SweepId)), Qt::LeftButton);
        window->tick();
        ticksInside = window->cycle().tickCount() - before;
        walkingInside = window->catalogue().isWalking();
        return Answer::Ok;
    }
    std::optional<std::string> chooseFile(FileMode, std::string_view, std::string_view) override {
        // No file is chosen, as if the user had cancelled.
        return std::nullopt;
    }

    // Filled in by the test after the window exists, and needed before the first message box,
    // since messageBox uses it unchecked.
    MainWindow* window = nullptr;
    std::vector<std::string> shown;
    bool runningInside = false;
    // The starting values here and around it are the opposite of what the test expects, so a box
    // that never opened cannot pass for a good result.
    int ticksInside = -1;
    bool walkingInside = true;
};

TEST_F(SweepCycleTest, NoTickAndNoSweepRunInsideTheScriptWritersMessageBox) {
    NestedLoopPrompter nested;
    // Set before start, because the window receives its prompter when it is made.
    prompter = &nested;
    // A client this old gets the script of event handlers, and a warning about nagging.
    start(R"({
      "connected": true, "version": "mIRC32 v4.72",
      "channels": { "#bots": { "users": ["A|dcc", "B|dcc"] } },
      "joined": ["#bots"]
    })");
    // The box opens during the first tick, so the pointer has to be set between start and that
    // tick.
    nested.window = window.get();
    tick();
    ASSERT_EQ(nested.shown.size(), 1u);
    EXPECT_TRUE(nested.shown[0].starts_with("Nagging does not work"));
    EXPECT_TRUE(nested.runningInside);
    EXPECT_EQ(nested.ticksInside, 0) << "ticks that fell due in the box were skipped";
    EXPECT_FALSE(nested.walkingInside) << "\"S&weep\" did nothing inside the tick";
    EXPECT_FALSE(cycle().isRunning());
    // The count is 0 because this tick found the connection and reset it, as in connect.
    EXPECT_EQ(cycle().tickCount(), 0) << "the tick itself went on and saw the connection";

    // Outside a tick both work again.
    tick();
    // The guard ends with the tick, so the next one counts normally.
    EXPECT_EQ(cycle().tickCount(), 1);
    QTest::mouseClick(control<QPushButton>(*window, SweepId), Qt::LeftButton);
    settle();
    EXPECT_TRUE(window->catalogue().isWalking());
}

// What a person sees in the simulator's log with the demo settings: the join list joined on
// connection, each quiet bot asked every ten seconds, the channels parted after the time-out, and
// the tree filled with the answers as they came.
TEST_F(SweepCycleTest, AListeningPeriodAsTheClientSeesIt) {
    store(QStringLiteral("Timeout"), 1);
    store(QStringLiteral("Join List"), QStringLiteral("#lobby"));
    store(QStringLiteral("Auto Join"), 1);
    store(QStringLiteral("Auto Part"), 1);
    // Greeter-dcc is only in #lobby, where the client is not yet, so it can be found only if the
    // automatic join works.
    start(R"({
      "connected": true, "timeScale": 0.001,
      "channels": { "#bots": { "users": ["Zed|dcc", "Far|dcc"] }, "#lobby": { "users": ["Greeter-dcc"] } },
      "joined": ["#bots"],
      "bots": { "Zed|dcc": { "list": ["** 2 packs **", "#1 5x [1.1M] a.zip", "#2 0x [12K] b.txt"] },
                "Far|dcc": { "list": ["#1 1x [1M] far.zip"] },
                "Greeter-dcc": { "list": ["#1 3x [2M] welcome.zip"] } }
    })");
    connect();
    // How many lines each bot sends in answer; Zed's header line counts as one beside its two
    // packs.
    const std::map<std::string, std::size_t> lines = {{"Zed|dcc", 3}, {"Far|dcc", 1}, {"Greeter-dcc", 1}};
    // Thirty-five ticks are 70 seconds: enough for the three asks at ticks 10, 15 and 20, and for
    // the one-minute time-out to pass at tick 31, 62 seconds in.
    while (cycle().tickCount() < 35) {
        tick();
        // The answers come as events; the next tick waits for all of them, as two seconds would.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& [nick, bot] : window->catalogue().bots()) {
                    // A stamp of 0 means not asked yet, so that bot is not waited for. A nick
                    // outside the table would make at() throw.
                    if (bot->askedAt() != 0 && bot->packs().size() < lines.at(nick))
                        return false;
                }
                return true;
            },
            15000));
    }
    clock = window->listenStart() + 61;
    tick();

    EXPECT_EQ(treeOrder(), (std::vector<std::string>{"Far|dcc", "Greeter-dcc", "Zed|dcc"}));
    EXPECT_EQ(window->catalogue().find("Zed|dcc")->packs().size(), 3u);
    EXPECT_EQ(window->catalogue().find("Far|dcc")->packs().size(), 1u);
    EXPECT_EQ(window->catalogue().find("Greeter-dcc")->packs().size(), 1u);

    QFile log(simLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    std::vector<std::string> commandLines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // The log holds other traffic as well; these three beginnings pick out the joins, the asks
        // and the parting.
        if (line.startsWith("< /join") || line.startsWith("< /msg") || line.startsWith("< /part"))
            commandLines.push_back(line.toStdString());
    }
    // The whole list has to match, so it also shows that no bot was asked twice and that #bots,
    // which is not on the join list, was not parted.
    EXPECT_EQ(commandLines, (std::vector<std::string>{"< /join #lobby", "< /msg Far|dcc xdcc list",
                                                      "< /msg Greeter-dcc xdcc list",
                                                      "< /msg Zed|dcc xdcc list", "< /part #lobby"}));
}

} // namespace
