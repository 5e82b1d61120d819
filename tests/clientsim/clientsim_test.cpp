// The client simulator as Packhound meets it: a separate process on the session bus, asked and
// commanded over DDE, sending events to the service that the script it loaded names.

#include "tests/clientlink/peerprocess.h"
#include "tests/clientsim/simharness.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>

using namespace packhound;
using namespace packhound::test;

namespace {

const QString kWorld = QStringLiteral(CLIENTSIM_WORLD);

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The text as the script's "$1-" passes it on: its words with single spaces.
std::string words(const QString& text) {
    return latin1(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
}

/// Both formats of the script that Packhound writes, as they stand in the fixtures, and the
/// commands that load them.
struct ScriptFormat {
    const char* name;
    const char* fixture;
    std::vector<std::string> load;
    std::vector<std::string> unload;
};

const ScriptFormat kAliasesAndScript{"aliases and script",
                                     "script-aliases.ini",
                                     {"/LOAD -rs PakHnd.ini", "/LOAD -a PakHnd.ini"},
                                     {"/UNLOAD -rs PakHnd.ini", "/UNLOAD -a PakHnd.ini"}};
const ScriptFormat kEvents{
    "events", "script-events.ini", {"/LOAD -e PakHnd.ini"}, {"/UNLOAD -rs PakHnd.ini"}};

class ClientSimTest : public ::testing::Test {
protected:
    // Every test has a session bus of its own, so both sides go by their real names.
    std::string client = "mIRC";
    PackhoundSide packhound{"PakHnd"};
    std::unique_ptr<SimProcess> sim;

    void SetUp() override {
        ASSERT_TRUE(packhound.isPublished());
        start();
    }

    void start(const QStringList& extra = {}) {
        sim = std::make_unique<SimProcess>(client, QStringList{QStringLiteral("--world"), kWorld} + extra);
        ASSERT_TRUE(sim->isReady()) << sim->errors().toStdString();
    }

    ClientSimProxy& control() { return *sim->control; }

    QByteArray ask(const std::string& topic, const std::string& item = "item") {
        return packhound.ask(client, topic, item).value_or("<none>");
    }
    void command(const std::string& line) { ASSERT_TRUE(packhound.command(client, line)) << line; }

    /// Writes the script into the client's directory, as Packhound does, and has the client load it.
    void loadScript(const ScriptFormat& format) {
        ASSERT_NO_FATAL_FAILURE(writeScript(format, QStringLiteral("PakHnd.ini")));
        for (const std::string& line : format.load)
            command(line);
    }
    void writeScript(const ScriptFormat& format, const QString& name) {
        const QString ini = QString::fromLatin1(ask("INIFILE"));
        const QByteArray script =
            readFile(QStringLiteral(CLIENTSIM_FIXTURES "/") + QLatin1StringView(format.fixture));
        ASSERT_FALSE(script.isEmpty());
        QFile file(QFileInfo(ini.chopped(1)).dir().filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
    }
};

TEST_F(ClientSimTest, TopicsAnswerFromTheWorldAsNulEndedText) {
    struct Case {
        std::string topic, item;
        QByteArray answer;
    };
    const std::vector<Case> cases = {
        {"CONNECTED", "item", QByteArray("connected\0", 10)},
        {"VERSION", "item", QByteArray("mIRC v6.03 Tobias Quill\0", 24)},
        {"CHANNELS", "dummy", QByteArray("*#united\0", 9)},
        {"USERS", "#united",
         QByteArray("@ChanOp +Voiced Zed|dcc Busy|dcc Mute|dcc Quitter|dcc someone Seeker\0", 69)},
        {"users", "#UNITED",
         QByteArray("@ChanOp +Voiced Zed|dcc Busy|dcc Mute|dcc Quitter|dcc someone Seeker\0", 69)},
        // Only channels the client is on.
        {"USERS", "#elsewhere", QByteArray("\0", 1)},
        {"USERS", "#nowhere", QByteArray("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic + ' ' + c.item);
        EXPECT_EQ(ask(c.topic, c.item), c.answer);
    }

    const QByteArray ini = ask("INIFILE");
    ASSERT_TRUE(ini.endsWith(QByteArray("mirc.ini\0", 9)));
    EXPECT_TRUE(QFileInfo(QString::fromLatin1(ini.chopped(1))).isFile());

    EXPECT_FALSE(packhound.request(client, "EVALUATE", "item"));
    EXPECT_EQ(packhound.lastError(), dde::Error::NoConversation);

    await(control().SetConnected(false));
    await(control().SetVersion(QStringLiteral("mIRC v5.91 Someone Else")));
    await(control().SetIniFile(QStringLiteral("C:\\Client\\client.ini")));
    EXPECT_EQ(ask("CONNECTED"), QByteArray("not connected\0", 14));
    EXPECT_EQ(ask("CHANNELS", "dummy"), QByteArray("\0", 1));
    EXPECT_EQ(ask("USERS", "#united"), QByteArray("\0", 1));
    EXPECT_EQ(ask("VERSION"), QByteArray("mIRC v5.91 Someone Else\0", 24));
    EXPECT_EQ(ask("INIFILE"), QByteArray("C:\\Client\\client.ini\0", 21));
}

TEST_F(ClientSimTest, CommandsJoinPartAndSetTheTitleAndAreKeptInOrder) {
    const std::vector<std::string> lines = {
        "/join #lobby",    "/part #united", "/join #brandnew", "/frobnicate now", "/TITLEBAR with Packhound",
        "/part #notthere",
    };
    for (const std::string& line : lines)
        command(line);
    EXPECT_EQ(ask("CHANNELS", "dummy"), QByteArray("#lobby #brandnew\0", 17));
    EXPECT_EQ(ask("USERS", "#lobby"), QByteArray("@Doorman Greeter-dcc Seeker\0", 28));
    // The one who makes a channel is its operator.
    EXPECT_EQ(ask("USERS", "#brandnew"), QByteArray("@Seeker\0", 8));
    EXPECT_EQ(ask("USERS", "#united"), QByteArray("\0", 1));
    EXPECT_EQ(await(control().Title()).value(), QStringLiteral("with Packhound"));

    command("/TITLEBAR");
    EXPECT_EQ(await(control().Title()).value(), QString());
    QStringList expected;
    for (const std::string& line : lines)
        expected.append(QString::fromStdString(line));
    expected.append(QStringLiteral("/TITLEBAR"));
    EXPECT_EQ(await(control().Commands()).value(), expected);

    // Off the server the client is on no channel and can join none.
    await(control().SetConnected(false));
    command("/join #lobby");
    EXPECT_EQ(ask("CHANNELS", "dummy"), QByteArray("\0", 1));
}

// Every event is forwarded by both formats, to the service that the script names, and only
// while a script is loaded. What was dropped is shown by the first event that arrives after it.
TEST_F(ClientSimTest, EventsAreForwardedAsTheLoadedScriptSaysAndOnlyWhileItIsLoaded) {
    for (const ScriptFormat& format : {kAliasesAndScript, kEvents}) {
        SCOPED_TRACE(format.name);
        packhound.events.clear();
        EXPECT_FALSE(await(control().ScriptLoaded()).value());
        await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("before loading")));

        loadScript(format);
        EXPECT_TRUE(await(control().ScriptLoaded()).value());
        await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("  #1  5x [1.1M]   a.zip ")));
        await(control().Message(QStringLiteral("someone"), QStringLiteral("hello \x02there\x02")));
        await(control().ChannelSay(QStringLiteral("#united"), QStringLiteral("someone"),
                                   QStringLiteral("hi all")));
        // Channels the client is not on are not seen.
        await(control().ChannelSay(QStringLiteral("#elsewhere"), QStringLiteral("Loner"),
                                   QStringLiteral("unseen")));
        await(control().UserJoin(QStringLiteral("#elsewhere"), QStringLiteral("Stranger")));
        await(control().UserQuit(QStringLiteral("Loner")));
        await(control().UserJoin(QStringLiteral("#united"), QStringLiteral("New|dcc")));
        await(control().UserQuit(QStringLiteral("New|dcc")));
        const std::vector<Event> expected = {
            {"IRCTEXT", "Zed|dcc", "#1 5x [1.1M] a.zip"},
            {"IRCTEXT", "someone", "hello \x02there\x02"},
            {"IRCTEXT", "someone", "hi all"},
            {"IRCJOIN", "New|dcc", "#united"},
            {"IRCQUIT", "New|dcc", ""},
        };
        ASSERT_TRUE(packhound.waitForEvents(expected.size()));

        for (const std::string& line : format.unload)
            command(line);
        EXPECT_FALSE(await(control().ScriptLoaded()).value());
        await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("after unloading")));
        for (const std::string& line : format.load)
            command(line);
        await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("loaded again")));
        ASSERT_TRUE(packhound.waitForEvents(expected.size() + 1));
        std::vector<Event> all = expected;
        all.push_back({"IRCTEXT", "Zed|dcc", "loaded again"});
        EXPECT_EQ(packhound.events, all);
        for (const std::string& line : format.unload)
            command(line);
    }
}

