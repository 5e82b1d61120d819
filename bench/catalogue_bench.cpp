// Line handling and intake throughput, and the heap the catalogue needs for a burst of answers.

#include "bench/countingallocator.h"
#include "bench/offercorpus.h"
#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"

#include <QTreeView>

#include <algorithm>
#include <benchmark/benchmark.h>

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

// What shows the catalogue while it fills: nothing, or the window's model behind a shown tree view
// beside an open search whose results follow each publication.
class Viewer {
public:
    explicit Viewer(Catalogue& catalogue, bool withView) {
        if (!withView)
            return;
        m_model = std::make_unique<CatalogueModel>(catalogue);
        m_view = std::make_unique<QTreeView>();
        m_view->setHeaderHidden(true);
        m_view->setUniformRowHeights(true);
        m_view->setModel(m_model.get());
        // Opened as "Auto Expand" opens bots, so that the view lays out every line.
        QObject::connect(m_model.get(), &CatalogueModel::expansionRequested,
                         [this](const QModelIndex& bot, bool on) { m_view->setExpanded(bot, on); });
        m_view->resize(800, 600);
        m_view->show();
        m_results = std::make_unique<SearchResultsModel>(*m_model);
        m_results->setQuery(QStringLiteral("show 720p"));
        m_resultsView = std::make_unique<QTreeView>();
        m_resultsView->setUniformRowHeights(true);
        m_resultsView->setModel(m_results.get());
        m_resultsView->resize(800, 600);
        m_resultsView->show();
    }
    /// What the window does before it paints again: the model publishes what came, the view
    /// lays it out.
    void settle() {
        if (!m_view)
            return;
        m_model->publishNow();
        m_view->doItemsLayout();
        m_resultsView->doItemsLayout();
    }

private:
    std::unique_ptr<CatalogueModel> m_model;
    std::unique_ptr<QTreeView> m_view;
    std::unique_ptr<SearchResultsModel> m_results;
    std::unique_ptr<QTreeView> m_resultsView;
};

// Every bot answers its whole list; the catalogue (and what shows it) is built from nothing each
// round. The bots' lines arrive interleaved, as pokes from many bots do. The CPU column is the
// main thread's time, which the window cannot spend answering the user.
void runBurst(benchmark::State& state, bool withView) {
    const auto lists = burst();
    // The nicks arrive with the pokes; making them is no part of the catalogue's work.
    std::vector<std::string> nicks;
    for (int bot = 0; bot < kBots; ++bot)
        nicks.push_back("bot" + std::to_string(bot) + "|dcc");
    std::int64_t peakBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = bench::liveHeapBytes();
        bench::resetHeapPeak();
        HeadlessHost host;
        auto catalogue = std::make_unique<Catalogue>(host, [] { return std::int64_t{1}; });
        catalogue->setAutoExpand([] { return true; });
        auto viewer = std::make_unique<Viewer>(*catalogue, withView);
        for (const std::string& nick : nicks)
            catalogue->addBot("#chan", nick);
        viewer->settle();
        state.ResumeTiming();
        for (int line = 0; line < kLinesPerBot; ++line) {
            for (int bot = 0; bot < kBots; ++bot)
                catalogue->onChannelText(
                    nicks[static_cast<std::size_t>(bot)],
                    lists[static_cast<std::size_t>(bot)][static_cast<std::size_t>(line)]);
        }
        viewer->settle();
        state.PauseTiming();
        benchmark::DoNotOptimize(catalogue->botCount());
        peakBytes = std::max(peakBytes, bench::heapPeakBytes() - before);
        viewer.reset();
        catalogue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBots * kLinesPerBot);
    state.counters["peak_heap_KiB"] = static_cast<double>(peakBytes) / 1024.0;
}

void BM_BurstIntoTheCatalogue(benchmark::State& state) {
    runBurst(state, false);
}
BENCHMARK(BM_BurstIntoTheCatalogue)->Unit(benchmark::kMillisecond);

void BM_BurstIntoModelAndView(benchmark::State& state) {
    runBurst(state, true);
}
BENCHMARK(BM_BurstIntoModelAndView)->Unit(benchmark::kMillisecond);

// One bot's long list, as real bots offer thousands of packs: every line into the catalogue (and
// what shows it), read into fields, the bot open in the view.
void runLongList(benchmark::State& state, bool withView) {
    constexpr int kPacks = 5000;
    const std::vector<std::string> list = bench::offerList(0, kPacks);
    const std::string nick = "bot0|dcc";
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessHost host;
        auto catalogue = std::make_unique<Catalogue>(host, [] { return std::int64_t{1}; });
        catalogue->setAutoExpand([] { return true; });
        auto viewer = std::make_unique<Viewer>(*catalogue, withView);
        catalogue->addBot("#chan", nick);
        viewer->settle();
        state.ResumeTiming();
        for (const std::string& line : list)
            catalogue->onChannelText(nick, line);
        viewer->settle();
        state.PauseTiming();
        if (catalogue->find(nick)->packs().size() < list.size() - list.size() / 10)
            state.SkipWithError("the list was not taken whole");
        viewer.reset();
        catalogue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPacks);
}

void BM_LongListIntoTheCatalogue(benchmark::State& state) {
    runLongList(state, false);
}
BENCHMARK(BM_LongListIntoTheCatalogue)->Unit(benchmark::kMillisecond);

void BM_LongListIntoModelAndView(benchmark::State& state) {
    runLongList(state, true);
}
BENCHMARK(BM_LongListIntoModelAndView)->Unit(benchmark::kMillisecond);

// Clearing (and so exit) with many bots, shown or not: each bot alone was once searched for among
// all the others.
void runTeardown(benchmark::State& state, bool withView) {
    const auto bots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessHost host;
        Catalogue catalogue(host, [] { return std::int64_t{1}; });
        Viewer viewer(catalogue, withView);
        for (int bot = 0; bot < bots; ++bot) {
            const std::string nick = "bot" + std::to_string(bot) + "|dcc";
            catalogue.addBot("#chan", nick);
            catalogue.onChannelText(nick, "#1 5x [1.1M] file" + std::to_string(bot) + ".zip");
        }
        viewer.settle();
        state.ResumeTiming();
        catalogue.clear();
        viewer.settle();
        benchmark::DoNotOptimize(catalogue.botCount());
    }
    state.SetItemsProcessed(state.iterations() * bots);
    state.SetComplexityN(bots);
}

void BM_ClearTheCatalogue(benchmark::State& state) {
    runTeardown(state, false);
}
BENCHMARK(BM_ClearTheCatalogue)
    ->RangeMultiplier(5)
    ->Range(8000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ClearModelAndView(benchmark::State& state) {
    runTeardown(state, true);
}
BENCHMARK(BM_ClearModelAndView)
    ->RangeMultiplier(5)
    ->Range(8000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
