// Search as the user types it: queries entered key by key (and taken back) over 10,000 bots of 52
// offer lines each, timing each keystroke's parse and search as the search view runs them. Names
// come from a vocabulary so that words match anywhere from most offers to none, and a third of
// the lines are copies of popular files that other bots offer too. With QUERY_BENCH_SLOW set, the
// keystrokes that took over 4 ms are listed on standard error.

#include "bench/countingallocator.h"
#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"
#include "query/offerindex.h"
#include "query/searchquery.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace packhound;

constexpr int kBots = 10000;
constexpr int kOffersPerBot = 52;

std::string fileName(std::uint32_t seed) {
    static const char* const words[] = {
        "the",   "show",  "night",  "city",   "river",  "blue",   "last",   "king",    "dark",   "star",
        "ocean", "house", "winter", "summer", "garden", "stone",  "iron",   "silver",  "golden", "dream",
        "road",  "fire",  "ice",    "storm",  "wolf",   "dragon", "empire", "secret",  "lost",   "world",
        "café",  "über",  "Москва", "東京",   "ninja",  "pirate", "space",  "station", "echo",   "shadow",
        "light", "heart", "mirror", "forest", "desert", "island", "bridge", "tower",   "castle", "legend"};
    static const char* const tails[] = {"720p.mkv", "1080p.mkv", "x264.avi", "flac.zip", "iso", "sample.mkv"};
    std::string name;
    std::uint32_t h = seed * 2654435761u;
    const int count = 2 + static_cast<int>(h % 3);
    for (int i = 0; i < count; ++i) {
        h = h * 1103515245u + 12345u;
        name += words[(h >> 8) % std::size(words)];
        name += '.';
    }
    h = h * 1103515245u + 12345u;
    name += "S0" + std::to_string(1 + (h >> 4) % 5) + "E" + std::to_string(10 + (h >> 9) % 20) + '.';
    name += tails[(h >> 16) % std::size(tails)];
    return name;
}

std::string sizeOf(std::uint32_t seed) {
    static const char* const sizes[] = {"[1.2G]", "[350M]", "[ 12K]", "[4.7M]", "[700M]", "[2.1G]", "[800M]"};
    return sizes[(seed * 40503u >> 7) % std::size(sizes)];
}

struct Corpus {
    Corpus() {
        catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
        for (int b = 0; b < kBots; ++b) {
            Bot& bot = catalogue.addBot("#chan", "bot" + std::to_string(b) + "|dcc");
            for (int i = 1; i <= kOffersPerBot; ++i) {
                const std::uint32_t h = static_cast<std::uint32_t>(b * 7919 + i * 104729);
                // A third of the lines are one of 20,000 popular files, at the file's own size.
                const std::uint32_t seed = h % 3 == 0 ? (h / 3) % 20000 : 1000000 + b * 100 + i;
                bot.intake("#" + std::to_string(i) + " " + std::to_string(h % 500) + "x " + sizeOf(seed) +
                           " " + fileName(seed));
            }
        }
        index.rebuild(catalogue);
    }
    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1}; }};
    OfferIndex index;
};

Corpus& corpus() {
    static Corpus made;
    return made;
}

// Every prefix of the text, as typed, then the text taken back key by key when `back` is set.
std::vector<QString> keystrokes(const QString& text, bool back) {
    std::vector<QString> typed;
    for (qsizetype n = 1; n <= text.size(); ++n)
        typed.push_back(text.left(n));
    if (back) {
        for (qsizetype n = text.size() - 1; n >= 0; --n)
            typed.push_back(text.left(n));
    }
    return typed;
}

