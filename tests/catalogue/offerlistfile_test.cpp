// Offer list files: the writer's bytes, round trips through the loader, records of other origin,
// and files that are not what the writer makes.

#include "catalogue/ansitext.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/headlesshost.h"
#include "catalogue/offerlistfile.h"
#include "catalogue/wordlist.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace packhound;

namespace {

// A catalogue in memory with the headless handler and the default "Bot List", as the command-line
// tool loads files.
struct Loaded {
    // The bot test set here decides which joins of a file are taken, so it has to be in place
    // before the first load. Subscribing the catalogue is what lets the records that readOfferList
    // turns into events change it.
    explicit Loaded(std::string_view botList = kDefaultBotList) : patterns(splitWordList(botList)) {
        catalogue.setBotTest([this](std::string_view nick) { return isBotNick(nick, patterns); });
        events.subscribe(catalogue);
    }
    // The callbacks given to the catalogue and the dispatcher capture this. A copy's callbacks
    // would still use the patterns, clock and host of the object it was copied from.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // Plays the bytes straight into the catalogue without asking isOfferList first, and adds to
    // what is already there. Tests can therefore load twice, or load into a catalogue they filled
    // themselves.
    void load(const std::string& bytes) {
        std::istringstream in(bytes);
        readOfferList(in, events, catalogue);
    }
    std::string save() const {
        std::ostringstream out;
        writeOfferList(out, catalogue);
        return out.str();
    }
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            catalogue.onChannelText(nick, line);
    }
    // The catalogue as shown, with what a file keeps: levels, numbers, texts and the mark.
    std::string picture() const {
        std::string out;
        walkCatalogue(catalogue, [&out](CatalogueEntry e, int) {
            std::string line = formatEntry(e);
            // An entry's line ends in a line feed, so the mark goes in one place before the end:
            // "Srv-DCC\n" has 8 characters, and inserting at 7 gives "Srv-DCC (bold)\n".
            if (e.pack == nullptr && e.bot->isMarked())
                line.insert(line.size() - 1, " (bold)");
            out += line;
        });
        return out;
    }

    // Gives number and text in the order the bot holds its packs, which can differ from the order
    // picture() shows. An unknown nick gives an empty list, the same as a bot without packs, so a
    // test that cares about the difference must also look at the picture or at find().
    std::vector<std::pair<int, std::string>> packs(const std::string& nick) const {
        std::vector<std::pair<int, std::string>> out;
        if (const Bot* bot = catalogue.find(nick)) {
            for (const auto& p : bot->packs())
                out.emplace_back(p->number, p->text);
        }
        return out;
    }

    std::vector<std::string> patterns;
    // Time stands still unless a test changes this, so the activity time a load leaves behind can
    // be compared exactly.
    std::int64_t clock = 1000;
    // Members are built in the order they are declared: the host has to exist before the catalogue
    // that takes it, and both before the dispatcher, which is destroyed first.
    HeadlessHost host;
    Catalogue catalogue{host, [this] { return clock; }};
    ClientEventDispatcher events{[this](std::string_view text) { host.appendLog(text); }};
};

// The last line gets its CR LF too, so results can be joined with + and each record still starts
// on a line of its own. A record is three lines: event, nick and text.
std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

