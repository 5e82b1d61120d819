// Which nicks are taken for bots by the "Bot List", and which can go into a command line at all.

#include "catalogue/botnick.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;

namespace {

const std::vector<std::string> kDefaultList = {"|dcc", "-dcc", "-mp3", "mp3-"};

TEST(BotNick, TakenByTheBotListPatterns) {
    struct Case {
        const char* what;
        std::string nick;
        std::vector<std::string> list;
        bool bot;
    } cases[] = {
        {"pattern in the nick", "Zed|dcc", kDefaultList, true},
        {"nick in capitals", "ZED|DCC", kDefaultList, true},
        {"\"mp3-\" in capitals", "MP3-Store", kDefaultList, true},
        {"pattern at the end", "Tunes-MP3", kDefaultList, true},
        {"no pattern", "someone", kDefaultList, false},
        {"pattern split by the nick", "Zed|d-cc", kDefaultList, false},
        {"\"#\" in front", "#Zed|dcc", kDefaultList, false},
        {"\"#\" inside", "Zed#|dcc", kDefaultList, false},
        {"empty list", "Zed|dcc", {}, false},
        {"entry with capitals never matches", "Zed|DCC", {"|DCC"}, false},
        {"entry with capitals, other entry matches", "Zed|dcc", {"|DCC", "|dcc"}, true},
        {"empty entry matches every nick", "someone", {"|dcc", "", "-dcc"}, true},
        {"empty entry, but \"#\"", "some#one", {"|dcc", "", "-dcc"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBotNick(c.nick, c.list), c.bot) << c.what;
}

// Nicks come from the client's answers and events and from offer list files; one that would add
// words, targets or commands to a line such as "/msg NICK xdcc list" is never a bot.
TEST(BotNick, OnlyPlainNicksAreBots) {
    const std::vector<std::string> everything = {""};
    struct Case {
        const char* what;
        std::string nick;
        bool plain;
    } cases[] = {
        {"ordinary bot nick", "Zed|dcc", true},
        {"brackets and backslash", "[Zed]\\dcc-mp3^`{}", true},
        {"empty", "", false},
        {"space", "Zed|dcc xdcc send #1", false},
        {"line break", "Zed|dcc\r\n/quit", false},
        {"NUL", std::string("Zed|dcc\0x", 9), false},
        {"tab", "Zed|dcc\tx", false},
        {"DEL", "Zed|dcc\x7f", false},
        {"comma", "Zed|dcc,ChanServ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPlainNick(c.nick), c.plain) << c.what;
        EXPECT_EQ(isBotNick(c.nick, everything), c.plain) << c.what;
    }
}

} // namespace
