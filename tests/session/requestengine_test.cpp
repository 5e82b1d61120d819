// The request engine against a client played by hand: what each answer of a bot does to a request,
// when requests go out, and how a request moves to another bot's copy. Bots answer with lines as
// iroffer and iroffer-dinoex print them, read by the real parser.

#include "session/requestengine.h"
#include "tests/support/fakeircclient.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using packhound::test::FakeIrcClient;

namespace {

// Drives a RequestEngine with a recording client, a clock that moves only when a test adds to now,
// and lookups that return whatever the fixture holds. A test makes a request with get(), lets
// tick() send what is due, and plays the bot with say(), which runs the text through parseBotLine.
// Results show in the request's state, in the commands that sent() drains, and in the changes and
// log text collected by the view. Most tests therefore follow one rhythm: advance now, tick, read
// what was sent, answer.
constexpr const char* kQueued =
    "** All Slots Full, Added you to the main queue for pack 5 (\"Film.mkv\") in position 3. "
    "To Remove yourself at a later time type \"/MSG Bot XDCC REMOVE 5\".";
// Names the file but no pack number, and gives both a position and a total.
constexpr const char* kReminder =
    "Queued 0h12m for \"Film.mkv\", in position 2 of 4. 0h30m or 1.2GB remaining.";
constexpr const char* kSending = "** Sending you pack #5 (\"Film.mkv\"), which is 700MB. (resume supported)";
// States no wait, so the engine falls back on rules.retryDelay.
constexpr const char* kQueueFull = "** All Slots Full, Main queue of size 10 is Full, Try Again Later";
// The 15 minutes become 900 seconds, in place of the default delay.
constexpr const char* kNoNewConnections =
    "** The Owner Has Requested That No New Connections Are Made In The Next 15 Minutes";
// Carries no number; it is counted as a wait of 24 hours.
constexpr const char* kTomorrow =
    "** Sorry, I have exceeded my transfer limit for today.  Try again tomorrow.";
// Reads like a refusal but means that the bot already holds the request, so it ends up as queued.
constexpr const char* kDuplicate =
    "** You can only have 1 transfer at a time, Denied, You already have that item queued.";
constexpr const char* kNoSuchPack = "** Invalid Pack Number, Try Again";
constexpr const char* kKnownChannel = "** XDCC SEND denied, you must be on a known channel to request a pack";
constexpr const char* kClosed = "** Closing Connection: DCC Timeout (180 Sec Timeout)";
constexpr const char* kCompleted =
    "** Transfer Completed (7 KB, 0.001 sec, 7000.0 KB/sec, md5sum: 7b441f115f18f3330ac6fdc501c28ab1)";

class RequestEngineTest : public ::testing::Test {
protected:
    RequestEngineTest() {
        client.poll();
        // In seconds, as is now. The steps of 2, 180 and 299 + 1 in the tests below are worked out
        // from these values.
        rules.spacing = 2;
        rules.replyTimeout = 300;
        rules.retryDelay = 180;
    }

    // Built on first use, so a test can still set rules before the engine is given them.
    // Constructing it with the fixture would fix the defaults.
    RequestEngine& engine() {
        if (!m_engine) {
            RequestLookup lookup;
            // Reads the member at the time of the call, so copies that a test adds halfway are
            // found by the next search.
            lookup.copies = [this](const Request&) { return copies; };
            lookup.channelOf = [this](std::string_view) { return channel; };
            RequestEngineView view;
            // Stores a copy of the request at each change, which keeps the history after the
            // engine has moved on.
            view.changed = [this](const Request& request) { seen.push_back(request); };
            view.log = [this](std::string_view text) { logged += text; };
            m_engine.emplace(
                client, [this] { return now; }, rules, lookup, view);
        }
        return *m_engine;
    }
    void say(const std::string& nick, const std::string& text) {
        // Hands over both the raw line and its parsed form, as onBotLine expects the two together.
        engine().onBotLine(nick, text, parseBotLine(text));
    }
    // The id must belong to a request the engine knows, as the result of find() is dereferenced
    // unchecked.
    const Request& request(std::int64_t id) { return *engine().find(id); }
    /// A request for pack 5 of "Bot" that the bot was asked for.
    std::int64_t asked() {
        // get() only enters the request; the tick sends it. This needs a free bot and a finished
        // pause, or the state check fails. The size range runs from 734003200 to 735051776 bytes,
        // the span that a rounded 700M can stand for.
        const std::int64_t id = engine().get("Bot", 5, "Film.mkv", ByteRange{700u << 20, 701u << 20});
        engine().tick();
        EXPECT_EQ(request(id).state, RequestState::Asked);
        return id;
    }
    // Swapping empties the record, so each call returns only what went out since the last one.
    // Tests also call it just to discard commands they do not check.
    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        lines.swap(client.commands);
        return lines;
    }