TEST(OfferListFileTest, WriterGivesJoinThenPacksInCreationOrderWithCrLf) {
    Loaded source;
    source.catalogue.addBot("#chan", "Srv-DCC");
    // Pack 2 comes before pack 1 on purpose, to tell the order of arrival from the order shown. In
    // the file each line gets a number prefix: its own for a pack, so "#2 3x" becomes "#2 #2 3x",
    // and -2 for the header, -1 for the note and -3 for the summary.
    source.say("Srv-DCC", {"** 3 packs ** 1 of 2 slots open", "#2 3x [2.0M] b.zip", "#1 5x [1.1M] a.zip",
                           "^- the first file", "Total Offered: 3.1 MB"});
    // Marked after its lines came, yet the mark stands in the join record before them: the file is
    // made from the bot's state at the time of saving, not from a log of events.
    source.catalogue.find("Srv-DCC")->setMarked(true);
    source.catalogue.addBot("#chan", "amy|dcc");

    // The bot collection's own order (the map's), and the packs in the order they arrived, not
    // in the order shown.
    EXPECT_EQ(source.save(), crlf({"IRCJOIN", "Srv-DCC", "^HIGHLIGHT^",
                                   "IRCTEXT", "Srv-DCC", "#-2 ** 3 packs ** 1 of 2 slots open",
                                   "IRCTEXT", "Srv-DCC", "#2 #2 3x [2.0M] b.zip",
                                   "IRCTEXT", "Srv-DCC", "#1 #1 5x [1.1M] a.zip",
                                   "IRCTEXT", "Srv-DCC", "#-1 ^- the first file",
                                   "IRCTEXT", "Srv-DCC", "#-3 Total Offered: 3.1 MB",
                                   "IRCJOIN", "amy|dcc", "UNKNOWN"}));
    EXPECT_EQ(source.save(), source.save()) << "saving changes nothing";

    // The format has no header or trailer of its own, so a catalogue without bots gives a file of
    // no bytes.
    Loaded empty;
    EXPECT_EQ(empty.save(), "");
}

// Every kind of line a bot says, saved and loaded: the same packs with the same numbers, kinds
// and texts in the same places, and saving the loaded catalogue gives the same file.
TEST(OfferListFileTest, RoundTripKeepsNumberKindAndTextOfEveryPack) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"numbered packs keep their text without a second number",
         {"#1 5x [1.1M] a.zip", "#12 3 gets 700MB movie.avi"}},
        {"packs written in brackets", {"(5) 2x 350kb readme.txt", "[7] 4x 12.0MB tool.zip"}},
        {"notes stay notes", {"-= welcome =-", "*^* my list *^*"}},
        {"header and summary keep their kinds",
         {"** 24 packs ** 2 of 3 slots open", "#1 1x [1M] a.zip",
          "Total Offered: 1.2 GB Total Transferred: 3.4 GB"}},
        {"header words in a note do not make it a header", {"#1 1x [1M] a.zip", "^ 2 of 3 slots open"}},
        {"a header without header words at the start", {"XDCC server: 20 packs offered"}},
        {"continuation notes hang below their pack again",
         {"#5 1x [1M] e.zip", "^- mirror of pack five", "-= welcome =-", "^- mirror of pack six",
          "** 1 pack **", "x^ more about the header"}},
        {"several headers after an oldest note", {"-= welcome =-", "** 2 packs **", "** 2 packs **"}},
        {"a pack whose text a similar note replaced keeps its number",
         {"#3 2x [1M] file.zip", "-=#3 2x [1M] file.zip=-"}},
        {"a line beginning with a space", {"#1 1x [1M] a.zip", "\x02 ^ under a bold code"}},
        {"a bot that said nothing yet", {}},
        // Far longer than any IRC line: cut so that the file keeps it whole.
        {"a line of 70,000 bytes", {"#1 1x [1M] " + std::string(70000, 'a'), std::string(70000, 'b')}},
    };
    // Three comparisons cover what one would miss: the picture checks nesting and display order,
    // packs() checks numbers and the order of arrival, and the second save checks the bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded source;
        source.catalogue.addBot("#chan", "Zed|dcc");
        source.say("Zed|dcc", c.lines);
        const std::string file = source.save();

        Loaded loaded;
        loaded.load(file);
        EXPECT_EQ(loaded.picture(), source.picture());
        EXPECT_EQ(loaded.packs("Zed|dcc"), source.packs("Zed|dcc"));
        EXPECT_EQ(loaded.save(), file);
        // The reader cuts a line at 1023 bytes, and a saved line holds the "#n " prefix besides
        // the text. The text must therefore already be cut when it comes in, or the 70,000 byte
        // case would come back shorter than it was saved.
        for (const auto& [number, text] : source.packs("Zed|dcc"))
            EXPECT_LE(text.size(), Catalogue::kMaxLineBytes) << number;
    }
}

