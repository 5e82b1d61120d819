// packhound-cli remote as a script runs it, against the window running offscreen with a fake IRC
// client: the real program as a process, over the test's session bus.

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/offerlistfile.h"
#include "control/controlnames.h"
#include "mainwindow/activitylog.h"
#include "tests/control/clirun.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/fakeircclient.h"

#include <QDBusConnection>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// Reads the literals as UTF-8, so that a nick such as Zoë|dcc reaches the command line as the same
// characters that stand in this file.
QStringList words(std::initializer_list<const char*> list) {
    QStringList args;
    for (const char* word : list)
        args.append(QString::fromUtf8(word));
    return args;
}

// Joins a command line for failure messages, so that a failing row of a table can be told from the
// others.
std::string joined(const QStringList& args) {
    return args.join(QLatin1Char(' ')).toStdString();
}

// Runs a real window in this process with a fake client behind it and three bots already in the
// catalogue. The CLI runs as a child process, and runRemote keeps this process's event loop
// turning, which is what lets the window answer it.
class RemoteTest : public WindowFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base only returns from the base's SetUp; the macro makes this one
        // stop too, before a window is built on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        window = std::make_unique<MainWindow>(windowOptions(client));
        window->start();
        say("Alpha|dcc", {"** 3 packs ** 0 of 1 slot open, Queue: 3/10", "#1 5x [700M] Show.S01E01.mkv",
                          "#2 1x [4K] readme.txt", "#3 12x [1.2G] Café.Night.City.S01E03.mkv"});
        // Pack numbers belong to a bot: #4 exists here but not at Alpha|dcc, which the test of
        // unknown packs relies on.
        say("Beta|dcc", {"#4 2x [1.2G] Show.S01E01.1080p.mkv", "#7 0x [350M] Show.S01E02.mkv",
                         "#8 3x [2.1G] Москва.Ночью.mkv", "Type /msg Beta|dcc xdcc info #N for details"});
        // A nick in Latin-1 bytes, as some networks' bots have.
        say("Zo\xeb|dcc", {"#2 9x [700M] show.s01e01.MKV", "#5 1x [12K] ÉTÉ.txt"});
    }

    // Puts the lines straight into the catalogue, past the session's events; botSays takes the
    // event path instead.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        window->catalogue().addBot("#chan", nick);
        for (const auto& line : lines)
            window->catalogue().onChannelText(nick, line);
    }
    /// What the bot says to the client, through the events a poke brings.
    void botSays(std::string_view nick, const std::string& text) {
        // The size counts the terminating NUL that c_str() guarantees, so "abc" is passed as 4
        // bytes.
        window->session().events().dispatch(makeClientEvent("IRCTEXT", nick, text.c_str(), text.size() + 1));
    }

    // As a member of the derived class it is destroyed before the members of WindowFixture, which
    // it was built from.
    std::unique_ptr<MainWindow> window;
    // Null until SetUp passes it to windowOptions; the tests read the commands sent to the IRC
    // client through it.
    FakeIrcClient* client = nullptr;
};

