// Client events: how a poke's topic, item and data become an event, and the dispatch by name.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// Writes every call as one string into one list, so a comparison checks the order between
// different kinds of call too. The brackets make an empty argument or a stray space visible.
class RecordingHandler final : public ClientEventHandler {
public:
    void onChannelText(std::string_view nick, std::string_view text) override {
        calls.push_back("text [" + std::string(nick) + "] [" + std::string(text) + "]");
    }
    void onUserJoined(std::string_view channel, std::string_view nick) override {
        calls.push_back("join [" + std::string(channel) + "] [" + std::string(nick) + "]");
    }
    void onUserQuit(std::string_view nick) override { calls.push_back("quit [" + std::string(nick) + "]"); }
    void onPackArrived(std::string_view nick) override { calls.push_back("arrived [" + std::string(nick) + "]"); }
    // Public because the test's log callback writes into the same list, which puts log lines and
    // calls in one sequence.
    std::vector<std::string> calls;
};

// Names must match exactly: lower case, mixed case or a trailing space makes an event unknown. An
// unknown event calls nobody and logs nothing.
TEST(ClientEventTest, DispatchActsByExactNameAndAcknowledgesEverything) {
    struct Case {
        ClientEvent event;
        std::vector<std::string> calls;
    };
    // For a join, the event's nick is the bot and its text is the channel, while the handler takes
    // the channel first; the expected string shows them swapped. FILEDONE is the one event here
    // that both logs and calls a handler.
    const std::vector<Case> cases = {
        {{"IRCTEXT", "XBot", "#1 5x [1.2M] some file"}, {"text [XBot] [#1 5x [1.2M] some file]"}},
        {{"IRCJOIN", "XBot", "#chan"}, {"join [#chan] [XBot]"}},
        {{"IRCQUIT", "XBot", "ignored"}, {"quit [XBot]"}},
        {{"NAGTTL", "XBot", "ignored"}, {"log [Nags timed out for XBot\r\n]"}},
        {{"FILEDONE", "XBot", ""}, {"log [Pack get completed from XBot\r\n]", "arrived [XBot]"}},
        {{"FILEFAIL", "XBot", ""}, {"log [Pack get from XBot failed!\r\n]"}},
        {{"irctext", "XBot", "hello"}, {}},
        {{"IRCTEXT ", "XBot", "hello"}, {}},
        {{"Nagttl", "XBot", ""}, {}},
        {{"", "XBot", "hello"}, {}},
        {{"SOMETHING", "XBot", "hello"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.name);
        // Two subscribers: each hears every event, in the order they subscribed, after its log line.
        RecordingHandler first;
        RecordingHandler second;
        // Made after both handlers and so destroyed before them, which keeps the subscribed
        // references valid for its whole life.
        ClientEventDispatcher events([&first](std::string_view text) { first.calls.push_back("log [" + std::string(text) + "]"); });
        events.subscribe(first);
        events.subscribe(second);
        // The answer is 1 for unknown events as well, so it says that the event was received and
        // not that anything was done.
        EXPECT_EQ(events.dispatch(c.event), 1);
        EXPECT_EQ(first.calls, c.calls);
        std::vector<std::string> heard;
        // Only the first handler's list is tied to the log callback, so log lines are taken out of
        // what the second is expected to hear.
        for (const std::string& call : c.calls) {
            if (!call.starts_with("log "))
                heard.push_back(call);
        }
        EXPECT_EQ(second.calls, heard);
    }
}

TEST(ClientEventTest, APokeBecomesAnEventWithCutNamesAndTheTextUpToTheFirstNul) {
    // One character more than the 255 that a name may keep.
    const std::string longName(256, 'x');
    // The data is a pointer with a length, because a std::string built from the bare literal would
    // already stop at the first NUL and hide what is tested.
    struct Case {
        const char* what;
        std::string topic, item;
        const char* data;
        std::size_t length;
        ClientEvent expected;
    };
    // The text ends at the first NUL or at the given length, whichever comes first: "abcdef" with
    // length 3 gives "abc", although its terminator lies further on. A null pointer with length 0
    // gives empty text.
    const std::vector<Case> cases = {
        {"NUL in the middle", "IRCTEXT", "XBot", "abc\0def", 7, {"IRCTEXT", "XBot", "abc"}},
        {"no NUL", "IRCTEXT", "XBot", "abcdef", 6, {"IRCTEXT", "XBot", "abcdef"}},
        {"NUL first", "IRCTEXT", "XBot", "\0abc", 4, {"IRCTEXT", "XBot", ""}},
        {"no data", "IRCQUIT", "XBot", nullptr, 0, {"IRCQUIT", "XBot", ""}},
        {"the length bounds the text", "IRCTEXT", "XBot", "abcdef", 3, {"IRCTEXT", "XBot", "abc"}},
        {"names of 256 are cut to 255",
         longName,
         longName,
         "t",
         1,
         {std::string(255, 'x'), std::string(255, 'x'), "t"}},
        {"names of 255 stay", std::string(255, 'y'), "XBot", "t", 1, {std::string(255, 'y'), "XBot", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClientEvent event = makeClientEvent(c.topic, c.item, c.data, c.length);
        EXPECT_EQ(event.name, c.expected.name);
        EXPECT_EQ(event.nick, c.expected.nick);
        EXPECT_EQ(event.text, c.expected.text);
    }
}

// Runs the dispatcher, a real catalogue and the headless host together. Text counts only for a
// nick that the catalogue already holds.
TEST(ClientEventTest, TheHeadlessCatalogueTakesTextOfItsBotsAndLogsTheReports) {
    HeadlessHost host;
    Catalogue catalogue(host, [] { return 1000; });
    ClientEventDispatcher events([&host](std::string_view text) { host.appendLog(text); });
    events.subscribe(catalogue);
    catalogue.addBot("#chan", "XBot");

    events.dispatch({"IRCTEXT", "XBot", "#1 5x [1.2M] some file"});
    // This offer is well formed, but its sender is no bot in the catalogue, so it must not show up
    // in the tree below.
    events.dispatch({"IRCTEXT", "Chatter", "#2 5x [1.2M] other file"});
    events.dispatch({"IRCJOIN", "XBot", "#chan"});
    events.dispatch({"IRCQUIT", "Nobody", ""});
    events.dispatch({"NAGTTL", "XBot", ""});

    // The tree has the nick on a line of its own, then each pack with two spaces, its number, a
    // tab and its text.
    EXPECT_EQ(formatTree(catalogue), "XBot\n  1\t#1 5x [1.2M] some file\n");
    ASSERT_FALSE(host.log().empty());
    EXPECT_EQ(host.log().back(), "Nags timed out for XBot\r\n");
    // The join of a bot already listed adds no second one, and the quit of an unknown nick removes
    // nothing.
    EXPECT_EQ(catalogue.botCount(), 1);
}

} // namespace
