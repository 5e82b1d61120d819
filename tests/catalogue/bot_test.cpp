// The catalogue's records and intake, checked as the catalogue keeps them and as its model shows them.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "tests/catalogue/treeharness.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using packhound::test::CatalogueHarness;
using packhound::test::ModelHarness;

namespace {

// Each test body runs once per harness on a fresh fixture. The members depend on their order: the
// catalogue is built on the host and the harness on the catalogue, so they are destroyed in
// reverse.
template <class Harness> class CatalogueTest : public ::testing::Test {
protected:
    // Starting above zero keeps a stamped time distinct from the 0 that `lastActivity` gives
    // before any line has stamped it.
    std::int64_t clock = 1000;
    HeadlessHost host;
    // The lambda reads the field at each call, so a test moves time by changing `clock`.
    Catalogue catalogue{host, [this] { return clock; }};
    Harness harness{catalogue};

    // Adding a known nick returns the bot already there, so this serves both to create a bot and
    // to look it up again. The reference must not be used once that bot is removed or the
    // catalogue is cleared.
    Bot& bot(const std::string& nick = "Zed|dcc") { return catalogue.addBot("#chan", nick); }
    // Lines go in by nick through the catalogue rather than straight to the bot, so the lookup and
    // the log take part in each test.
    void say(Bot& b, const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            catalogue.onChannelText(b.nick, line);
    }
    std::string picture() { return harness.picture(); }
};

using Harnesses = ::testing::Types<CatalogueHarness, ModelHarness>;
class HarnessNames {
public:
    // The index is ignored; the type alone picks the suffix that tells the two runs apart in the
    // test output.
    template <class T> static std::string GetName(int) {
        return std::is_same_v<T, CatalogueHarness> ? "Catalogue" : "Model";
    }
};
TYPED_TEST_SUITE(CatalogueTest, Harnesses, HarnessNames);

// In a picture each bot has a line with its image number and flags in brackets, and its entries
// are indented below it. The lower-case mark gives no bold, so the comparison is case-sensitive.
TYPED_TEST(CatalogueTest, NewBotIsDimmedWithImageZeroAndBoldOnlyForTheHighlightMark) {
    this->catalogue.addBot("#chan", "a|dcc");
    this->catalogue.addBot("UNKNOWN", "b|dcc");
    this->catalogue.addBot("^HIGHLIGHT^", "c|dcc");
    this->catalogue.addBot("^highlight^", "d|dcc");
    EXPECT_EQ(this->picture(), "a|dcc [0 dim]\n"
                               "b|dcc [0 dim]\n"
                               "c|dcc [0 dim bold]\n"
                               "d|dcc [0 dim]\n");
    EXPECT_EQ(this->catalogue.botCount(), 4);
    EXPECT_EQ(this->host.progress().maximum(), 4);
}

// The exchange with a collapsed bot while "Auto Expand" is 0, line by line: the tree, the log, the
// progress bar and whether the change time was stamped.
TYPED_TEST(CatalogueTest, WorkedExchangeWithACollapsedBot) {
    // `picture` is the whole tree expected after the line, not just the change. `stamped` tells
    // whether the activity time moves to the current clock, and `logged` is the text added by this
    // line alone.
    struct Step {
        std::string line;
        std::string picture;
        bool stamped;
        std::string logged;
    };
    const std::string header1 = "** 3 packs ** 1 of 2 slots open";
    const std::string header0 = "** 3 packs ** 0 of 2 slots open";
    // The first header gives image 1, and the first numbered pack turns it to 5, where it stays.
    // In the second list each line replaces its counterpart in place: "#1 5x" becomes "#1 6x" and
    // keeps its note. A repeated note stamps the time even though its text is the same, while the
    // header with the changed slot count does not.
    const std::vector<Step> steps = {
        {header1, "Zed|dcc [1]\n  " + header1 + " [3]\n", true, ""},
        {"#1 5x [1.1M] a.zip", "Zed|dcc [5]\n  " + header1 + " [3]\n  #1 5x [1.1M] a.zip [4]\n", true, ""},
        {"^- the first file",
         "Zed|dcc [5]\n  " + header1 + " [3]\n  #1 5x [1.1M] a.zip [4]\n    ^- the first file [3]\n", true,
         ""},
        {"#2 3x [2.0M] b.zip",
         "Zed|dcc [5]\n  " + header1 +
             " [3]\n  #1 5x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n",
         true, ""},
        {"Total Offered: 3.1 MB Total Transferred: 10 MB",
         "Zed|dcc [5]\n  " + header1 +
             " [3]\n  #1 5x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.1 MB Total Transferred: 10 MB [3]\n",
         true, ""},
        {header0,
         "Zed|dcc [5]\n  " + header0 +
             " [3]\n  #1 5x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.1 MB Total Transferred: 10 MB [3]\n",
         false, ""},
        {"#1 6x [1.1M] a.zip",
         "Zed|dcc [5]\n  " + header0 +
             " [3]\n  #1 6x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.1 MB Total Transferred: 10 MB [3]\n",
         true, ""},
        {"^- the first file",
         "Zed|dcc [5]\n  " + header0 +
             " [3]\n  #1 6x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.1 MB Total Transferred: 10 MB [3]\n",
         true, ""},
        {"Total Offered: 3.2 MB Total Transferred: 11 MB",
         "Zed|dcc [5]\n  " + header0 +
             " [3]\n  #1 6x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.2 MB Total Transferred: 11 MB [3]\n",
         true, ""},
        {"thanks",
         "Zed|dcc [5]\n  " + header0 +
             " [3]\n  #1 6x [1.1M] a.zip [4]\n    ^- the first file [3]\n  #2 3x [2.0M] b.zip [4]\n"
             "  Total Offered: 3.2 MB Total Transferred: 11 MB [3]\n",
         false, "<Zed|dcc> thanks\r\n"},
    };

    Bot& zed = this->bot();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        // The earlier values are taken before the line is sent, so that a line without a stamp can
        // be compared with the old time and the log can be cut to what this line added.
        const std::int64_t before = this->catalogue.lastActivity();
        const std::size_t logBefore = this->host.log().size();
        // Moving the clock before each line makes every stamp unique: the first line is stamped
        // 1001, and a stale stamp from an earlier step cannot pass for a new one.
        ++this->clock;
        // The second list is one the bot was asked for again.
        if (step.line == header0 && zed.askedAt() == 0)
            zed.markAsked(this->clock);
        this->say(zed, {step.line});
        EXPECT_EQ(this->picture(), step.picture);
        EXPECT_EQ(this->catalogue.lastActivity(), step.stamped ? this->clock : before);
        std::string logged;
        for (std::size_t i = logBefore; i < this->host.log().size(); ++i)
            logged += this->host.log()[i];
        EXPECT_EQ(logged, step.logged);
        EXPECT_EQ(this->host.progress().position(), 1) << "only the first pack moves the bar";
    }
    // Ten lines leave five entries: the first five create the header, two packs, a note and the
    // total, the next four update entries in place, and "thanks" goes to the log.
    EXPECT_EQ(zed.packs().size(), 5u);
    EXPECT_EQ(
        std::count_if(zed.packs().begin(), zed.packs().end(), [](const auto& p) { return p->isNumbered(); }),
        2);
}