// Runs each query twice, once over a file written from the catalogue and once against the live
// window, and wants the same bytes from both, row order included.
TEST_F(RemoteTest, SearchPrintsWhatSearchPrintsForTheCatalogueSaved) {
    const QString file = dir.filePath(QStringLiteral("catalogue.pax"));
    {
        // The inner scope closes the stream, so the whole file is on disk before the CLI opens it.
        std::ofstream out(file.toStdString(), std::ios::binary);
        writeOfferList(out, window->catalogue());
    }
    // A null sort leaves the --sort option out, which compares the default order as well.
    const struct {
        const char* query;
        const char* sort;
    } cases[] = {
        {"", nullptr},
        {"show", nullptr},
        {"show", "gets"},
        {"show", "size"},
        {"show", "bot"},
        {"show", "pack"},
        {"show", "name"},
        {"CAFE night", nullptr},
        {"москва", nullptr},
        {"ete", nullptr},
        {">1G -1080p", nullptr},
        {"bot:zoë|dcc", "pack"},
        {"/s01e0[12]/", "size"},
        {"\"night city\"", nullptr},
        {"nothing-like-this", nullptr},
    };
    for (const auto& c : cases) {
        QStringList options;
        if (c.sort != nullptr)
            options = {QStringLiteral("--sort"), QString::fromUtf8(c.sort)};
        const CliRun saved =
            runCli(QStringList{QStringLiteral("search"), QString::fromUtf8(c.query), file} + options);
        const CliRun running =
            runRemote(QStringList{QStringLiteral("search"), QString::fromUtf8(c.query)} + options);
        EXPECT_EQ(saved.exitCode, 0) << c.query << ": " << saved.err.toStdString();
        EXPECT_EQ(running.exitCode, 0) << c.query << ": " << running.err.toStdString();
        EXPECT_EQ(running.out, saved.out) << c.query << " " << (c.sort ? c.sort : "");
        EXPECT_TRUE(running.err.isEmpty()) << running.err.toStdString();
    }
    // The comparison proves little unless the lines are there, every offer in them.
    const CliRun all = runRemote({QStringLiteral("search"), QString()});
    // One line per offer: 3 from Alpha|dcc, 3 from Beta|dcc and 2 from the Latin-1 nick make 8.
    EXPECT_EQ(all.out.count('\n'), 8);
    // The columns are nick, pack, gets, bytes and name. The nick's single byte EB comes out as
    // UTF-8 C3 AB, and 12K is 12 * 1024 = 12288.
    EXPECT_TRUE(all.out.contains("Zo\xc3\xab|dcc\t5\t1\t12288\t\xc3\x89T\xc3\x89.txt\n"))
        << all.out.toStdString();
    // 700M is 700 * 1048576 = 734003200 bytes.
    EXPECT_TRUE(all.out.contains("Alpha|dcc\t1\t5\t734003200\tShow.S01E01.mkv\n")) << all.out.toStdString();
}