    FakeIrcClient client;
    RequestRules rules;
    std::int64_t now = 1000;
    std::vector<RequestCopy> copies;
    // The answer for any nick, until a test changes it.
    std::string channel = "#films";
    std::vector<Request> seen;
    // All log pieces joined together; tests search it for whole lines with their line ends.
    std::string logged;

private:
    // Declared last and so destroyed first, while the client and the members its callbacks use
    // still exist.
    std::optional<RequestEngine> m_engine;
};

TEST_F(RequestEngineTest, EachAnswerOfTheBotMovesTheRequestAsItSays) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        RequestState state;
        // Relative here; the check adds now to it.
        std::int64_t notBefore; // seconds after the answer; 0 for none
        std::string reason;
    };
    // Twelve hours lie between the two waits tested: 15 minutes is accepted, 24 hours makes the
    // engine give up. It has to be set before asked() builds the engine.
    rules.longestWait = 12 * 60 * 60;
    const Case cases[] = {
        {"queued with a position", {kQueued}, RequestState::Queued, 0, ""},
        {"a reminder moves the position", {kQueued, kReminder}, RequestState::Queued, 0, ""},
        {"a bot that holds it already", {kDuplicate}, RequestState::Queued, 0, ""},
        {"sending", {kSending}, RequestState::Sending, 0, ""},
        {"queued, then sending", {kQueued, kSending}, RequestState::Sending, 0, ""},
        {"sending, then completed", {kSending, kCompleted}, RequestState::Done, 0, ""},
        {"retry without a wait",
         {kQueueFull},
         RequestState::Waiting,
         180,
         "All Slots Full, Main queue of size 10 is Full, Try Again Later"},
        {"retry after the bot's wait",
         {kNoNewConnections},
         RequestState::Waiting,
         900,
         "The Owner Has Requested That No New Connections Are Made In The Next 15 Minutes"},
        {"a wait beyond the longest",
         {kTomorrow},
         RequestState::GivenUp,
         0,
         "Sorry, I have exceeded my transfer limit for today.  Try again tomorrow. (a wait of 24 hours)"},
        {"no such pack", {kNoSuchPack}, RequestState::Failed, 0, "no such pack"},
        {"closed", {kSending, kClosed}, RequestState::Failed, 0, "DCC Timeout (180 Sec Timeout)"},
        {"the client's get failed",
         {kSending, "FILEFAIL"},
         RequestState::Failed,
         0,
         "the transfer broke off"},
        {"a get failed before any sending", {kQueued, "FILEFAIL"}, RequestState::Queued, 0, ""},
        {"chatter changes nothing",
         {"Hello there!", "** 24 packs **  2 of 3 slots open"},
         RequestState::Asked,
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RequestCopy> none;
        // Without copies there is nowhere to move, so each failure stays visible at "Bot".
        copies.swap(none);
        const std::int64_t id = asked();
        for (const std::string& line : c.lines) {
            // Not a line from a bot but a marker for the client's own report of a broken get. It
            // fails a request that is sending and leaves a queued one alone.
            if (line == "FILEFAIL")
                engine().onPackFailed("Bot");
            else
                say("Bot", line);
        }
        EXPECT_EQ(request(id).state, c.state);
        EXPECT_EQ(request(id).notBefore, c.notBefore == 0 ? 0 : now + c.notBefore);
        EXPECT_EQ(request(id).reason, c.reason);
        // Each case ends its request, so the next one finds the bot free.
        engine().cancel(id);
        // Longer than the pause of 2 seconds, so the next request can go out on its first tick.
        now += 10;
    }
}