// The comparisons take just the bot's own line, 12 characters for "Zed|dcc [5]" and 17 for
// "Zed|dcc [1 open]", both counting the newline. Including the newline rules out further flags
// after the number.
TYPED_TEST(CatalogueTest, ExpandingShowsImageOneAndNewsWhileExpandedKeepsIt) {
    Bot& zed = this->bot();
    this->say(zed, {"#1 5x [1.1M] a.zip", "#2 5x [1.1M] b.zip"});
    EXPECT_EQ(this->picture().substr(0, 12), "Zed|dcc [5]\n");
    // The harness plays the user's side of expanding, while `setExpanded` further down is the
    // program's side; both have to leave the bot's state and the picture in agreement.
    this->harness.userExpands(zed, true);
    EXPECT_TRUE(zed.isExpanded());
    EXPECT_EQ(this->picture().substr(0, 17), "Zed|dcc [1 open]\n");
    this->say(zed, {"#3 5x [1.1M] c.zip"});
    EXPECT_EQ(this->picture().substr(0, 17), "Zed|dcc [1 open]\n") << "an expanded bot never shows news";
    this->harness.userExpands(zed, false);
    EXPECT_FALSE(zed.isExpanded());
    // Pack #3 arrived while the bot was open, so once collapsed it shows image 5 again, and a chat
    // line in between does not reset that.
    this->say(zed, {"hello there"});
    EXPECT_EQ(this->picture().substr(0, 12), "Zed|dcc [5]\n") << "chatter keeps news set";

    zed.setExpanded(true);
    EXPECT_EQ(this->picture().substr(0, 17), "Zed|dcc [1 open]\n");
    // Nothing arrived during this second opening, so collapsing now gives image 1 instead of 5.
    zed.setExpanded(false);
    EXPECT_FALSE(zed.isExpanded());
    EXPECT_EQ(this->picture().substr(0, 12), "Zed|dcc [1]\n");
}

