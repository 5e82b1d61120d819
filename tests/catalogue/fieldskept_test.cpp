// What the catalogue keeps of each line read into fields: an offer's fields, a bot's last status,
// the header a status line makes, and every line reaching the subscribers before any rule drops it.

#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/offerlistfile.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// Lines of iroffer 1.4.b03 as scripts/local-network runs it (tests/catalogue/fixtures/bot-exchanges.txt).
const std::string kStatus1 = "\x02**\x02 3 packs \x02**\x02  1 of 1 slot open";
// The same status with the slot taken and a queue, so a test can tell whether the newer line
// replaced the older one.
const std::string kStatus0 = "\x02**\x02 3 packs \x02**\x02  0 of 1 slot open, Queue: 1/1";
// Opens with stars as a status does but gives no slot counts, which makes it a mere headline: it
// can be the header only while no status has taken that place.
const std::string kBandwidth = "\x02**\x02 Bandwidth Usage \x02**\x02 Current: 0.0KB/s,";
const std::string kInstructions =
    "\x02**\x02 To request details, type \"/msg Alpha|dcc xdcc info #x\" \x02**\x02";
// Replies to requests also start with two stars, so that mark alone can't decide what becomes a
// header.
const std::string kSending = "** Sending you pack #1 (\"alpha-data.bin\"), which is 7KB (resume supported)";
const std::string kInvalid = "** Invalid Pack Number, Try Again";
// Normalised, this is "#1  0x [ 7K] alpha-data.bin": the space after the second control code stays
// beside the one before it, while the two spaces in the bracket shrink to one.
const std::string kPack1 = "\x02#1 \x02 0x [  7K] alpha-data.bin";

// Like a live client without a log callback: its dispatcher reports nothing, so the host's log
// holds only what the catalogue itself puts there, and its size can be compared exactly.
struct World {
    World() {
        catalogue.setBotTest([](std::string_view) { return true; });
        events.subscribe(catalogue);
    }
    // Goes through the dispatcher rather than straight to the catalogue, so other subscribers hear
    // the lines as well.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            events.dispatch({"IRCTEXT", nick, line});
    }
    // Returns all the headers instead of the first, so a comparison with a list of one also
    // catches a second header or a missing one.
    std::vector<std::string> headers(const Bot& bot) const {
        std::vector<std::string> out;
        for (const auto& p : bot.packs()) {
            if (p->isHeader())
                out.push_back(p->text);
        }
        return out;
    }

    std::int64_t clock = 1000;
    HeadlessHost host;
    Catalogue catalogue{host, [this] { return clock; }};
    ClientEventDispatcher events;
};

// Whoever subscribes after the catalogue: every line it hears, read into fields.
struct Listener final : ClientEventHandler {
    // The nick is copied into a string, because the view is only sure to be valid during the call.
    void onBotLine(std::string_view nick, std::string_view, const BotLine& line) override {
        heard.emplace_back(nick, line.kind);
    }
    std::vector<std::pair<std::string, BotLineKind>> heard;
};

} // namespace