TEST_F(RemoteTest, GetPrintsTheIdAndRequestsFollowTheBotsUntilCancelled) {
    // The pack is taken with or without '#', and the nick in any case: beta|DCC is listed below as
    // Beta|dcc. The ids count up from 1 in the order of the calls.
    const struct {
        QStringList args;
        const char* id;
    } gets[] = {
        {words({"get", "Alpha|dcc", "#1"}), "1\n"},
        {words({"get", "beta|DCC", "7"}), "2\n"},
        {words({"get", "Zoë|dcc", "#5"}), "3\n"},
    };
    for (const auto& get : gets) {
        const CliRun run = runRemote(get.args);
        EXPECT_EQ(run.exitCode, 0) << joined(get.args) << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, get.id) << joined(get.args);
    }
    // Oldest first, with the name and size the catalogue shows and the nick as the search prints it.
    EXPECT_EQ(runRemote({QStringLiteral("requests")}).out,
              "1\twaiting\tAlpha|dcc\t1\tShow.S01E01.mkv\t\n"
              "2\twaiting\tBeta|dcc\t7\tShow.S01E02.mkv\t\n"
              "3\twaiting\tZo\xc3\xab|dcc\t5\t\xc3\x89T\xc3\x89.txt\t\n");
    // Fatal when null, because the next check dereferences the result.
    ASSERT_NE(window->session().requests().find(1), nullptr);
    // The list rounds to whole megabytes, so 700M stands for anything from 699.5M to 700.5M:
    // 734003200 less and plus 524288.
    EXPECT_EQ(window->session().requests().find(1)->bytes, (ByteRange{733478912, 734527488}))
        << "the size the list printed";

    // The requests were only waiting until now; the tick is what sends the command to the bot. The
    // check looks anywhere among the commands, so the order between the bots stays open.
    window->tick();
    EXPECT_NE(std::find(client->commands.begin(), client->commands.end(), "/msg Alpha|dcc xdcc send #1"),
              client->commands.end());
    // The bot's notice moves the request from waiting to queued, and "position 2 of 10" becomes
    // 2/10 in the last column, which was empty before.
    botSays("Alpha|dcc", "Queued 0h0m for \"Show.S01E01.mkv\", in position 2 of 10. 0h9m or more remaining.");
    CliRun run = runRemote({QStringLiteral("requests")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("1\tqueued\tAlpha|dcc\t1\tShow.S01E01.mkv\t2/10\n"))
        << run.out.toStdString();

    run = runRemote({QStringLiteral("cancel"), QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // No tick is called between the cancel and this check: the remove command has to be the latest
    // one sent by the time the CLI has returned.
    EXPECT_EQ(client->commands.back(), "/msg Alpha|dcc xdcc remove #1")
        << "its place in the queue is given back";
    // A cancelled request stays in the list under its id, with the reason in the last column.
    EXPECT_TRUE(runRemote({QStringLiteral("requests")})
                    .out.startsWith("1\tgiven-up\tAlpha|dcc\t1\tShow.S01E01.mkv\tcancelled\n"));

    // Cancelling twice is an error that names the state the request ended in, not a silent
    // success.
    run = runRemote({QStringLiteral("cancel"), QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "packhound-cli: Request 1 has already ended: given-up\n");
}

TEST_F(RemoteTest, AskAsksTheBotNowAsAskDoesAndNotAgainAtOnce) {
    CliRun run = runRemote({QStringLiteral("ask"), QStringLiteral("alpha|DCC")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Comparing the whole vector also proves that nothing else was sent, and that the nick goes
    // out as the catalogue spells it, not as it was typed.
    EXPECT_EQ(client->commands, std::vector<std::string>{"/msg Alpha|dcc xdcc list"});
    EXPECT_NE(window->log().text().find("Asking Alpha|dcc for a packlist.\r\n"), std::string::npos);

    run = runRemote({QStringLiteral("ask"), QStringLiteral("Alpha|dcc")});
    EXPECT_EQ(run.exitCode, 1);
    // The full 121 s remain because the fixture's clock moves only when the test moves it, however
    // long the CLI takes to run.
    EXPECT_EQ(run.err, "packhound-cli: Alpha|dcc was asked a moment ago; it can be asked again in 121 s\n");
    EXPECT_EQ(client->commands.size(), 1u);

    // Exactly the time named in the refusal, so this also checks that the bot can be asked again
    // at that second and not one later.
    clock += 121;
    run = runRemote({QStringLiteral("ask"), QStringLiteral("Alpha|dcc")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(client->commands.size(), 2u);
}

// These commands are well formed but name something that does not exist, which gives exit code 1;
// malformed ones give 2. 4294967295 is the largest 32-bit number, so it still parses and gets the
// catalogue's answer.
TEST_F(RemoteTest, UnknownBotsPacksAndIdsExitOneWithTheReason) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {words({"ask", "Nobody|dcc"}), "packhound-cli: No bot Nobody|dcc in the catalogue\n"},
        {words({"get", "Nobody|dcc", "1"}), "packhound-cli: No bot Nobody|dcc in the catalogue\n"},
        {words({"get", "Alpha|dcc", "#4"}), "packhound-cli: Alpha|dcc offers no pack #4\n"},
        {words({"get", "Alpha|dcc", "4294967295"}), "packhound-cli: Alpha|dcc offers no pack #4294967295\n"},
        {words({"cancel", "42"}), "packhound-cli: No request 42\n"},
        {words({"cancel", "0"}), "packhound-cli: No request 0\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runRemote(c.args);
        EXPECT_EQ(run.exitCode, 1) << joined(c.args);
        EXPECT_EQ(run.err, c.says) << joined(c.args);
        EXPECT_TRUE(run.out.isEmpty()) << joined(c.args);
    }
    // The refused calls must leave no request behind and send the client nothing.
    EXPECT_TRUE(window->session().requests().requests().empty());
    EXPECT_TRUE(client->commands.empty());
}

TEST_F(RemoteTest, BadUsageAndBadQueriesExitTwo) {
    // Some rows sit just past what is accepted elsewhere: 4294967296 is one more than 32 bits
    // hold, "##1" has one '#' too many, and cancel takes no '#' although get does. The empty first
    // row runs "remote" with no command at all.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{}, "usage: packhound-cli"},
        {words({"status"}), "usage: packhound-cli"},
        {words({"search"}), "usage: packhound-cli"},
        {words({"search", "a", "b"}), "usage: packhound-cli"},
        {words({"search", "a", "--sort"}), "usage: packhound-cli"},
        {words({"search", "a", "--sort", "date"}), "usage: packhound-cli"},
        {words({"search", "a", "--bots", "x"}), "usage: packhound-cli"},
        {words({"ask"}), "usage: packhound-cli"},
        {words({"ask", "Alpha|dcc", "Beta|dcc"}), "usage: packhound-cli"},
        {words({"get", "Alpha|dcc"}), "usage: packhound-cli"},
        {words({"get", "Alpha|dcc", "one"}), "usage: packhound-cli"},
        {words({"get", "Alpha|dcc", "-1"}), "usage: packhound-cli"},
        {words({"get", "Alpha|dcc", "##1"}), "usage: packhound-cli"},
        {words({"get", "Alpha|dcc", "4294967296"}), "usage: packhound-cli"},
        {words({"requests", "all"}), "usage: packhound-cli"},
        {words({"cancel"}), "usage: packhound-cli"},
        {words({"cancel", "#1"}), "usage: packhound-cli"},
        {words({"search", "/(a/"}),
         "packhound-cli: Bad regular expression /(a/: missing closing parenthesis"},
        {words({"search", ">7x", "--sort", "size"}), "Not a size"},
    };
    for (const auto& c : cases) {
        const CliRun run = runRemote(c.args);
        EXPECT_EQ(run.exitCode, 2) << joined(c.args);
        // Looks for a part of the message only, since the usage text and the query errors go on
        // after it.
        EXPECT_TRUE(run.err.contains(c.says)) << joined(c.args) << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << joined(c.args);
    }
    EXPECT_TRUE(window->session().requests().requests().empty());
}

TEST_F(RemoteTest, AtExitScriptsFindNoPackhound) {
    // The window object still exists after this, yet scripts must get the same answer as when no
    // Packhound runs.
    window->endWithoutAsking();
    const CliRun run = runRemote({QStringLiteral("requests")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "packhound-cli: no Packhound runs in this session\n");
}

// A plain TEST without the window fixture, so nothing in this process holds the service name. It
// needs a session bus on which no other Packhound runs.
TEST(RemoteWithoutPackhound, EveryCommandExitsOneSayingNoneRuns) {
    for (const QStringList& args :
         {words({"search", "show"}), words({"ask", "Alpha|dcc"}), words({"get", "Alpha|dcc", "1"}),
          words({"requests"}), words({"cancel", "1"})}) {
        const CliRun run = runRemote(args);
        EXPECT_EQ(run.exitCode, 1) << joined(args);
        EXPECT_EQ(run.err, "packhound-cli: no Packhound runs in this session\n") << joined(args);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

using RemoteNameTakenTest = WindowFixture;

// Another program on the name: the window says so in its log and runs on; scripts reach that one.
TEST_F(RemoteNameTakenTest, TheWindowLogsItAndRunsOn) {
    // A connection of its own under a separate name, so that the bus sees an owner other than the
    // window's connection.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    // Must come before startWindow(), or the window would get the name first.
    ASSERT_TRUE(other.registerService(control::kServiceName));
    const auto window = startWindow();
    EXPECT_NE(window->log().text().find(
                  "Another Packhound answers scripts in this session; this one does not.\r\n"),
              std::string::npos)
        << window->log().text();
    EXPECT_TRUE(window->session().isStarted());
    // The call goes to the connection that holds the name, which offers no control object. The
    // wording of the error is left open; only the exit code and the presence of a message are
    // checked.
    const CliRun run = runRemote({QStringLiteral("requests")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    // Qt keeps a named connection until it is told to drop it; left in place, it could hold the
    // service name against later tests in this process.
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

} // namespace
