// How fast bot lines are read into records: a big catalogue's intake reads every line it hears.

#include "bench/offercorpus.h"
#include "botline/botline.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace packhound;

// Replies and announcements as iroffer, its fork in two of its languages and the scripts send
// them, with the chatter of a channel: the lines that no pack pattern takes.
std::vector<std::string> repliesAndChat() {
    return {
        "** Sending you pack #5 (\"Film.mkv\"), which is 700MB. (resume supported)",
        "** All Slots Full, Added you to the main queue for pack 5 (\"Film.mkv\") in position 3. To Remove "
        "yourself at a later time type \"/MSG Bot XDCC REMOVE 5\".",
        "** You can only have 1 transfer at a time, Main queue of size 1 is Full, Try Again Later",
        "** Invalid Pack Number, Try Again",
        "** Die Nummer der Datei ist ung\xc3\xbcltig",
        "** Envoi du paquet #5 (\xc2\xab\xc2\xa0"
        "Film.mkv\xc2\xa0\xc2\xbb), sa taille est de 700M\xc2\xa0octets. "
        "(reprise prise en charge)",
        "** You have a DCC pending, Set your client to receive the transfer. (150 seconds remaining until "
        "timeout)",
        "** Closing Connection: DCC Timeout (180 Sec Timeout)",
        "** Transfer Completed (716800 kB, 1 min 2.345 sec, 11458.3 kB/sec, md5sum: "
        "d41d8cd98f00b204e9800998ecf8427e)",
        "\x02"
        "added\x02 [700M] Film.mkv /MSG Bot XDCC SEND 5",
        "Queued 0h12m for \"Film.mkv\", in position 2 of 4. 0h30m or 1.2GB remaining. (at 17:05)",
        "anyone know when the next episode is out?",
        "\x03"
        "12<\x03"
        "04Joe\x03"
        "12>\x03 lol the queue is moving slowly today",
        "Sending lists on request only",
    };
}

std::vector<std::string> mixedLines() {
    std::vector<std::string> lines = bench::mixedCorpus();
    const std::vector<std::string> replies = repliesAndChat();
    // About one line in five is no pack line, as in a channel where bots list and answer.
    std::vector<std::string> mixed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        mixed.push_back(std::move(lines[i]));
        if (i % 4 == 0)
            mixed.push_back(replies[(i / 4) % replies.size()]);
    }
    return mixed;
}

void parseAll(benchmark::State& state, const std::vector<std::string>& lines) {
    for (auto _ : state) {
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(parseBotLine(line));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.SetLabel("lines");
}

void BM_ParseMixedLines(benchmark::State& state) {
    parseAll(state, mixedLines());
}
BENCHMARK(BM_ParseMixedLines);

// The slow end: lines that are tried against every known text before one takes them, or none does.
void BM_ParseRepliesAndChat(benchmark::State& state) {
    parseAll(state, repliesAndChat());
}
BENCHMARK(BM_ParseRepliesAndChat);

void BM_ParseAndPrint(benchmark::State& state) {
    const std::vector<std::string> lines = mixedLines();
    for (auto _ : state) {
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(formatBotLine(parseBotLine(line)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.SetLabel("lines");
}
BENCHMARK(BM_ParseAndPrint);

} // namespace