// Each case counts the log as well as the header, since a line that doesn't become the header must
// still end up somewhere. In the first, the status takes the header and the bandwidth and
// instruction lines are logged, which makes 2; in the second, the headline is the header until the
// status replaces it, and nothing is logged.
TEST(FieldsKeptTest, AStatusLineIsTheHeaderWheneverItComesAndNothingElseReplacesIt) {
    struct Case {
        const char* what;
        bool ask;
        std::vector<std::string> lines;
        std::string header; // normalised
        std::size_t logged;
    } cases[] = {
        {"iroffer's status, headline and instructions leave the status",
         true,
         {kStatus1, kBandwidth, kInstructions, kPack1},
         "** 3 packs ** 1 of 1 slot open",
         2},
        {"a status after a headline replaces the headline",
         true,
         {kBandwidth, kStatus1, kPack1},
         "** 3 packs ** 1 of 1 slot open",
         0},
        {"a list posted unasked after the first refreshes the header",
         false,
         {kStatus1, kPack1, kStatus0, kBandwidth, kPack1},
         "** 3 packs ** 0 of 1 slot open, Queue: 1/1",
         1},
        {"replies at the head of a list never touch the header",
         true,
         {kSending, kInvalid, kStatus1},
         "** 3 packs ** 1 of 1 slot open",
         2},
        {"a headline without status is the header at the head of a list",
         true,
         {kBandwidth, kPack1},
         "** Bandwidth Usage ** Current: 0.0KB/s,",
         0},
        {"after the list a headline goes to the log",
         true,
         {kBandwidth, kPack1, kInstructions},
         "** Bandwidth Usage ** Current: 0.0KB/s,",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Bot& bot = world.catalogue.addBot("#packs", "Alpha|dcc");
        // The unasked case skips this, to show that a status refreshes the header without a
        // request.
        if (c.ask)
            bot.markAsked(world.clock);
        world.say("Alpha|dcc", c.lines);
        EXPECT_EQ(world.headers(bot), std::vector<std::string>{c.header});
        EXPECT_EQ(world.host.log().size(), c.logged);
    }
}

TEST(FieldsKeptTest, ABotKeepsItsLastStatusAndWhenItCame) {
    World world;
    Bot& bot = world.catalogue.addBot("#packs", "Alpha|dcc");
    EXPECT_FALSE(bot.status().has_value());
    world.say("Alpha|dcc", {kStatus1, kPack1});
    ASSERT_TRUE(bot.status().has_value());
    // "1 of 1" fills the first two fields, and the last is the clock when the line came. Values
    // the line doesn't give stay unset instead of becoming zero.
    EXPECT_EQ(*bot.status(), (BotStatus{1, 1, std::nullopt, std::nullopt, std::nullopt, 1000}));
    world.clock = 2000;
    world.say("Alpha|dcc", {kSending, kStatus0});
    // The reply before the status has no slot counts and doesn't disturb it. "0 of 1" and "Queue:
    // 1/1" fill the first four fields, and the time moves on to 2000.
    EXPECT_EQ(*bot.status(), (BotStatus{0, 1, 1, 1, std::nullopt, 2000}));
}

TEST(FieldsKeptTest, EachOfferLineKeepsItsFieldsThroughUpdatesAndFiles) {
    World world;
    Bot& bot = world.catalogue.addBot("#packs", "Zed|dcc");
    world.say("Zed|dcc", {kStatus1, "\x02#1\x02  5x [1.1M] a.zip", "  \x02^-\x02 the first file",
                          "#2 3x [700M] \xd0\xa0\xd0\xb5\xd0\xbc.mkv"});
    // Gives null both for a number the bot doesn't have and for a pack that is no offer. The
    // pointer leads into the pack, so the test looks it up again after each change instead of
    // keeping it.
    const auto fieldsOf = [](const Bot& b, int number) -> const OfferFields* {
        for (const auto& p : b.packs()) {
            if (p->number == number)
                return p->offer();
        }
        return nullptr;
    };
    ASSERT_NE(fieldsOf(bot, 1), nullptr);
    // 1.1M is 1.1 times 1048576, cut to 1153433. The shown size is rounded, so the range runs half
    // a last digit to each side: 1.05M gives 1101004 and 1.15M gives 1205862. For 700M, with no
    // decimals, the half digit is 0.5M.
    EXPECT_EQ(*fieldsOf(bot, 1), (OfferFields{1, 5, 1153433, ByteRange{1101004, 1205862}, "a.zip", "", ""}));
    // The name comes from the line's own bytes; the normalised line would have lost the Cyrillic
    // letters.
    EXPECT_EQ(*fieldsOf(bot, 2), (OfferFields{2, 3, 734003200, ByteRange{733478912, 734527488},
                                              "\xd0\xa0\xd0\xb5\xd0\xbc.mkv", "", ""}));
    EXPECT_EQ(fieldsOf(bot, LineCode::Header), nullptr) << "a status line is no offer";
    EXPECT_EQ(fieldsOf(bot, LineCode::Note), nullptr);

    world.say("Zed|dcc", {"\x02#1\x02  6x [1.1M] a.zip"});
    EXPECT_EQ(fieldsOf(bot, 1)->gets, 6u) << "a merged line brings its own fields";

    std::ostringstream out;
    writeOfferList(out, world.catalogue);
    World loaded;
    std::istringstream in(out.str());
    readOfferList(in, loaded.events, loaded.catalogue);
    Bot* again = loaded.catalogue.find("Zed|dcc");
    ASSERT_NE(again, nullptr);
    for (int number : {1, 2}) {
        ASSERT_NE(fieldsOf(*again, number), nullptr) << number;
        EXPECT_EQ(*fieldsOf(*again, number), *fieldsOf(bot, number)) << number;
    }
    // Asking opens a new list, where a headline could become the header. It must not, so the
    // loaded header has to be known as a status again from its text.
    again->markAsked(5000);
    loaded.say("Zed|dcc", {kBandwidth});
    EXPECT_EQ(loaded.headers(*again), world.headers(bot)) << "a loaded status line stays the header";
}

TEST(FieldsKeptTest, EveryLineReachesTheSubscribersBeforeTheCatalogueDropsIt) {
    World world;
    Listener listener;
    world.events.subscribe(listener);
    // With the smallest limit, the 52 offers below are enough to fill the bot.
    world.catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
    world.catalogue.addBot("#packs", "Full|dcc");
    for (int i = 1; i <= 52; ++i)
        world.say("Full|dcc", {"#" + std::to_string(i) + " 1x [1M] f.zip"});
    // Forgets the filling lines, so only the three that the catalogue turns away are compared.
    listener.heard.clear();
    world.say("Full|dcc", {kSending, "#53 1x [1M] g.zip"});
    world.say("Stranger", {kInvalid});
    const std::vector<std::pair<std::string, BotLineKind>> expected = {{"Full|dcc", BotLineKind::Sending},
                                                                       {"Full|dcc", BotLineKind::Offer},
                                                                       {"Stranger", BotLineKind::Refused}};
    EXPECT_EQ(listener.heard, expected);
    // Still 52: offer 53 was heard by the listener but found no room.
    EXPECT_EQ(world.catalogue.find("Full|dcc")->packs().size(), 52u);
    // A line from an unknown nick is passed on without adding that nick as a bot.
    EXPECT_EQ(world.catalogue.find("Stranger"), nullptr);
}
