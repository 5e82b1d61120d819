// Loading big offer list files into the catalogue behind the window's model and a real tree view,
// and one press of "Find Next >>" across them that matches nothing, so that it walks every entry
// once. The files hold 1,000 and 10,000 full bots of 52 offer lines each, written by the program
// from the corpus the catalogue benchmark uses.

#include "bench/countingallocator.h"
#include "bench/offercorpus.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/offerlistfile.h"
#include "catalogue/wordlist.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/find.h"

#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace packhound;

// Some of a bot's lines merge with earlier ones; this many fill every bot to its 52 packs.
constexpr int kLinesSaid = 60;

// A file, written once per run into a directory of its own.
class OfferListFile {
public:
    explicit OfferListFile(int bots) : m_bots(bots) {
        HeadlessHost host;
        Catalogue catalogue(host, [] { return std::int64_t{1}; });
        catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
        for (int bot = 0; bot < bots; ++bot) {
            const std::string nick = "bot" + std::to_string(bot) + "|dcc";
            catalogue.addBot("#chan", nick);
            for (const auto& line : bench::offerList(bot, kLinesSaid))
                catalogue.onChannelText(nick, line);
        }
        m_path = m_dir.filePath(QStringLiteral("PakHnd.pax")).toStdString();
        std::ofstream out(m_path, std::ios::binary);
        writeOfferList(out, catalogue);
        m_entries = countEntries(catalogue);
        for (const auto& [nick, bot] : catalogue.bots())
            m_full = m_full && bot->packs().size() == catalogue.linesPerBot();
    }
    const std::string& path() const { return m_path; }
    std::size_t entries() const { return m_entries; }
    /// Whether a catalogue loaded from it holds every bot, each full.
    bool loadedWhole(const Catalogue& catalogue) const {
        return m_full && catalogue.botCount() == m_bots && countEntries(catalogue) == m_entries;
    }

private:
    int m_bots;
    QTemporaryDir m_dir;
    std::string m_path;
    std::size_t m_entries = 0;
    bool m_full = true;
};

const OfferListFile& offerListFile(int bots) {
    static std::map<int, std::unique_ptr<OfferListFile>> files;
    auto& file = files[bots];
    if (!file)
        file = std::make_unique<OfferListFile>(bots);
    return *file;
}

// The catalogue behind the window's model and a shown tree view, loaded as the window loads it.
struct LoadedTree {
    LoadedTree() {
        catalogue.setBotTest([this](std::string_view nick) { return isBotNick(nick, patterns); });
        events.subscribe(catalogue);
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.resize(800, 600);
        view.show();
    }

    void load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        readOfferList(in, events, catalogue);
        // The view lays out what it shows before the next paint; that is part of the load.
        view.doItemsLayout();
    }

    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1}; }};
    CatalogueModel model{catalogue};
    QTreeView view;
    std::vector<std::string> patterns = splitWordList(kDefaultBotList);
    ClientEventDispatcher events;
};

void BM_LoadOfferListIntoTheTree(benchmark::State& state) {
    const OfferListFile& file = offerListFile(static_cast<int>(state.range(0)));
    std::int64_t peakBytes = 0;
    bool whole = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedTree>();
        const std::int64_t before = bench::liveHeapBytes();
        bench::resetHeapPeak();
        state.ResumeTiming();

        loaded->load(file.path());

        state.PauseTiming();
        peakBytes = std::max(peakBytes, bench::heapPeakBytes() - before);
        whole = whole && file.loadedWhole(loaded->catalogue) && loaded->model.rowCount() == state.range(0);
        loaded.reset();
        state.ResumeTiming();
    }
    if (!whole)
        state.SkipWithError("the file did not load every bot full");
    state.counters["entries"] = static_cast<double>(file.entries());
    state.counters["peak_heap_MiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
    state.counters["max_rss_MiB"] = static_cast<double>(bench::peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_LoadOfferListIntoTheTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindPressMatchingNothing(benchmark::State& state) {
    LoadedTree loaded;
    loaded.load(offerListFile(static_cast<int>(state.range(0))).path());
    const QModelIndex first = loaded.model.index(0, 0);
    loaded.view.setCurrentIndex(first);
    const QString text = QStringLiteral("no such file anywhere");
    const std::int64_t before = bench::liveHeapBytes();
    bench::resetHeapPeak();
    for (auto _ : state)
        findNextItem(loaded.view, loaded.model, text, true);
    if (loaded.view.currentIndex() != first)
        state.SkipWithError("a search that matches nothing changed the selection");
    state.counters["entries"] =
        static_cast<double>(offerListFile(static_cast<int>(state.range(0))).entries());
    state.counters["peak_heap_KiB"] = static_cast<double>(bench::heapPeakBytes() - before) / 1024.0;
    state.counters["max_rss_MiB"] = static_cast<double>(bench::peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_FindPressMatchingNothing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