TEST_F(ClientSimTest, BotsAnswerListRequestsLineByLineByNotice) {
    loadScript(kAliasesAndScript);
    // The silent bot says nothing, so the first line to arrive is the next bot's.
    command("/msg Mute|dcc xdcc list");
    command("/msg Zed|dcc xdcc list");
    command("/ctcp Quitter|dcc XDCC LIST");

    const QJsonObject bots =
        QJsonDocument::fromJson(readFile(kWorld)).object().value(QStringLiteral("bots")).toObject();
    std::vector<Event> expected;
    for (const QJsonValue line :
         bots.value(QStringLiteral("Zed|dcc")).toObject().value(QStringLiteral("list")).toArray())
        expected.push_back({"IRCTEXT", "Zed|dcc", words(line.toString())});
    expected.push_back({"IRCTEXT", "Quitter|dcc", "#1 1x [64M] parting_gift.zip"});
    // It leaves once it has said its list.
    expected.push_back({"IRCQUIT", "Quitter|dcc", ""});
    ASSERT_TRUE(packhound.waitForEvents(expected.size()));
    // The two bots talk at once, so only each bot's own order is fixed.
    auto of = [](const std::vector<Event>& events, const std::string& nick) {
        std::vector<Event> said;
        std::copy_if(events.begin(), events.end(), std::back_inserter(said),
                     [&nick](const Event& e) { return e.item == nick; });
        return said;
    };
    for (const std::string nick : {"Zed|dcc", "Quitter|dcc"})
        EXPECT_EQ(of(packhound.events, nick), of(expected, nick)) << nick;
    EXPECT_EQ(of(packhound.events, "Zed|dcc")[0].data.substr(0, 3), "\x02**");
    EXPECT_EQ(ask("USERS", "#united"),
              QByteArray("@ChanOp +Voiced Zed|dcc Busy|dcc Mute|dcc someone Seeker\0", 57));

    // A bot that has quit is no longer there to ask; one that greets does so when the client joins.
    command("/msg Quitter|dcc xdcc list");
    command("/join #lobby");
    ASSERT_TRUE(packhound.waitForEvents(expected.size() + 1));
    EXPECT_EQ(packhound.events.back(),
              (Event{"IRCTEXT", "Greeter-dcc", "Welcome! /msg Greeter-dcc xdcc list"}));
}