TEST(OfferListFileTest, RoundTripOfManyBotsKeepsHighlightAndAnswersTheirLines) {
    Loaded source;
    // Created in the collection's order, which is the file's, so both trees list them alike.
    for (const char* nick : {"Bob|DCC", "Zed|dcc", "amy-mp3"}) {
        source.catalogue.addBot("#chan", nick);
        source.say(nick, {"** 3 packs **", "#1 5x [1.1M] a.zip", "#2 5x [1.1M] b.zip"});
    }
    source.catalogue.find("amy-mp3")->setMarked(true);
    // Full bots come back full.
    source.catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
    // Added after the limit was lowered and then given 60 lines, more than it may keep, so the
    // file holds just what the bot still had.
    source.catalogue.addBot("#chan", "full|dcc");
    for (int i = 1; i <= 60; ++i)
        source.say("full|dcc", {"#" + std::to_string(i) + " 1x [1M] f.zip"});
    const std::string file = source.save();

    Loaded loaded;
    // The file carries bots and lines but no limit, so the second catalogue is given the same one
    // before it loads. This shows that a bot exactly at the limit loses nothing on the way in.
    loaded.catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
    loaded.load(file);
    EXPECT_EQ(loaded.picture(), source.picture());
    EXPECT_EQ(loaded.catalogue.find("full|dcc")->packs().size(), Catalogue::kMinLinesPerBot);
    EXPECT_EQ(loaded.catalogue.botCount(), 4);
    // Each of the four joins raises the maximum by one. The position also ends at four, although
    // the bots have many lines each, because further lines from a bot that has answered do not
    // count again.
    EXPECT_EQ(loaded.host.progress().maximum(), 4);
    EXPECT_EQ(loaded.host.progress().position(), 4) << "each bot with packs counts once as answered";

    // The loaded bots take their lines as before: an update by number, a new pack anchored after it.
    loaded.say("Zed|dcc", {"#2 9x [1.1M] b.zip", "#3 1x [1.1M] c.zip"});
    // The new "#2" line replaces the text of the loaded pack 2 and keeps its place, while "#3"
    // matches no number and is added at the end. This works only if the load restored the numbers
    // and not just the texts.
    EXPECT_EQ(loaded.packs("Zed|dcc"), (std::vector<std::pair<int, std::string>>{{-2, "** 3 packs **"},
                                                                                 {1, "#1 5x [1.1M] a.zip"},
                                                                                 {2, "#2 9x [1.1M] b.zip"},
                                                                                 {3, "#3 1x [1.1M] c.zip"}}));
}

TEST(OfferListFileTest, ALoadedBotLooksLikeOneThatJustAnswered) {
    Loaded loaded;
    // Both bots join, but only the first gets a line. That line makes it an answering bot; the
    // second stays silent and dimmed even though its record marks it.
    loaded.load(crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN", "IRCTEXT", "Zed|dcc", "#1 #1 5x a.zip"}) +
                crlf({"IRCJOIN", "amy|dcc", "^HIGHLIGHT^"}));
    const Bot& zed = *loaded.catalogue.find("Zed|dcc");
    EXPECT_FALSE(zed.dimmed());
    EXPECT_EQ(zed.image(), TreeImage::BotWithNews);
    const Bot& amy = *loaded.catalogue.find("amy|dcc");
    EXPECT_TRUE(amy.dimmed());
    EXPECT_TRUE(amy.isMarked());
    EXPECT_EQ(amy.image(), TreeImage::SilentBot);
    // The activity time comes from the catalogue's clock at loading, as the format stores no
    // times.
    EXPECT_EQ(loaded.catalogue.lastActivity(), 1000);
    EXPECT_FALSE(loaded.catalogue.inBulk());
}

// The example of a file as it has always been written: numbers stand twice in the saved line.
TEST(OfferListFileTest, FilesOfTheSameFormatFromEarlierLoadAlike) {
    Loaded loaded;
    loaded.load(crlf({"IRCJOIN", "Srv-DCC", "^HIGHLIGHT^", "IRCTEXT", "Srv-DCC",
                      "#-2 ** 3 packs ** 1 of 2 slots open", "IRCTEXT", "Srv-DCC", "#1 #1 5x [1.1M] a.zip"}));
    // The first number becomes the pack's number and is taken off, the second stays as part of the
    // text: "#1 #1 5x [1.1M] a.zip" shows as number 1 with "#1 5x [1.1M] a.zip". The header has no
    // number in its text, so only its -2 is removed.
    EXPECT_EQ(loaded.picture(), "Srv-DCC (bold)\n"
                                "  -2\t** 3 packs ** 1 of 2 slots open\n"
                                "  1\t#1 5x [1.1M] a.zip\n");
}