TYPED_TEST(CatalogueTest, DirectEntriesSortHeadersNotesNumbersSummaries) {
    Bot& zed = this->bot();
    // The lines are sent out of order on purpose: the note before the header and #7 before #2. The
    // picture therefore shows sorting by kind and then by number, not order of arrival.
    this->say(zed,
              {"-= hi =-", "** 2 packs **", "#7 1x [1M] g.zip", "#2 1x [1M] b.zip", "Total Offered: 2 MB"});
    EXPECT_EQ(this->picture(), "Zed|dcc [5]\n"
                               "  ** 2 packs ** [3]\n"
                               "  -= hi =- [3]\n"
                               "  #2 1x [1M] b.zip [4]\n"
                               "  #7 1x [1M] g.zip [4]\n"
                               "  Total Offered: 2 MB [3]\n");
}

TYPED_TEST(CatalogueTest, ContinuationNotesHangBelowTheirPackOnlyAfterANonNote) {
    Bot& zed = this->bot();
    this->say(zed, {"#5 1x [1M] e.zip", "^- mirror of pack five", "-= welcome =-", "^- mirror of pack six"});
    // Asked again: a header line after numbered packs belongs only to a new list.
    zed.markAsked(this->clock);
    // "x^" counts as a continuation just as "^-" does. The header arrives late yet sorts to the
    // top, and its continuation moves with it as a child.
    this->say(zed, {"** 1 pack **", "x^ more about the header"});
    // The first continuation follows a numbered pack and hangs below it; the second follows a
    // note and becomes a direct entry; the third continues the header.
    EXPECT_EQ(this->picture(), "Zed|dcc [5]\n"
                               "  ** 1 pack ** [3]\n"
                               "    x^ more about the header [3]\n"
                               "  -= welcome =- [3]\n"
                               "  ^- mirror of pack six [3]\n"
                               "  #5 1x [1M] e.zip [4]\n"
                               "    ^- mirror of pack five [3]\n");
}

TYPED_TEST(CatalogueTest, ANoteSimilarToAnyPackUpdatesItAndKeepsItsNumber) {
    Bot& zed = this->bot();
    // The second line wraps the same pack text in "-=" and "=-". It is matched to the entry
    // already held, so the text is replaced as a whole while the number 3 from the first line
    // stays.
    this->say(zed, {"#3 2x [1M] file.zip", "-=#3 2x [1M] file.zip=-"});
    ASSERT_EQ(zed.packs().size(), 1u);
    EXPECT_EQ(zed.packs()[0]->number, 3);
    EXPECT_EQ(zed.packs()[0]->text, "-=#3 2x [1M] file.zip=-");
}

TYPED_TEST(CatalogueTest, HeaderAfterAnOldestNoteIsCreatedEachTime) {
    Bot& zed = this->bot();
    // The note came first and is the oldest entry, so even two identical headers add an entry
    // each: one note and two headers make three. In the worked exchange the header was the oldest
    // entry and was replaced instead.
    this->say(zed, {"-= welcome =-", "** 2 packs **", "** 2 packs **"});
    EXPECT_EQ(zed.packs().size(), 3u);
}