TEST_F(ClientSimTest, PackRequestsEndInTheFileEventOfTheirOutcome) {
    loadScript(kAliasesAndScript);
    command("/msg Zed|dcc xdcc send #1");
    ASSERT_TRUE(packhound.waitForTopic("FILEDONE"));
    command("/msg Zed|dcc xdcc send #3");
    ASSERT_TRUE(packhound.waitForTopic("FILEFAIL"));
    const std::vector<Event> expected = {
        {"IRCTEXT", "Zed|dcc", "** Sending you pack #1 (\"a.zip\"), which is on its way."},
        {"FILEDONE", "Zed|dcc", ""},
        {"IRCTEXT", "Zed|dcc", "** Sending you pack #3 (\"c.iso\"), which is on its way."},
        {"FILEFAIL", "Zed|dcc", ""},
    };
    EXPECT_EQ(packhound.events, expected);
}

// The nag as Packhound sends it: with a bot that always refuses, the request is repeated after the
// delay (scaled down by the world) until the retries run out, and then NAGTTL comes.
TEST_F(ClientSimTest, ANagOfABotThatAlwaysRefusesEndsInNagTtlAfterItsRetries) {
    loadScript(kAliasesAndScript);
    command("/pknag Busy|dcc #2 3 60");
    const std::optional<std::size_t> end = packhound.waitForTopic("NAGTTL");
    ASSERT_TRUE(end.has_value());
    const Event refusal{"IRCTEXT", "Busy|dcc", "** All slots full, Denied. Please try again later."};
    std::vector<Event> expected(3, refusal);
    expected.push_back({"NAGTTL", "Busy|dcc", ""});
    EXPECT_EQ(std::vector<Event>(packhound.events.begin(), packhound.events.begin() + *end + 1), expected);
}