TEST_F(RequestEngineTest, AQueuedRequestFollowsItsPositionAndIsNeverAskedAgain) {
    const std::int64_t id = asked();
    ASSERT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc send #5"});
    say("Bot", kQueued);
    EXPECT_EQ(request(id).position, 3u);
    // The first answer names a position but no queue length; the reminder fills in the 4.
    EXPECT_EQ(request(id).of, std::nullopt);
    say("Bot", kReminder);
    EXPECT_EQ(request(id).position, 2u);
    EXPECT_EQ(request(id).of, 4u);
    // Far beyond the reply time-out and any nag delay: a queued request only waits.
    for (int i = 0; i < 100; ++i) {
        // Adds up to 6000 seconds, twenty times the reply time-out.
        now += 60;
        engine().tick();
    }
    EXPECT_EQ(request(id).state, RequestState::Queued);
    EXPECT_TRUE(sent().empty());
    // Another bot's words do not touch it.
    say("Other", kNoSuchPack);
    EXPECT_EQ(request(id).state, RequestState::Queued);
    // The nick's case is the client's.
    engine().onPackArrived("BOT");
    // Finished straight from the queue: the arrival counts even though no sending line was seen.
    EXPECT_EQ(request(id).state, RequestState::Done);
    EXPECT_NE(logged.find("\"Film.mkv\" is queued at Bot in position 3.\r\n"), std::string::npos) << logged;
}

TEST_F(RequestEngineTest, ARetryAsksAgainAfterExactlyTheBotsWait) {
    const std::int64_t id = asked();
    sent();
    say("Bot", kNoNewConnections);
    // One second short of the 900 that the bot asked for, then exactly on it.
    now += 899;
    engine().tick();
    EXPECT_TRUE(sent().empty());
    now += 1;
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc send #5"});
    EXPECT_EQ(request(id).state, RequestState::Asked);
}

TEST_F(RequestEngineTest, ABotThatStaysSilentLosesTheRequestToACopyAndEachCopyIsTriedOnce) {
    // Listed in a different order from the one expected. "Free" has one open slot, "Slow" none and
    // five waiting, and "Busy" tells neither; its 900 gets earn it nothing.
    copies = {{"Slow", 9, "Film.mkv", std::nullopt, 0u, 5u, 100},
              {"Busy", 2, "Film.mkv", std::nullopt, std::nullopt, std::nullopt, 900},
              {"Free", 7, "Film.mkv", std::nullopt, 1u, 0u, 3}};
    const std::int64_t id = asked();
    sent();
    now += 299;
    engine().tick();
    EXPECT_EQ(request(id).state, RequestState::Asked);
    now += 1;
    // This one tick both notices the time-out and sends to the new bot.
    engine().tick();
    // Free slot first, whatever its gets; it goes out at once, as the pause since the last
    // request is long over.
    EXPECT_EQ(request(id).bot, "Free");
    EXPECT_EQ(request(id).pack, 7u);
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Free xdcc send #7"});
    EXPECT_NE(logged.find("Request for \"Film.mkv\" moves from Bot to Free: no answer in 5 minutes.\r\n"),
              std::string::npos)
        << logged;
    // Then the shortest known queue, then the rest.
    say("Free", kNoSuchPack);
    EXPECT_EQ(request(id).bot, "Slow");
    // A move leaves the request waiting, so the pause has to pass before the next bot is asked.
    now += 2;
    engine().tick();
    say("Slow", kClosed);
    EXPECT_EQ(request(id).bot, "Busy");
    now += 2;
    engine().tick();
    say("Busy", kNoSuchPack);
    // Every other bot had its turn: the request ends with the last bot's reason.
    EXPECT_EQ(request(id).state, RequestState::Failed);
    EXPECT_EQ(request(id).reason, "no such pack");
    // The first bot counts as tried too, and the order is the order of asking.
    EXPECT_EQ(request(id).tried, (std::vector<std::string>{"Bot", "Free", "Slow", "Busy"}));
}

TEST_F(RequestEngineTest, ARetryMovesAtOnceOnlyToACopyWithAFreeSlot) {
    // No slot free and one waiting: a place to go after a failure, but no better than waiting at
    // the first bot.
    copies = {{"Queue", 3, "Film.mkv", std::nullopt, 0u, 1u, 50}};
    const std::int64_t id = asked();
    say("Bot", kQueueFull);
    EXPECT_EQ(request(id).bot, "Bot");
    EXPECT_EQ(request(id).state, RequestState::Waiting);

    // Joins the copies while the request waits; it is looked at when the bot refuses the second
    // time.
    copies.push_back({"Open", 4, "Film.mkv", std::nullopt, 2u, 0u, 1});
    now += 180;
    engine().tick();
    say("Bot", kQueueFull);
    EXPECT_EQ(request(id).bot, "Open");
    EXPECT_EQ(request(id).pack, 4u);
}