// Text records that are not the writer's pack form reach the bot's ordinary intake.
TEST(OfferListFileTest, TextOfOtherOriginGoesThroughTheIntake) {
    // In the saved form the prefix is stripped; here the whole text stays, which shows that the
    // intake handled it. "#01" and "#-4" are no saved numbers, so the intake finds packs 1 and 4
    // in them; "#-1" has no text after it and becomes pack 1. "#12345" has too many digits and
    // ends as a note, and "#0 test" goes to the log like plain talk.
    struct Case {
        std::string text;
        std::string tree;
        std::string log;
    } cases[] = {
        {"** 3 packs **", "  -2\t** 3 packs **\n", ""},
        {"#01 5x [1M] a.zip", "  1\t#01 5x [1M] a.zip\n", ""},
        {"#-4 5x [1M] a.zip", "  4\t#-4 5x [1M] a.zip\n", ""},
        {"#-1", "  1\t#-1\n", ""},
        {"#12345 big.iso", "  -1\t#12345 big.iso\n", ""},
        {"#0 test", "", "<Zed|dcc> #0 test\r\n"},
        {"hello there", "", "<Zed|dcc> hello there\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Loaded loaded;
        loaded.load(crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN", "IRCTEXT", "Zed|dcc", c.text}));
        EXPECT_EQ(loaded.picture(), "Zed|dcc\n" + c.tree);
        // An empty log string means that nothing may be logged at all, so a line taken as a pack
        // must not appear in the log as well.
        EXPECT_EQ(loaded.host.log(),
                  c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }
}

TEST(OfferListFileTest, OtherRecordsActAsTheirEvents) {
    Loaded loaded;
    // Amy joins and quits, so she is gone. The lower-case "irctext" and the unknown "BOGUS" do
    // nothing, as event names must match exactly, but each still uses up its three lines, which
    // keeps the records after it in step. The second join of Zed carries the mark and still does
    // not make the bot bold.
    loaded.load(crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN"}) + crlf({"IRCJOIN", "amy|dcc", "UNKNOWN"}) +
                crlf({"IRCQUIT", "amy|dcc", ""}) + crlf({"NAGTTL", "Zed|dcc", ""}) +
                crlf({"irctext", "Zed|dcc", "#1 1x [1M] a.zip"}) +
                crlf({"IRCJOIN", "Zed|dcc", "^HIGHLIGHT^"}) + crlf({"BOGUS", "x", "y"}));
    EXPECT_EQ(loaded.picture(), "Zed|dcc\n") << "a second join of a known bot changes nothing";
    EXPECT_EQ(loaded.host.log(), std::vector<std::string>{"Nags timed out for Zed|dcc\r\n"});
}

TEST(OfferListFileTest, BotsThatNoLongerMatchTheBotListStayOutWithTheirPacks) {
    Loaded source;
    for (const char* nick : {"Zed|dcc", "amy-mp3", "#chan|dcc"}) {
        source.catalogue.addBot("#chan", nick);
        source.say(nick, {"#1 5x [1.1M] a.zip"});
    }
    const std::string file = source.save();

    // The list is asked again at loading. The text records of a refused nick follow its join in
    // the file, and they must not bring the bot in either.
    Loaded onlyMp3("-mp3");
    onlyMp3.load(file);
    EXPECT_EQ(onlyMp3.picture(), "amy-mp3\n  1\t#1 5x [1.1M] a.zip\n");

    Loaded none("xdcc");
    // addBot does not ask the bot test, so this bot stands although "old|dcc" does not contain
    // "xdcc". It shows that a load which takes nothing also removes nothing.
    none.catalogue.addBot("#chan", "old|dcc");
    none.load(file);
    EXPECT_EQ(none.picture(), "old|dcc\n") << "loading adds to the catalogue; clearing is the caller's";
    EXPECT_EQ(none.catalogue.botCount(), 1);
}

TEST(OfferListFileTest, ADuplicateNumberedRecordUpdatesThePackItNames) {
    Loaded loaded;
    // Number 1 names one pack, so its second record changes 5x to 6x in the place of the first.
    // The number -1 only says that a line is a note and names none in particular, so the same note
    // twice gives two entries.
    loaded.load(
        crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN", "IRCTEXT", "Zed|dcc", "#1 #1 5x a.zip", "IRCTEXT", "Zed|dcc",
              "#-1 -= hi =-", "IRCTEXT", "Zed|dcc", "#1 #1 6x a.zip", "IRCTEXT", "Zed|dcc", "#-1 -= hi =-"}));
    EXPECT_EQ(loaded.packs("Zed|dcc"), (std::vector<std::pair<int, std::string>>{
                                           {1, "#1 6x a.zip"}, {-1, "-= hi =-"}, {-1, "-= hi =-"}}));
}

// Files that are not what the writer makes: each loads what its records say and nothing more,
// and leaves no bulk change open.
TEST(OfferListFileTest, MalformedFilesLoadWhatTheirRecordsSay) {
    using namespace std::string_literals;
    const std::string join = crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN"});
    // Two of the trees are worked out from limits. The nick keeps 255 characters: 7 of "Zed|dcc"
    // and 248 of the filling. The pack line is cut to 1023 bytes, and without the 4 bytes of "#-1
    // " that leaves 1019 of text. The join repeated after each long line shows that the rest of
    // that line was skipped and not read as new lines.
    struct Case {
        const char* what;
        // Held as a std::string because one case has a NUL inside, where a C string would end.
        // That case is written with the s suffix for the same reason.
        std::string file;
        std::string tree;
    } cases[] = {
        {"empty file", "", ""},
        {"only line ends", "\r\n\n\r\n\n", ""},
        {"last line without its line end", join + "IRCTEXT\r\nZed|dcc\r\n#1 #1 a.zip",
         "Zed|dcc\n  1\t#1 a.zip\n"},
        {"LF alone ends a line", "IRCJOIN\nZed|dcc\nUNKNOWN\nIRCTEXT\nZed|dcc\n#1 #1 a.zip\n",
         "Zed|dcc\n  1\t#1 a.zip\n"},
        {"ends inside a bot record: no channel, no bold", "IRCJOIN\r\nZed|dcc", "Zed|dcc\n"},
        {"ends before a pack's text", join + "IRCTEXT\r\nZed|dcc\r\n", "Zed|dcc\n"},
        {"ends after the event name", join + "IRCTEXT\r\n", "Zed|dcc\n"},
        // The nick is then cut to 255 like the nick of any event.
        {"a long line is cut and the records after it stay in step",
         "IRCJOIN\r\nZed|dcc" + std::string(5000, 'n') + "\r\nUNKNOWN\r\n" + join,
         "Zed|dcc" + std::string(248, 'n') + "\nZed|dcc\n"},
        {"a long pack line", join + "IRCTEXT\r\nZed|dcc\r\n#-1 " + std::string(3000, 'x') + "\r\n" + join,
         "Zed|dcc\n  -1\t" + std::string(1019, 'x') + "\n"},
        {"NUL ends a line", "IRCJOIN\r\nZed|dcc\0junk\r\nUNKNOWN\r\n"s, "Zed|dcc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded;
        loaded.load(c.file);
        EXPECT_EQ(loaded.picture(), c.tree);
        EXPECT_FALSE(loaded.catalogue.inBulk());
    }
}

TEST(OfferListFileTest, LineLengthLimitCountsBytesBeforeTheCr) {
    for (const std::size_t length : {1022u, 1023u, 1024u}) {
        for (const char* end : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CR LF" : " LF"));
            Loaded loaded;
            loaded.load(crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN", "IRCTEXT", "Zed|dcc"}) + "#-1 " +
                        std::string(length - 4, 'x') + end);
            // The prefix "#-1 " takes 4 bytes of the line. Length 1022 leaves 1018 of text and
            // 1023 leaves 1019; 1024 is cut to 1023 and gives 1019 again. The result is the same
            // with both line ends, so a CR takes no room from the text.
            EXPECT_EQ(loaded.packs("Zed|dcc"),
                      (std::vector<std::pair<int, std::string>>{
                          {-1, std::string(std::min<std::size_t>(length, 1023) - 4, 'x')}}));
        }
    }
}

TEST(OfferListFileTest, BinaryGarbageLoadsWithoutAFaultAndARecordAfterItCounts) {
    // The bytes come from a formula, so a failure can be repeated. The i / 13 part keeps them from
    // simply repeating every 256 bytes. The largest product, 199999 * 7919, still fits an int of
    // 32 bits; a loop past about 271,000 would overflow it.
    std::string garbage;
    for (int i = 0; i < 200000; ++i)
        garbage.push_back(static_cast<char>((i * 7919 + i / 13) % 256));
    Loaded loaded;
    // Three copies of a record a line apart: whichever line of a record the reader is at after
    // the garbage, one of them is read in step.
    const std::string join = crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN"});
    // The first line feed ends whatever line the garbage stopped in. A join and the empty line
    // after it make four lines, while the reader takes three at a time, so the copies start at
    // line k, k + 4 and k + 8, which covers all three positions within a record.
    loaded.load(garbage + "\n" + join + "\r\n" + join + "\r\n" + join);
    std::size_t packs = 0;
    for (const auto& [nick, bot] : loaded.catalogue.bots())
        packs += bot->packs().size();
    // The left side counts the entries the catalogue shows, the right side the bots and packs it
    // holds. The garbage may have added some, so the two are compared with each other and not with
    // a fixed number.
    EXPECT_EQ(countEntries(loaded.catalogue), loaded.catalogue.bots().size() + packs)
        << "records and shown entries agree";
    EXPECT_NE(loaded.catalogue.find("Zed|dcc"), nullptr);
    EXPECT_FALSE(loaded.catalogue.inBulk());
}

// A line without its end past a mebibyte, or a file larger than any catalogue, is no offer list:
// the load gives up before it empties the catalogue, instead of reading on for seconds.
TEST(OfferListFileTest, ALineThatRunsOnOrAFileBeyondAnyCatalogueIsNoOfferList) {
    const std::string record = crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN"});
    // Exactly as long as a line may be and without an end of its own, so each case decides what
    // the next byte is. A CR counts towards the span here, unlike at the 1023 byte cut.
    const std::string run(kMaxOfferListLineSpan, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        bool offerList;
    } cases[] = {
        {"the longest line a list may hold, then its end", record + run + "\n" + record, true},
        {"the longest line a list may hold, at the end of the file", record + run, true},
        {"one byte more before the end", record + run + "x\n" + record, false},
        {"one byte more, at the end of the file", record + run + "x", false},
        {"one byte more, counting a CR", record + run + "\r\n" + record, false},
        {"a first line that runs on", run + "x\n" + record, false},
        {"a line that runs on, several records later", record + record + record + "IRCTEXT\n" + run + "x",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.bytes);
        EXPECT_EQ(isOfferList(in), c.offerList);
        // tellg() gives -1 on a stream that has failed, so a 0 also shows that the end-of-file
        // state was cleared, whether or not the list was accepted.
        EXPECT_EQ(in.tellg(), 0) << "rewound for the load";
    }

    // Played back without that look first, the records up to such a line load, and none after it.
    Loaded loaded;
    // The run stands where the nick of a second join belongs. A line that is merely too long is
    // cut and its record still counts, but past this span the reading stops: no bot is made from
    // the cut nick, and the complete record behind it is not reached.
    loaded.load(crlf({"IRCJOIN", "Amy|dcc", "UNKNOWN", "IRCJOIN"}) + run + "x\n" + record);
    EXPECT_EQ(loaded.picture(), "Amy|dcc\n");
    EXPECT_FALSE(loaded.catalogue.inBulk());
}

TEST(OfferListFileTest, AFileLargerThanAnyCatalogueIsNoOfferListWhateverItHolds) {
    // The process id in the name keeps test runs at the same time from writing to each other's
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("offerlist-" + std::to_string(::getpid()) + ".pax");
    for (const std::uintmax_t size : {kMaxOfferListFileBytes, kMaxOfferListFileBytes + 1}) {
        SCOPED_TRACE(size);
        {
            // The inner block closes the stream, so that its buffered bytes are in the file before
            // it is resized. Truncating drops what the previous size left behind.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << crlf({"IRCJOIN", "Zed|dcc", "UNKNOWN"});
        }
        // Zeros that take no room on the disk, in lines that end in time.
        std::filesystem::resize_file(file, size);
        {
            // Opened for reading as well as writing because opening for writing alone would empty
            // the file and undo the resize.
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            // A line end every half span keeps each line well within the limit, so only the size
            // of the file can decide the answer. Stopping before size keeps these writes from
            // making the file longer.
            for (std::uintmax_t at = kMaxOfferListLineSpan / 2; at < size; at += kMaxOfferListLineSpan / 2) {
                out.seekp(static_cast<std::streamoff>(at));
                out.put('\n');
            }
        }
        std::ifstream in;
        ASSERT_TRUE(openOfferListFile(file.string(), in));
        EXPECT_EQ(isOfferList(in), size <= kMaxOfferListFileBytes);
    }
    std::filesystem::remove(file);
}

TEST(OfferListFileTest, SavedPackFormIsRecognisedExactly) {
    // The form is "#", a number from 1 to 9999 without leading zeros or one of -1, -2 and -3,
    // exactly one space, and then at least one byte of text. A second space belongs to the text. A
    // control code such as \x02 in the text refuses the whole line, while \x7f and bytes beyond
    // ASCII are kept.
    struct Case {
        std::string_view text;
        std::optional<int> number;
        std::string_view saved;
    } cases[] = {
        {"#1 x", 1, "x"},
        {"#9999 #9999 x", 9999, "#9999 x"},
        {"#-1 ^- note", -1, "^- note"},
        {"#-2 ** h **", -2, "** h **"},
        {"#-3 Total", -3, "Total"},
        {"#1  x", 1, " x"},
        {"#1 \x7f", 1, "\x7f"},
        {"#1", std::nullopt, ""},
        {"#1 ", std::nullopt, ""},
        {"#0 x", std::nullopt, ""},
        {"#01 x", std::nullopt, ""},
        {"#10000 x", std::nullopt, ""},
        {"#-4 x", std::nullopt, ""},
        {"#-0 x", std::nullopt, ""},
        {"#- x", std::nullopt, ""},
        {"#1x", std::nullopt, ""},
        {"1 x", std::nullopt, ""},
        {"#1\tx", std::nullopt, ""},
        {"#1 caf\xe9", 1, "caf\xe9"}, // kept bytes of a name beyond ASCII
        {"#1 a\x02", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto parsed = parseSavedPack(c.text);
        // This has to stop the test on a mismatch: if a line were parsed that should be refused,
        // the code below would read a number from an empty optional.
        ASSERT_EQ(parsed.has_value(), c.number.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->number, *c.number);
            EXPECT_EQ(parsed->text, c.saved);
        }
    }
}

TEST(WordListTest, EverySpaceEndsAnItem) {
    EXPECT_EQ(splitWordList(kDefaultBotList), (std::vector<std::string>{"|dcc", "-dcc", "-mp3", "mp3-"}));
    // Two spaces in a row enclose an empty item, which is kept. The space at the end closes "#two"
    // and starts nothing new, so no empty item follows it, whereas a space at the start does give
    // one.
    EXPECT_EQ(splitWordList("#one  #two "), (std::vector<std::string>{"#one", "", "#two"}));
    EXPECT_EQ(splitWordList(" #one"), (std::vector<std::string>{"", "#one"}));
    EXPECT_TRUE(splitWordList("").empty());
}

TEST(AnsiTextTest, LowersAsciiAndLatinCapitalsOnly) {
    // Latin-1 capitals lie 0x20 below their small letters, from \xc0 to \xde. \xd7 is the
    // multiplication sign in the middle of that range and must stay; \xdf is a small letter
    // already.
    EXPECT_EQ(lowerAnsi("AbZ \xc0\xd6\xd7\xd8\xde\xdf\xff"), "abz \xe0\xf6\xd7\xf8\xfe\xdf\xff");
    EXPECT_TRUE(containsLowered("Some.FILE.zip", "file"));
    EXPECT_TRUE(containsLowered("x", ""));
    EXPECT_FALSE(containsLowered("fil", "file"));
    // Only the text searched is lowered, not the needle, so a needle with capitals finds nothing
    // even in the same word. Callers have to lower it first.
    EXPECT_FALSE(containsLowered("FILE", "FILE")) << "the needle comes lowered";
}

} // namespace
