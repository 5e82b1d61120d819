// Round trips of pokes from a second process (the peer program) into the event server, against
// plain QtDBus method calls between the same two processes, which are the floor. Each batch runs
// in the peer; the time is the wall time of the batch as this process sees it.

#include "bench/benchmain.h"
#include "bench/countingsink.h"
#include "bench/pingobject.h"
#include "clientlink/eventserver.h"
#include "tests/clientlink/peerprocess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace packhound;

namespace {

struct Setup {
    bench::CountingSink sink{"link-bench"};
    EventServer server{&sink};
    bench::PingObject ping;
    test::PeerProcess peer;

    Setup() {
        QDBusConnection::sessionBus().registerObject(QStringLiteral("/ping"), &ping,
                                                     QDBusConnection::ExportAllSlots);
    }
};

// Made after the application and gone before it, so that the event server stops while it exists.
std::unique_ptr<Setup> g_setup;

Setup& setup() {
    return *g_setup;
}

// Runs one batch in the peer and reports its wall time; false when the peer did not finish it.
bool runBatch(benchmark::State& state, const QByteArray& order, const QByteArray& word, int expected) {
    Setup& s = setup();
    QElapsedTimer clock;
    clock.start();
    s.peer.send(order);
    const auto answer = s.peer.waitForLine(word, 120000);
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    if (!answer || answer->value(1).toInt() != expected) {
        state.SkipWithError("the peer did not complete the batch");
        return false;
    }
    return true;
}

constexpr int kBatch = 2000;

void plainCallRoundTrip(benchmark::State& state) {
    const QByteArray bus = test::toHex(QDBusConnection::sessionBus().baseService().toStdString());
    for (auto _ : state) {
        if (!runBatch(state, "plain " + bus + ' ' + QByteArray::number(kBatch), "plain", kBatch))
            return;
    }
    state.counters["round_trips"] = benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(plainCallRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Pokes in one conversation: one bus round trip each.
void pokeRoundTrip(benchmark::State& state) {
    const QByteArray service = test::toHex(setup().sink.service);
    for (auto _ : state) {
        if (!runBatch(state, "pokes " + service + ' ' + QByteArray::number(kBatch), "pokes", kBatch))
            return;
    }
    state.counters["round_trips"] = benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(pokeRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The link's own poke opens a conversation for every poke, as the IRC client adapter uses it.
void linkPokeWithConnect(benchmark::State& state) {
    const QByteArray service = test::toHex(setup().sink.service);
    for (auto _ : state) {
        if (!runBatch(state, "burst " + service + ' ' + QByteArray::number(kBatch) + " 5000", "burst",
                      kBatch))
            return;
    }
    state.counters["pokes"] = benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(linkPokeWithConnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A burst of 10,000 pokes: every one acknowledged and every one handed to the sink.
void burstOfTenThousand(benchmark::State& state) {
    constexpr int kBurst = 10000;
    Setup& s = setup();
    const QByteArray service = test::toHex(s.sink.service);
    long lost = 0;
    for (auto _ : state) {
        const long before = s.sink.pokes;
        if (!runBatch(state, "pokes " + service + ' ' + QByteArray::number(kBurst), "pokes", kBurst))
            return;
        lost += kBurst - (s.sink.pokes - before);
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["pokes"] = benchmark::Counter(kBurst, benchmark::Counter::kIsIterationInvariantRate);
    if (lost != 0)
        state.SkipWithError("pokes were lost");
}
BENCHMARK(burstOfTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer and the event server live from the application's start to its end.
std::string startSetup() {
    g_setup = std::make_unique<Setup>();
    return setup().peer.isReady() ? std::string()
                                  : "the peer program did not start; run it under a session bus";
}
const bench::AroundRuns g_aroundRuns{startSetup, [] { g_setup.reset(); }};

} // namespace