TEST_F(RequestEngineTest, WithoutFailoverARequestEndsAtItsBot) {
    copies = {{"Free", 7, "Film.mkv", std::nullopt, 1u, 0u, 3}};
    // Set before the engine exists, so it is the default for new requests; setFailover() below
    // overrides it for one of them.
    rules.failover = false;
    const std::int64_t id = asked();
    say("Bot", kNoSuchPack);
    EXPECT_EQ(request(id).state, RequestState::Failed);
    EXPECT_EQ(request(id).bot, "Bot");

    // Turned on for one request, it moves.
    const std::int64_t other = engine().get("Bot", 6, "Other.mkv", std::nullopt);
    ASSERT_TRUE(engine().setFailover(other, true));
    now += 2;
    engine().tick();
    // The same words from the same bot now apply to the second request, as the first has already
    // ended.
    say("Bot", kNoSuchPack);
    EXPECT_EQ(request(other).bot, "Free");
}

TEST_F(RequestEngineTest, RequestsGoOutOneBotAtATimeWithinTheBoundAndThePause) {
    // Counts requests open at bots, not those still waiting here.
    rules.maxTransfers = 2;
    const std::int64_t a1 = engine().get("A", 1, "a1", std::nullopt);
    const std::int64_t a2 = engine().get("A", 2, "a2", std::nullopt);
    const std::int64_t b1 = engine().get("B", 1, "b1", std::nullopt);
    const std::int64_t c1 = engine().get("C", 1, "c1", std::nullopt);
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg A xdcc send #1"});
    // Within the pause nothing else goes out.
    now += 1;
    engine().tick();
    EXPECT_TRUE(sent().empty());
    // A's second pack waits for A; B goes next.
    now += 1;
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg B xdcc send #1"});
    // Two are open: C waits however long it takes.
    now += 100;
    engine().tick();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(request(c1).state, RequestState::Waiting);
    // A finishes its first pack: its second goes out before C, as it is older.
    say("A", kSending);
    // The arrival frees both the bot and one of the two places. The tick needs no further time, as
    // the last request went out 100 seconds ago.
    engine().onPackArrived("A");
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg A xdcc send #2"});
    EXPECT_EQ(request(a1).state, RequestState::Done);
    EXPECT_EQ(request(a2).state, RequestState::Asked);
    EXPECT_EQ(request(b1).state, RequestState::Asked);
}

TEST_F(RequestEngineTest, NothingGoesOutWhileTheClientIsOffTheNetwork) {
    client.connected = false;
    // Repeats the constructor's step after the flag has changed, before the engine ticks again.
    client.poll();
    const std::int64_t id = engine().get("Bot", 5, "Film.mkv", std::nullopt);
    engine().tick();
    EXPECT_TRUE(sent().empty());
    client.connected = true;
    client.poll();
    // The request was kept while offline and goes out without being entered anew.
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc send #5"});
    EXPECT_EQ(request(id).state, RequestState::Asked);
}

TEST_F(RequestEngineTest, ADemandToBeOnAChannelIsMetOnceThenTheRequestMovesOn) {
    copies = {{"Free", 7, "Film.mkv", std::nullopt, 1u, 0u, 3}};
    const std::int64_t id = asked();
    sent();
    say("Bot", kKnownChannel);
    // The channel comes from channelOf; the request then waits at the same bot instead of moving.
    EXPECT_EQ(sent(), std::vector<std::string>{"/join #films"});
    EXPECT_EQ(request(id).state, RequestState::Waiting);
    now += 2;
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc send #5"});
    say("Bot", kKnownChannel);
    // A second demand after joining means that the join did not help, so no further join is sent
    // and the copy is used.
    EXPECT_EQ(request(id).bot, "Free");
    EXPECT_TRUE(sent().empty());

    // A channel that would change the command is never joined.
    engine().cancel(id);
    // The blank would carry more text into the /join command, so the engine must refuse the name
    // as a whole.
    channel = "#a /quit";
    const std::int64_t other = engine().get("Other", 1, "x", std::nullopt);
    // Otherwise the refusal would move the request to "Free" and hide the outcome at this bot.
    engine().setFailover(other, false);
    now += 2;
    engine().tick();
    sent();
    say("Other", kKnownChannel);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(request(other).state, RequestState::Failed);
}

