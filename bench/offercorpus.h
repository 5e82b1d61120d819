/*
 * Makes bot lines for the benchmarks by arithmetic on a bot number and a pack number, with no
 * random source, so that two runs read the same bytes. offerList() builds one bot's list, and
 * mixedCorpus() joins the lists of fifty bots, putting two lines of channel talk after each.
 */
#pragma once

// A deterministic corpus of what XDCC bots say: bold and colour codes, headers with slots and
// queues, packs with gets counts and sizes, notes, continuation lines, summaries and chatter.

#include <cstdint>
#include <string>
#include <vector>

namespace packhound::bench {

// Gives exactly `lines` strings when asked for 4 or more: three headers, the packs with their
// notes, and one summary.
inline std::vector<std::string> offerList(int bot, int lines) {
    static const char* const names[] = {"ubuntu-24.04-desktop-amd64.iso", "Some.Show.S01E05.720p.mkv",
                                        "holiday_photos_2026.zip", "readme.txt", "Album - Track 07.mp3",
                                        "driver_pack_v3.2.1.exe"};
    static const char* const sizes[] = {"[1.2G]", "[350M]", "[ 12K]", "[4.7M]", "[700M]"};
    std::vector<std::string> out;
    out.push_back("\x02** " + std::to_string(lines - 4) + " packs **  " + std::to_string(bot % 3) +
                  " of 3 slots open, Min: 5.0KB/s, Record: 120.4KB/s");
    out.push_back("\x02** Bandwidth Usage ** Current: 12.3KB/s, Cap: 100.0KB/s");
    out.push_back("** To request a file, type \"/msg bot" + std::to_string(bot) + " xdcc send #x\" **");
    // The + 1 keeps room for the summary: for 52 lines the loop ends at 51.
    for (int i = 1; out.size() + 1 < static_cast<std::size_t>(lines); ++i) {
        const std::uint32_t h = static_cast<std::uint32_t>(bot * 7919 + i * 104729);
        out.push_back("\x02#" + std::to_string(i) + "\x02  " + std::to_string(h % 500) + "x " + sizes[h % 5] +
                      " " + names[(h / 5) % 6]);
        if (h % 11 == 0 && out.size() + 1 < static_cast<std::size_t>(lines))
            out.push_back(" ^- mirror of #" + std::to_string(i) + ", md5 " + std::to_string(h));
    }
    out.push_back("Total Offered: 12.3 GB  Total Transferred: 1.41 TB");
    return out;
}

inline std::vector<std::string> mixedCorpus() {
    std::vector<std::string> corpus;
    // 50 bots of 52 + 2 lines make 2,700.
    for (int bot = 0; bot < 50; ++bot) {
        for (auto& line : offerList(bot, 52))
            corpus.push_back(std::move(line));
        corpus.push_back("thanks for the file, see you at 12:30");
        // The literal is split because \x03 would otherwise take the digits 04 into its escape.
        corpus.push_back("\x03" "04-= welcome to the channel =-");
    }
    return corpus;
}

} // namespace packhound::bench
