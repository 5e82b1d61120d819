// Line handling and intake throughput, and the heap the catalogue needs for a burst of answers.

#include "bench/countingallocator.h"
#include "bench/offercorpus.h"
#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/memorytree.h"
#include "mainwindow/qtbottree.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace packhound;

void BM_NormaliseAndClassify(benchmark::State& state) {
    const auto corpus = bench::mixedCorpus();
    for (auto _ : state) {
        for (const auto& raw : corpus)
            benchmark::DoNotOptimize(classifyLine(normaliseLine(raw)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
    state.SetLabel("lines");
}
BENCHMARK(BM_NormaliseAndClassify);

constexpr int kBots = 200;
constexpr int kLinesPerBot = 52;

std::vector<std::vector<std::string>> burst() {
    std::vector<std::vector<std::string>> lists;
    for (int bot = 0; bot < kBots; ++bot)
        lists.push_back(bench::offerList(bot, kLinesPerBot));
    return lists;
}

// Every bot answers its whole list; the catalogue and tree are built from nothing each round.
template <class MakeTree>
void runBurst(benchmark::State& state, MakeTree makeTree) {
    const auto lists = burst();
    std::int64_t peakBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = bench::liveHeapBytes();
        bench::resetHeapPeak();
        state.ResumeTiming();
        {
            auto tree = makeTree();
            HeadlessHost host([] { return std::int64_t{1}; });
            Catalogue catalogue(*tree, host);
            for (int bot = 0; bot < kBots; ++bot)
                catalogue.addBot("#chan", "bot" + std::to_string(bot) + "|dcc");
            for (int bot = 0; bot < kBots; ++bot) {
                const std::string nick = "bot" + std::to_string(bot) + "|dcc";
                for (const auto& line : lists[static_cast<std::size_t>(bot)])
                    catalogue.onChannelText(nick, line);
            }
            benchmark::DoNotOptimize(catalogue.botCount());
            state.PauseTiming();
            peakBytes = std::max(peakBytes, bench::heapPeakBytes() - before);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBots * kLinesPerBot);
    state.counters["peak_heap_KiB"] = static_cast<double>(peakBytes) / 1024.0;
}

void BM_BurstIntoMemoryTree(benchmark::State& state) {
    runBurst(state, [] { return std::make_unique<MemoryTree>(); });
}
BENCHMARK(BM_BurstIntoMemoryTree)->Unit(benchmark::kMillisecond);

void BM_BurstIntoQtBotTree(benchmark::State& state) {
    QTreeWidget view;
    runBurst(state, [&view] {
        view.clear();
        return std::make_unique<QtBotTree>(&view);
    });
}
BENCHMARK(BM_BurstIntoQtBotTree)->Unit(benchmark::kMillisecond);

// Clearing (and so exit) with many bots: each bot alone was searched for among all the others.
template <class MakeTree>
void runTeardown(benchmark::State& state, MakeTree makeTree) {
    const auto bots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = makeTree();
        HeadlessHost host([] { return std::int64_t{1}; });
        Catalogue catalogue(*tree, host);
        for (int bot = 0; bot < bots; ++bot) {
            const std::string nick = "bot" + std::to_string(bot) + "|dcc";
            catalogue.addBot("#chan", nick);
            catalogue.onChannelText(nick, "#1 5x [1.1M] file" + std::to_string(bot) + ".zip");
        }
        state.ResumeTiming();
        catalogue.clear();
        benchmark::DoNotOptimize(catalogue.botCount());
    }
    state.SetItemsProcessed(state.iterations() * bots);
    state.SetComplexityN(bots);
}

void BM_ClearMemoryTree(benchmark::State& state) {
    runTeardown(state, [] { return std::make_unique<MemoryTree>(); });
}
BENCHMARK(BM_ClearMemoryTree)->RangeMultiplier(5)->Range(8000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ClearQtBotTree(benchmark::State& state) {
    QTreeWidget view;
    runTeardown(state, [&view] {
        view.clear();
        return std::make_unique<QtBotTree>(&view);
    });
}
BENCHMARK(BM_ClearQtBotTree)->RangeMultiplier(5)->Range(8000, 200000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