TEST_F(RequestEngineTest, CancellingLeavesTheBotsQueueAndRetryStartsAfresh) {
    copies = {{"Free", 7, "Film.mkv", std::nullopt, 1u, 0u, 3}};
    const std::int64_t id = asked();
    say("Bot", kQueued);
    sent();
    ASSERT_TRUE(engine().cancel(id));
    // The place in the bot's queue has to be given up as well, or the bot would send a file nobody
    // waits for.
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc remove #5"});
    EXPECT_EQ(request(id).state, RequestState::GivenUp);
    EXPECT_EQ(request(id).reason, "cancelled");
    // A request that has ended cannot be cancelled twice.
    EXPECT_FALSE(engine().cancel(id));

    ASSERT_TRUE(engine().retry(id));
    now += 2;
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc send #5"});
    // By hand, to the other copy, leaving the first bot's queue.
    say("Bot", kQueued);
    ASSERT_TRUE(engine().tryAnotherCopy(id));
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Bot xdcc remove #5"});
    EXPECT_EQ(request(id).bot, "Free");
    // With "Bot" and "Free" both used there is no candidate left, so the call reports false.
    EXPECT_FALSE(engine().tryAnotherCopy(id)) << "every copy was tried";
    EXPECT_FALSE(engine().retry(999));
}

TEST_F(RequestEngineTest, KeptRequestsComeBackWaitingAndNewIdsFollowThem) {
    Request queued;
    queued.id = 7;
    queued.state = RequestState::Queued;
    queued.bot = "Bot";
    queued.pack = 5;
    queued.position = 2;
    // Copies the position as well, so the two kept requests differ only in id and state.
    Request done = queued;
    done.id = 3;
    done.state = RequestState::Done;
    engine().restore({queued, done});
    ASSERT_EQ(engine().requests().size(), 2u);
    // Given as 7 and 3, held in order of id.
    EXPECT_EQ(engine().requests()[0].id, 3);
    EXPECT_EQ(request(7).state, RequestState::Waiting);
    // A place in a queue is not trusted across a restart: the request waits to be asked again and
    // its old position is dropped. A finished one stays as it was.
    EXPECT_EQ(request(7).position, std::nullopt);
    EXPECT_EQ(request(3).state, RequestState::Done);
    // One above the highest id restored, so old and new requests cannot share a number.
    EXPECT_EQ(engine().get("Bot", 1, "", std::nullopt), 8);
    // A nick that would change the command makes no request.
    EXPECT_EQ(engine().get("Bot /quit", 1, "", std::nullopt), 0);
}

TEST_F(RequestEngineTest, EveryChangeIsToldAndNamedInTheLog) {
    const std::int64_t id = asked();
    say("Bot", kQueued);
    say("Bot", kReminder);
    say("Bot", kReminder); // no change: nothing told
    say("Bot", kSending);
    engine().onPackArrived("Bot");
    std::vector<RequestState> states;
    for (const Request& r : seen) {
        EXPECT_EQ(r.id, id);
        states.push_back(r.state);
    }
    // Queued appears twice because the first reminder moved the position from 3 to 2; the
    // identical second one adds nothing.
    EXPECT_EQ(states,
              (std::vector<RequestState>{RequestState::Waiting, RequestState::Asked, RequestState::Queued,
                                         RequestState::Queued, RequestState::Sending, RequestState::Done}));
    EXPECT_EQ(requestStateName(RequestState::GivenUp), "given-up");
    // Relies on GivenUp being the last state; one added after it would not be covered by this
    // loop.
    for (int s = 0; s <= static_cast<int>(RequestState::GivenUp); ++s) {
        const auto state = static_cast<RequestState>(s);
        EXPECT_EQ(requestStateFromName(requestStateName(state)), state);
    }
    // The reason text of a cancelled request, not the name of a state.
    EXPECT_EQ(requestStateFromName("cancelled"), std::nullopt);
    EXPECT_NE(logged.find("\"Film.mkv\" arrived from Bot.\r\n"), std::string::npos) << logged;
}

} // namespace