// Real bots refuse by notice, the simulated one by message: each refusal reaches Packhound once and
// each makes the nag ask again. The client is off the server when the nag starts, so the first
// refusal is the notice; the request it brings is refused by message, which ends the nag and still
// brings one last request.
TEST_F(ClientSimTest, ARefusalByNoticeAndOneByMessageEachArriveOnceAndEachAskAgain) {
    loadScript(kAliasesAndScript);
    await(control().SetConnected(false));
    command("/pknag Busy|dcc #2 2 60");
    await(control().SetConnected(true));
    const QString byNotice = QStringLiteral("** Main queue of size 0 is Full, Try Again Later");
    await(control().Say(QStringLiteral("Busy|dcc"), byNotice));
    ASSERT_TRUE(packhound.waitForEvents(4));
    // Whatever came twice would stand before this line.
    await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("last")));
    ASSERT_TRUE(packhound.waitForEvents(5));
    const Event byMessage{"IRCTEXT", "Busy|dcc", "** All slots full, Denied. Please try again later."};
    const std::vector<Event> expected = {
        {"IRCTEXT", "Busy|dcc", latin1(byNotice)},
        byMessage,
        {"NAGTTL", "Busy|dcc", ""},
        byMessage,
        {"IRCTEXT", "Zed|dcc", "last"},
    };
    EXPECT_EQ(packhound.events, expected);
}

// Of each loaded file only the first handler that matches runs, but every file has its turn: with
// a second file loaded beside the script, a line arrives once from each.
TEST_F(ClientSimTest, EachLoadedFileRunsItsFirstMatchingHandlerOnly) {
    loadScript(kAliasesAndScript);
    ASSERT_NO_FATAL_FAILURE(writeScript(kEvents, QStringLiteral("Older.ini")));
    command("/LOAD -e Older.ini");
    await(control().Message(QStringLiteral("Zed|dcc"), QStringLiteral("Please try again")));
    await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("last")));
    ASSERT_TRUE(packhound.waitForEvents(4));
    const Event again{"IRCTEXT", "Zed|dcc", "Please try again"};
    const Event last{"IRCTEXT", "Zed|dcc", "last"};
    EXPECT_EQ(packhound.events, (std::vector<Event>{again, again, last, last}));
}

TEST_F(ClientSimTest, StopnagEndsANagAtTheBotsNextRefusal) {
    loadScript(kAliasesAndScript);
    // Twenty retries ten minutes apart, scaled down to moments, would still take long.
    command("/pknag Busy|dcc #2 20 600");
    command("/stopnag Busy|dcc");
    const std::optional<std::size_t> end = packhound.waitForTopic("NAGTTL");
    ASSERT_TRUE(end.has_value());
    // The refusal that came before the stop (if any) and the one after it.
    EXPECT_LE(*end, 2u);
    EXPECT_EQ(packhound.events[*end], (Event{"NAGTTL", "Busy|dcc", ""}));
}

TEST_F(ClientSimTest, AnEventAnsweredBusyIsTriedAgainAndTheOrderKept) {
    loadScript(kAliasesAndScript);
    packhound.busyAnswers = 5;
    await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("first")));
    await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("second")));
    ASSERT_TRUE(packhound.waitForEvents(2));
    EXPECT_EQ(packhound.events,
              (std::vector<Event>{{"IRCTEXT", "Zed|dcc", "first"}, {"IRCTEXT", "Zed|dcc", "second"}}));
    EXPECT_EQ(packhound.busyAnswers, 0);
}

TEST_F(ClientSimTest, ABusyClientAnswersEveryTransactionBusyAndAVanishedOneIsNotThere) {
    struct Case {
        const char* what;
        std::function<void()> on, off;
        std::uint32_t error;
    };
    const std::vector<Case> cases = {
        {"busy", [&] { await(control().SetBusy(true)); }, [&] { await(control().SetBusy(false)); },
         dde::Error::Busy},
        {"vanished", [&] { await(control().Vanish()); },
         [&] { EXPECT_TRUE(await(control().Reappear()).value()); }, dde::Error::NoConversation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.on();
        EXPECT_FALSE(packhound.request(client, "CONNECTED", "item"));
        EXPECT_EQ(packhound.lastError(), c.error);
        EXPECT_FALSE(packhound.poke(client, "/join #lobby"));
        EXPECT_EQ(packhound.lastError(), c.error);
        c.off();
        EXPECT_EQ(packhound.request(client, "CONNECTED", "item"), QByteArray("connected\0", 10));
        EXPECT_EQ(packhound.lastError(), dde::Error::None);
    }
    // Nothing that was refused was run.
    EXPECT_EQ(await(control().Commands()).value(), QStringList());
}

TEST_F(ClientSimTest, TheLogHasEveryCommandRequestAndEventInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
    sim.reset();
    start({QStringLiteral("--log"), logPath});

    ask("VERSION");
    loadScript(kAliasesAndScript);
    command("/TITLEBAR with Packhound");
    command("/frobnicate");
    // A bot's bold code, and a terminal escape and a carriage return that anyone on IRC could send.
    await(control().Say(QStringLiteral("Zed|dcc"), QStringLiteral("#1  5x [1.1M] \x02"
                                                                  "a.zip\x1b[2J\rX")));
    ASSERT_TRUE(packhound.waitForEvents(1));
    // The client logs an event once it knows how its delivery went.
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath).contains("> IRCTEXT"); }, 15000));
    sim.reset();

    QList<QByteArray> traffic;
    for (const QByteArray& line : readFile(logPath).split('\n')) {
        if (line.startsWith("< ") || line.startsWith("? ") || line.startsWith("> "))
            traffic.append(line);
    }
    const QList<QByteArray> expected = {
        "? VERSION item",
        "? INIFILE item",
        "< /LOAD -rs PakHnd.ini",
        "< /LOAD -a PakHnd.ini",
        "< /TITLEBAR with Packhound",
        "< /frobnicate",
        "> IRCTEXT Zed|dcc #1 5x [1.1M] \\x02a.zip\\x1b[2J\\x0dX",
    };
    EXPECT_EQ(traffic, expected);
    EXPECT_TRUE(readFile(logPath).contains("* /frobnicate: unknown command\n"));
}

