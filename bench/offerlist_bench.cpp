// Loading a big offer list file into the real bot tree, and one press of "Find Next >>" across
// it that matches nothing, so that it walks every entry once. The file holds 1,000 full bots of
// 52 offer lines each, written by the program from the corpus the catalogue benchmark uses.

#include "bench/countingallocator.h"
#include "bench/offercorpus.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogueevents.h"
#include "catalogue/headlesshost.h"
#include "catalogue/memorytree.h"
#include "catalogue/offerlistfile.h"
#include "catalogue/wordlist.h"
#include "mainwindow/find.h"
#include "mainwindow/qtbottree.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace packhound;

constexpr int kBots = 1000;
// Some of a bot's lines merge with earlier ones; this many fill every bot to its 52 packs.
constexpr int kLinesSaid = 60;

// The file, written once per run into a directory of its own.
class OfferListFile {
public:
    OfferListFile() {
        MemoryTree tree;
        HeadlessHost host([] { return std::int64_t{1}; });
        Catalogue catalogue(tree, host);
        for (int bot = 0; bot < kBots; ++bot) {
            const std::string nick = "bot" + std::to_string(bot) + "|dcc";
            catalogue.addBot("#chan", nick);
            for (const auto& line : bench::offerList(bot, kLinesSaid))
                catalogue.onChannelText(nick, line);
        }
        m_path = m_dir.filePath(QStringLiteral("PakHnd.pax")).toStdString();
        std::ofstream out(m_path, std::ios::binary);
        writeOfferList(out, catalogue);
        m_entries = tree.size();
        for (const auto& [nick, bot] : catalogue.bots())
            m_full = m_full && bot->packs.size() == Bot::kMaxPacks;
    }
    const std::string& path() const { return m_path; }
    std::size_t entries() const { return m_entries; }
    bool full() const { return m_full; }

private:
    QTemporaryDir m_dir;
    std::string m_path;
    std::size_t m_entries = 0;
    bool m_full = true;
};

const OfferListFile& offerListFile() {
    static const OfferListFile file;
    return file;
}

// The catalogue behind a real QTreeWidget, loaded as the window loads it.
struct LoadedTree {
    LoadedTree() { view.setHeaderHidden(true); }

    void load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        readOfferList(in, events, catalogue);
    }

    QTreeWidget view;
    QtBotTree tree{&view};
    HeadlessHost host{[] { return std::int64_t{1}; }};
    Catalogue catalogue{tree, host};
    std::vector<std::string> patterns = splitWordList(kDefaultBotList);
    CatalogueEvents events{catalogue, host,
                           [this](std::string_view nick) { return isBotNick(nick, patterns); }};
};

void BM_LoadOfferListIntoTheTree(benchmark::State& state) {
    const OfferListFile& file = offerListFile();
    std::int64_t peakBytes = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedTree>();
        const std::int64_t before = bench::liveHeapBytes();
        bench::resetHeapPeak();
        state.ResumeTiming();

        loaded->load(file.path());

        state.PauseTiming();
        peakBytes = std::max(peakBytes, bench::heapPeakBytes() - before);
        items = static_cast<std::size_t>(loaded->view.topLevelItemCount());
        loaded.reset();
        state.ResumeTiming();
    }
    if (items != kBots || !file.full())
        state.SkipWithError("the file did not load 1,000 full bots");
    state.counters["entries"] = static_cast<double>(file.entries());
    state.counters["peak_heap_MiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
    state.counters["max_rss_MiB"] = static_cast<double>(bench::peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_LoadOfferListIntoTheTree)->Unit(benchmark::kMillisecond);

void BM_FindPressMatchingNothing(benchmark::State& state) {
    LoadedTree loaded;
    loaded.view.resize(800, 600);
    loaded.view.show();
    loaded.load(offerListFile().path());
    loaded.view.setCurrentItem(loaded.view.topLevelItem(0));
    const QString text = QStringLiteral("no such file anywhere");
    const std::int64_t before = bench::liveHeapBytes();
    bench::resetHeapPeak();
    for (auto _ : state)
        findNextItem(loaded.view, text, true);
    if (loaded.view.currentItem() != loaded.view.topLevelItem(0))
        state.SkipWithError("a search that matches nothing changed the selection");
    state.counters["entries"] = static_cast<double>(offerListFile().entries());
    state.counters["peak_heap_KiB"] = static_cast<double>(bench::heapPeakBytes() - before) / 1024.0;
    state.counters["max_rss_MiB"] = static_cast<double>(bench::peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_FindPressMatchingNothing)->Unit(benchmark::kMillisecond);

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
