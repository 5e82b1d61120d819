// The window's event loop while the client floods it with offer lines: 10,000 pokes from a second
// process, 50 lines from each of 200 bots, into a shown main window with "Auto Expand" on, so that
// every bot is open. A timer that should fire every few milliseconds records how late each of its
// turns came; the latest is the longest turn of the loop, the time for which the window did not
// answer the user. Each round first measures bare pokes, as link_bench does, into a sink of this
// process that only counts them: the window's rate is set against that floor of the same run.

#include "bench/benchmain.h"
#include "bench/countingsink.h"
#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "clientlink/eventserver.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/searchpanel.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/support/fakeircclient.h"
#include "tests/support/scriptedprompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <string>

using namespace packhound;

namespace {

constexpr int kBots = 200;
constexpr int kLinesPerBot = 50;
constexpr int kTimerMs = 5;
constexpr int kBarePokes = 10000;

struct Setup {
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> window;
    bench::CountingSink bareSink{"window-bench"};
    std::unique_ptr<EventServer> bareServer;
    test::PeerProcess peer;

    Setup() {
        const QString settings = dir.filePath(QStringLiteral("Packhound.conf"));
        QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("Preferences/Auto Expand"), 1);
        MainWindowOptions options;
        options.prompter = &prompter;
        options.settingsFile = settings;
        options.tickMs = 0;
        options.makeClient = [](const Settings&, IrcClient::Log, ClientTimeouts) {
            return std::make_unique<test::FakeIrcClient>();
        };
        window = std::make_unique<MainWindow>(options);
        window->start();
        window->show();
        bareServer = std::make_unique<EventServer>(&bareSink);
    }
};

// The flood meets a search that shows results as they come: one name in six of the corpus.
void openSearch(Setup& setup) {
    setup.window->search().queryBox().setText(QStringLiteral("show 720p"));
}

// Pokes a second ago, or none when the peer did not answer every one.
std::optional<double> barePokesPerSecond(Setup& s) {
    QElapsedTimer clock;
    clock.start();
    s.peer.send("pokes " + test::toHex(s.bareSink.service) + ' ' + QByteArray::number(kBarePokes));
    const auto answer = s.peer.waitForLine("pokes", 120000);
    if (!answer || answer->value(1).toInt() != kBarePokes)
        return std::nullopt;
    return kBarePokes / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
}

std::unique_ptr<Setup> g_setup;

void floodOfTenThousandPokes(benchmark::State& state) {
    Setup& s = *g_setup;
    const QByteArray service = test::toHex("PakHnd");
    double longestTurnMs = 0;
    double bareRate = 0;
    double windowSeconds = 0;
    for (auto _ : state) {
        const auto bare = barePokesPerSecond(s);
        if (!bare) {
            state.SkipWithError("the bare pokes were not all taken");
            return;
        }
        bareRate += *bare;
        s.window->catalogue().clear();
        for (int bot = 0; bot < kBots; ++bot)
            s.window->catalogue().addBot("#chan", "bot" + std::to_string(bot) + "|dcc");
        openSearch(s);
        QCoreApplication::processEvents();

        QElapsedTimer sinceLastTurn;
        qint64 latestNs = 0;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            latestNs = std::max(latestNs, sinceLastTurn.nsecsElapsed() - qint64{kTimerMs} * 1000000);
            sinceLastTurn.restart();
        });
        QElapsedTimer clock;
        clock.start();
        sinceLastTurn.start();
        turns.start(kTimerMs);
        s.peer.send("offers " + service + ' ' + QByteArray::number(kBots) + ' ' +
                    QByteArray::number(kLinesPerBot));
        const auto answer = s.peer.waitForLine("offers", 120000);
        turns.stop();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        windowSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!answer || answer->value(1).toInt() != kBots * kLinesPerBot) {
            state.SkipWithError("the peer's pokes were not all taken");
            return;
        }
        longestTurnMs = std::max(longestTurnMs, static_cast<double>(latestNs) / 1e6);
    }
    int lines = 0;
    int open = 0;
    for (const Bot* bot : s.window->catalogue().shown()) {
        lines += static_cast<int>(bot->packs().size());
        open += bot->isExpanded() ? 1 : 0;
    }
    if (lines != kBots * kLinesPerBot)
        state.SkipWithError("not every offer line reached the catalogue");
    if (open != kBots)
        state.SkipWithError("not every bot was open");
    const double rounds = static_cast<double>(state.iterations());
    const double windowRate = kBots * kLinesPerBot * rounds / windowSeconds;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["bare_pokes_per_s"] = bareRate / rounds;
    state.counters["window_pokes_per_s"] = windowRate;
    state.counters["window_of_bare_pct"] = 100.0 * windowRate / (bareRate / rounds);
}
BENCHMARK(floodOfTenThousandPokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The window and the peer live from the application's start to its end.
std::string startSetup() {
    g_setup = std::make_unique<Setup>();
    return g_setup->peer.isReady() ? std::string()
                                   : "the peer program did not start; run it under a session bus";
}
const bench::AroundRuns g_aroundRuns{startSetup, [] { g_setup.reset(); }};

} // namespace