// "Lines per bot" caps each bot: below 52 it counts as 52. A full bot takes no line, no update and
// no chatter; only a status line still reaches the header it holds.
TYPED_TEST(CatalogueTest, AcceptsUpToItsLinesPerBotThenDropsEverythingButStatus) {
    EXPECT_EQ(this->catalogue.linesPerBot(), Catalogue::kDefaultLinesPerBot);
    // The pairs cover both sides of the lower limit: 0 and 51 are raised to 52, while 52 and 60
    // are kept as set.
    struct Case {
        std::size_t set;
        std::size_t cap;
    } cases[] = {{52, 52}, {0, 52}, {51, 52}, {60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Without clearing, `bot()` would hand back the full bot of the previous case. The log
        // outlives the clearing, so its size is noted here and compared later.
        this->catalogue.clear();
        const std::size_t logged = this->host.log().size();
        this->catalogue.setLinesPerBot(c.set);
        EXPECT_EQ(this->catalogue.linesPerBot(), c.cap);
        Bot& zed = this->bot();
        this->say(zed, {"** 3 packs ** 1 of 2 slots open"});
        // The header takes one place, so this loop stops one entry short of the cap: with a cap of
        // 52 it sends #1 to #50 and the bot holds 51.
        for (std::size_t i = 1; i < c.cap - 1; ++i)
            this->say(zed, {"#" + std::to_string(i) + " 1x [1M] f.zip"});
        // With one place left, length decides: two characters are accepted, one or none is
        // refused. Once the bot is full, the same "ab" is refused too.
        EXPECT_TRUE(zed.accepts("ab"));
        EXPECT_FALSE(zed.accepts("a"));
        EXPECT_FALSE(zed.accepts(""));
        this->say(zed, {"#" + std::to_string(c.cap - 1) + " 1x [1M] f.zip"});
        EXPECT_EQ(zed.packs().size(), c.cap);
        EXPECT_FALSE(zed.accepts("ab"));
        // One line for each thing a full bot drops: a new pack, an update to a pack it holds, and
        // chatter.
        this->say(zed, {"#" + std::to_string(c.cap) + " 1x [1M] f.zip", "#1 9x [1M] f.zip", "hello there"});
        EXPECT_EQ(zed.packs().size(), c.cap);
        // Index 1 is pack #1, as the header was sent first and sits at index 0.
        EXPECT_EQ(zed.packs()[1]->text, "#1 1x [1M] f.zip") << "a full bot takes no updates either";
        EXPECT_EQ(this->host.log().size(), logged) << "nor chatter";
        this->say(zed, {"** 3 packs ** 0 of 2 slots open"});
        EXPECT_EQ(zed.packs()[0]->text, "** 3 packs ** 0 of 2 slots open")
            << "the header follows the bot's status";
        EXPECT_EQ(zed.packs().size(), c.cap);
    }
}

TYPED_TEST(CatalogueTest, ShortLinesAndChatterReachOnlyTheLog) {
    Bot& zed = this->bot();
    // Four lines go in and three reach the log. The single "x" is too short and leaves no trace,
    // whereas the two control characters pass the length check and are logged as an empty text.
    // "#0 x" is treated as chatter, not as a pack.
    this->say(zed, {"x", "\x02\x03", "#0 x", "see you at 12:30"});
    EXPECT_EQ(this->host.log(), (std::vector<std::string>{"<Zed|dcc> \r\n", "<Zed|dcc> #0 x\r\n",
                                                          "<Zed|dcc> see you at 12:30\r\n"}));
    EXPECT_EQ(this->picture(), "Zed|dcc [0 dim]\n");
    EXPECT_EQ(this->catalogue.lastActivity(), 0);
}

TYPED_TEST(CatalogueTest, ABotWithOnePackReExpandsOnEveryLineButCountsOnceOnTheBar) {
    this->catalogue.setAutoExpand([] { return true; });
    // The silent second bot keeps the maximum at 2, so a bar that counted lines instead of bots
    // would be seen to move past 1.
    this->catalogue.addBot("#chan", "other");
    Bot& zed = this->bot();
    // Three headers merge into one line: the bar still counts one bot out of two.
    this->say(zed, {"** 3 packs **", "** 2 of 2 slots open **", "** Bandwidth 10kB/s **"});
    ASSERT_EQ(zed.packs().size(), 1u);
    EXPECT_EQ(this->host.progress().position(), 1);
    EXPECT_EQ(this->host.progress().maximum(), 2);
    EXPECT_TRUE(zed.isExpanded());
    // Collapsing by hand first shows that the following lines open the bot again, though it had
    // answered before and the bar must not move for it.
    zed.setExpanded(false);
    this->say(zed, {"** 4 packs **", "hello"});
    EXPECT_EQ(this->host.progress().position(), 1);
    EXPECT_TRUE(zed.isExpanded());
}

// The bar counts the bots that have answered out of the bots known, whatever they say and in
// whatever order they come and go.
TYPED_TEST(CatalogueTest, TheBarCountsAnsweredBotsOutOfKnownBots) {
    // The actions are stored as functions so that each runs in its turn in the loop below;
    // building the table changes nothing in the catalogue.
    struct Step {
        std::string what;
        std::function<void()> act;
        int position;
        int maximum;
    };
    // The state carries over from step to step. When the answered A quits, both numbers drop, from
    // 2 of 3 to 1 of 2; when the silent C quits, the maximum alone drops, to 1 of 1. Neither B's
    // chat nor its one-character line counts as an answer.
    const std::vector<Step> steps = {
        {"three bots",
         [&] {
             this->bot("A|dcc");
             this->bot("B|dcc");
             this->bot("C|dcc");
         },
         0, 3},
        {"A answers with a list",
         [&] {
             this->say(this->bot("A|dcc"), {"** 2 packs **", "#1 1x [1M] a", "#2 1x [1M] b"});
         },
         1, 3},
        {"A says more",
         [&] {
             this->say(this->bot("A|dcc"), {"#3 1x [1M] c", "Total Offered: 3 MB"});
         },
         1, 3},
        {"B only chats",
         [&] {
             this->say(this->bot("B|dcc"), {"hello", "x"});
         },
         1, 3},
        {"B answers", [&] { this->say(this->bot("B|dcc"), {"#1 1x [1M] a"}); }, 2, 3},
        {"the answered A quits", [&] { this->catalogue.removeBot("A|dcc"); }, 1, 2},
        {"the silent C quits", [&] { this->catalogue.removeBot("C|dcc"); }, 1, 1},
        {"D comes and answers", [&] { this->say(this->bot("D|dcc"), {"#1 1x [1M] a"}); }, 2, 2},
        {"clear", [&] { this->catalogue.clear(); }, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(this->host.progress().position(), step.position);
        EXPECT_EQ(this->host.progress().maximum(), step.maximum);
        // The catalogue's own count is compared as well, so the bar and the count cannot drift
        // apart unnoticed.
        EXPECT_EQ(this->catalogue.answeredCount(), step.position);
    }
}

TYPED_TEST(CatalogueTest, DestroyingABotRemovesItsEntriesAndLowersTheRange) {
    Bot& zed = this->bot();
    this->bot("Amy|dcc");
    // The pack has a note hanging below it and a header beside it, so the removal has nested and
    // direct entries to take away.
    this->say(zed, {"#1 5x [1.1M] a.zip", "^- the first file", "** 1 pack **"});
    EXPECT_EQ(this->host.progress().position(), 1);
    // From here on `zed` refers to a bot that is gone and must not be used; the second removal
    // goes by nick and reports false.
    ASSERT_TRUE(this->catalogue.removeBot("Zed|dcc"));
    EXPECT_EQ(this->picture(), "Amy|dcc [0 dim]\n");
    EXPECT_EQ(this->catalogue.botCount(), 1);
    EXPECT_EQ(this->host.progress().maximum(), 1);
    EXPECT_EQ(this->host.progress().position(), 0) << "the bot that answered is gone";
    EXPECT_FALSE(this->catalogue.removeBot("Zed|dcc"));
    this->catalogue.clear();
    EXPECT_EQ(this->picture(), "");
    EXPECT_EQ(this->host.progress().maximum(), 0);
    EXPECT_EQ(this->host.progress().position(), 0);
    // The tree went in one step; the catalogue and the tree go on as new.
    this->say(this->bot("Amy|dcc"), {"#1 5x [1.1M] a.zip"});
    EXPECT_EQ(this->catalogue.botCount(), 1);
    EXPECT_EQ(this->host.progress().position(), 1);
    EXPECT_EQ(this->host.progress().maximum(), 1);
    EXPECT_TRUE(this->catalogue.removeBot("Amy|dcc"));
    EXPECT_EQ(this->picture(), "");
}

// Four calls must leave no entry and no log line: a nick in the wrong case, an empty nick, an
// empty text and an unknown nick. The last call sends the same pack line under the exact nick and
// is stored, so the line itself was not the reason.
TYPED_TEST(CatalogueTest, ChannelTextReachesOnlyKnownNicksExactly) {
    Bot& zed = this->bot();
    this->catalogue.onChannelText("zed|dcc", "#1 5x [1.1M] a.zip");
    this->catalogue.onChannelText("", "#1 5x [1.1M] a.zip");
    this->catalogue.onChannelText("Zed|dcc", "");
    this->catalogue.onChannelText("Stranger", "hello there");
    EXPECT_TRUE(zed.packs().empty());
    EXPECT_TRUE(this->host.log().empty());
    this->catalogue.onChannelText("Zed|dcc", "#1 5x [1.1M] a.zip");
    EXPECT_EQ(zed.packs().size(), 1u);
}

TYPED_TEST(CatalogueTest, AddingAKnownNickKeepsTheBot) {
    Bot& first = this->bot();
    // The highlight mark comes with the second call, but the bot keeps what it got from the first:
    // the same object, still counted once and not bold.
    Bot& again = this->catalogue.addBot("^HIGHLIGHT^", "Zed|dcc");
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(this->catalogue.botCount(), 1);
    EXPECT_EQ(this->picture(), "Zed|dcc [0 dim]\n");
}

} // namespace