// Packhound stopped (as a debugger or SIGSTOP stops it) is the receiver of the client's events:
// the client keeps answering everyone else meanwhile, and once Packhound runs again it gets every
// event, once each and in order.
TEST_F(ClientSimTest, AStoppedReceiverNeitherHoldsTheClientNorLosesItsEvents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
    sim.reset();
    start({QStringLiteral("--log"), logPath});
    loadScript(kAliasesAndScript);
    // The test keeps asking the client from its own service; a separate process takes the events.
    packhound.withdraw();
    PeerProcess receiver({QStringLiteral("--service"), QStringLiteral("PakHnd")},
                         QProcessEnvironment::systemEnvironment(), {}, true);
    ASSERT_TRUE(receiver.isReady());
    ASSERT_EQ(::kill(static_cast<pid_t>(receiver.pid()), SIGSTOP), 0);

    const std::vector<std::string> lines = {"#1 1x [1M] one.zip", "#2 1x [1M] two.zip", "#3 1x [1M] three.zip"};
    for (const std::string& line : lines)
        await(control().Say(QStringLiteral("Zed|dcc"), QString::fromStdString(line)));
    // A client that waited on the receiver would answer busy until the test gave up.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask("CONNECTED"), QByteArray("connected\0", 10)) << "question " << i;
        QTest::qWait(1000);
    }
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath).contains("* PakHnd does not answer: events wait until it does"); },
                          15000));

    ASSERT_EQ(::kill(static_cast<pid_t>(receiver.pid()), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return receiver.received() >= static_cast<int>(lines.size()); }, 30000));
    std::vector<std::string> received;
    for (const PeerPoke& poke : receiver.pokes()) {
        EXPECT_EQ(poke.topic, "IRCTEXT");
        received.push_back(poke.data);
    }
    std::vector<std::string> expected;
    for (const std::string& line : lines)
        expected.push_back(line + '\0');
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(waitUntil([&] { return readFile(logPath).contains("* PakHnd answers again"); }, 15000));
}

// Installed or in its build folder, clientsim finds its demo world when it is given none.
TEST_F(ClientSimTest, WithoutAWorldItPlaysTheDemo) {
    sim.reset();
    sim = std::make_unique<SimProcess>(client, QStringList{});
    ASSERT_TRUE(sim->isReady()) << sim->errors().toStdString();
    EXPECT_TRUE(ask("CHANNELS", "dummy").startsWith("*#united ")) << ask("CHANNELS", "dummy").toStdString();
}

TEST(ClientSimStartTest, AWorldThatCannotBeReadIsRefusedWithWhereItWentWrong) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* world;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"{\"conected\": true}", "world: unknown key \"conected\""},
        {"{\"timeScale\": \"fast\"}", "world.timeScale: expected a number"},
        {"{\"bots\": {\"X|dcc\": {\"send\": {\"1\": \"maybe\"}}}}",
         "world.bots.X|dcc.send.1: expected \"file\""},
        {"{\"channels\": {\"#a\": {\"users\": [1]}}}", "world.channels.#a.users: expected a list of strings"},
        {"[1, 2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        const QString path = dir.filePath(QStringLiteral("world.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.world);
        file.close();
        QProcess sim;
        sim.start(QStringLiteral(CLIENTSIM_PATH), {QStringLiteral("--world"), path});
        ASSERT_TRUE(sim.waitForFinished(15000));
        EXPECT_EQ(sim.exitCode(), 2);
        const QByteArray errors = sim.readAllStandardError();
        EXPECT_TRUE(errors.startsWith("clientsim: ")) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    }
}

} // namespace