void BM_TypeQueries(benchmark::State& state) {
    Corpus& made = corpus();
    const std::vector<std::pair<QString, bool>> queries = {
        {QStringLiteral("the show 720p -sample >700M"), true},
        {QStringLiteral("cafe \"golden.dream\" <1G"), true},
        {QStringLiteral("/s0[1-3]e1\\d/ mkv"), true},
        {QStringLiteral("москва bot:BOT4242|dcc"), false},
        {QStringLiteral("zzqx"), true},
    };
    std::vector<double> times;
    std::size_t results = 0;
    for (auto _ : state) {
        for (const auto& [text, back] : queries) {
            for (const QString& typed : keystrokes(text, back)) {
                const auto start = std::chrono::steady_clock::now();
                const SearchQuery query = SearchQuery::parse(typed);
                const std::vector<const OfferEntry*> found = made.index.search(query);
                const auto took = std::chrono::steady_clock::now() - start;
                times.push_back(std::chrono::duration<double, std::milli>(took).count());
                if (std::getenv("QUERY_BENCH_SLOW") != nullptr && times.back() > 4)
                    std::fprintf(stderr, "%8.2f ms  %s  (%zu)\n", times.back(), qPrintable(typed),
                                 found.size());
                results += found.size();
                benchmark::DoNotOptimize(found.data());
            }
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["entries"] = static_cast<double>(made.index.size());
    state.counters["keystrokes"] = static_cast<double>(times.size());
    state.counters["slowest_ms"] = times.back();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}
// One pass: a second would find every query among the searches the index remembers.
BENCHMARK(BM_TypeQueries)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same keystrokes into the search view's model, which holds an index of its own: from the key
// to the model that its view shows, filter and model update together.
void BM_TypeIntoTheResultsModel(benchmark::State& state) {
    Corpus& made = corpus();
    CatalogueModel tree(made.catalogue);
    tree.publishNow();
    SearchResultsModel results(tree);
    const QStringList queries = {QStringLiteral("the show 720p -sample >700M"),
                                 QStringLiteral("cafe \"golden.dream\" <1G"),
                                 QStringLiteral("москва bot:BOT4242|dcc"), QStringLiteral("zzqx")};
    std::vector<double> times;
    for (auto _ : state) {
        for (const QString& text : queries) {
            for (const QString& typed : keystrokes(text, true)) {
                const auto start = std::chrono::steady_clock::now();
                results.setQuery(typed);
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                if (std::getenv("QUERY_BENCH_SLOW") != nullptr && times.back() > 4)
                    std::fprintf(stderr, "%8.2f ms  %s  (%d)\n", times.back(), qPrintable(typed),
                                 results.resultCount());
            }
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["keystrokes"] = static_cast<double>(times.size());
    state.counters["slowest_ms"] = times.back();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}
BENCHMARK(BM_TypeIntoTheResultsModel)->Iterations(1)->Unit(benchmark::kMillisecond);

// A search that reads every entry: a word no name holds.
void BM_FullScan(benchmark::State& state) {
    Corpus& made = corpus();
    int i = 0;
    for (auto _ : state) {
        // A new word each time, so that no remembered search serves it.
        const SearchQuery query = SearchQuery::parse(QStringLiteral("nomatch%1").arg(i++));
        benchmark::DoNotOptimize(made.index.search(query).size());
    }
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);

// The first key typed: one letter, which most names hold. The letters take turns, so that no
// remembered search serves one.
void BM_OneLetter(benchmark::State& state) {
    Corpus& made = corpus();
    int i = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const SearchQuery query = SearchQuery::parse(QString(QChar(u'a' + i++ % 26)));
        found += made.index.search(query).size();
    }
    state.counters["found_per_search"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneLetter)->Unit(benchmark::kMillisecond);

// A regular expression over every name: what the closing slash costs.
void BM_Regex(benchmark::State& state) {
    Corpus& made = corpus();
    int i = 0;
    for (auto _ : state) {
        // A different expression each time, so that no remembered search serves it.
        const SearchQuery query = SearchQuery::parse(QStringLiteral("/s0[1-3]e1\\d{1,%1}/").arg(++i));
        benchmark::DoNotOptimize(made.index.search(query).size());
    }
}
BENCHMARK(BM_Regex)->Unit(benchmark::kMillisecond);

// A bot's list coming again with one line changed, as the owner passes it on.
void BM_UpdateBot(benchmark::State& state) {
    Corpus& made = corpus();
    Bot& bot = *made.catalogue.find("bot5000|dcc");
    int i = 0;
    for (auto _ : state) {
        ++i;
        bot.intake("#7 " + std::to_string(i) + "x [350M] renamed.file." + std::to_string(i) + ".mkv");
        benchmark::DoNotOptimize(made.index.updateBot(bot).changed.size());
    }
}
BENCHMARK(BM_UpdateBot)->Unit(benchmark::kMicrosecond);

void BM_Rebuild(benchmark::State& state) {
    Corpus& made = corpus();
    std::int64_t indexBytes = 0;
    for (auto _ : state) {
        made.index.clear();
        const std::int64_t before = bench::liveHeapBytes();
        made.index.rebuild(made.catalogue);
        indexBytes = bench::liveHeapBytes() - before;
    }
    state.counters["index_MB"] = static_cast<double>(indexBytes) / (1 << 20);
}
BENCHMARK(BM_Rebuild)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
