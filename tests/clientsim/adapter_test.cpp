// Packhound's own adapter against the simulator with its demo world: the first poll that finds the
// client writes the script into the client's directory and has the client load it, and the
// simulator understands the script it was given.

#include "clientlink/eventserver.h"
#include "clientlink/mircclient.h"
#include "settings/settings.h"
#include "tests/clientlink/tapsink.h"
#include "tests/clientsim/simharness.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace packhound;
using namespace packhound::test;

namespace {

// Polls and waits for the answer, the script writer's work included.
void pollNow(MircClient& adapter) {
    adapter.poll();
    ASSERT_TRUE(waitUntil([&] { return adapter.isIdle(); }, 15000));
}

void settle(MircClient& adapter) {
    ASSERT_TRUE(waitUntil([&] { return adapter.isIdle(); }, 15000));
}

std::vector<std::string> channelsOf(const IrcClient::ChannelUsers& listed) {
    std::vector<std::string> channels;
    for (const auto& [channel, users] : listed)
        channels.push_back(channel);
    return channels;
}

std::vector<std::string> usersOf(const IrcClient::ChannelUsers& listed, const std::string& channel) {
    for (const auto& [name, users] : listed) {
        if (name == channel)
            return users;
    }
    return {};
}

IrcClient::ChannelUsers listNow(MircClient& adapter) {
    IrcClient::ChannelUsers listed;
    bool done = false;
    adapter.listChannelUsers([&](IrcClient::ChannelUsers channels) {
        listed = std::move(channels);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 15000));
    return listed;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SimulatedClientAdapterTest, EachAppearanceOfTheClientGetsTheScriptOfItsVersionLoaded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
    // A client under a service name of the user's choice, as the "DDE Server" setting allows.
    SimProcess sim("Chatter",
                   {QStringLiteral("--service"), QStringLiteral("Chatter"), QStringLiteral("--world"),
                    QStringLiteral(CLIENTSIM_DEMO_WORLD), QStringLiteral("--log"), logPath});
    ASSERT_TRUE(sim.isReady()) << sim.errors().toStdString();

    Settings settings(dir.filePath(QStringLiteral("Packhound.conf")));
    settings.ddeServer = QStringLiteral("Chatter");
    TapSink sink("PakHnd");
    EventServer server(&sink);
    std::string log;
    MircClient adapter(settings, [&](std::string_view line) { log += line; });
    std::vector<ClientProblem> problems;
    adapter.setProblemListener([&](const ClientProblem& problem) { problems.push_back(problem); });

    struct Case {
        QString version;
        const char* fixture;
        QStringList commands;
        std::size_t boxes;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("mIRC v6.03 Tobias Quill"),
         "script-aliases.ini",
         {QStringLiteral("/LOAD -rs PakHnd.ini"), QStringLiteral("/LOAD -a PakHnd.ini"),
          QStringLiteral("/TITLEBAR with Packhound")},
         0},
        // Not "mirc v6", so the number is read from the ninth character: 4.72, the older format.
        {QStringLiteral("mIRC32  4.72"),
         "script-events.ini",
         {QStringLiteral("/LOAD -e PakHnd.ini"), QStringLiteral("/TITLEBAR with Packhound")},
         1},
    };
    QStringList commands;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The client goes and comes back as another version.
        await(sim.control->Vanish());
        pollNow(adapter);
        EXPECT_EQ(adapter.isClientPresent(), 0);
        await(sim.control->SetVersion(c.version));
        EXPECT_TRUE(await(sim.control->Reappear()).value());

        pollNow(adapter);
        EXPECT_EQ(adapter.isClientPresent(), 1);
        EXPECT_EQ(adapter.isConnected(), 1);
        EXPECT_EQ(readFile(QString::fromStdString(adapter.scriptPath())),
                  readFile(QStringLiteral(CLIENTSIM_FIXTURES "/") + QLatin1StringView(c.fixture)));
        commands += c.commands;
        EXPECT_EQ(await(sim.control->Commands()).value(), commands);
        EXPECT_TRUE(await(sim.control->ScriptLoaded()).value());
        EXPECT_EQ(await(sim.control->Title()).value(), QStringLiteral("with Packhound"));
        EXPECT_EQ(problems.size(), c.boxes);
    }
    const IrcClient::ChannelUsers listed = listNow(adapter);
    EXPECT_EQ(channelsOf(listed), (std::vector<std::string>{"#united", "#freewarez", "#warez98", "#linux-help"}));
    EXPECT_EQ(usersOf(listed, "#warez98"), (std::vector<std::string>{"Oldtimer", "Kestrel", "lumen", "Marlow", "nib", "Reel|dcc",
                                               "Classic-dcc", "Docu-dcc", "mp3-Radio", "Seeker"}));

    QList<QByteArray> traffic;
    for (const QByteArray& line : readFile(logPath).split('\n')) {
        if (line.startsWith("< ") || line.startsWith("? "))
            traffic.append(line);
    }
    // The poll that found the client gone reached nothing, so the log starts with the poll that
    // found it, then the script writer's questions and commands.
    const QList<QByteArray> firstAppearance = {
        "? CONNECTED item",       "? VERSION item",        "? INIFILE item",
        "< /LOAD -rs PakHnd.ini", "< /LOAD -a PakHnd.ini", "< /TITLEBAR with Packhound",
    };
    EXPECT_EQ(traffic.mid(0, firstAppearance.size()), firstAppearance);
}

// The adapter's own rules against a small world of the test's making.
class AdapterRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile world(dir.filePath(QStringLiteral("world.json")));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        world.write(R"({"connected": true, "version": "mIRC v6.03 Tobias Quill", "active": "#c",
                        "channels": {"#c": {"users": ["@ChanOp", "+Voiced", "XBot", "@+Both"]},
                                     "#d": {"users": ["Other"]}},
                        "joined": ["#c", "#d"]})");
        world.close();
        settings.ddeServer = QStringLiteral("mIRC");
        adapter.setProblemListener([this](const ClientProblem& problem) { problems.push_back(problem); });
    }

    std::unique_ptr<SimProcess> startClient() {
        auto sim = std::make_unique<SimProcess>(
            "mIRC", QStringList{QStringLiteral("--world"), dir.filePath(QStringLiteral("world.json"))});
        EXPECT_TRUE(sim->isReady()) << sim->errors().toStdString();
        return sim;
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("Packhound.conf"))};
    TapSink sink{"PakHnd"};
    EventServer server{&sink};
    std::string log;
    MircClient adapter{settings, [this](std::string_view line) { log += line; }};
    std::vector<ClientProblem> problems;
};

TEST_F(AdapterRulesTest, WithoutAClientNothingChangesAndCommandsAreLoggedAndGoNowhere) {
    for (int i = 0; i < 3; ++i) {
        pollNow(adapter);
        EXPECT_FALSE(adapter.takeStatusChanged());
    }
    EXPECT_FALSE(adapter.isClientPresent());
    adapter.join("#chan");
    settle(adapter);
    EXPECT_EQ(log, "No IRC client answers as \"mIRC\" on the session bus. Start your IRC client with its Packhound "
                   "bridge, or clientsim for the demo (./run.sh in a source checkout).\r\n"
                   "Requesting to join #chan.\r\n")
        << "said once, at the first poll";
    EXPECT_TRUE(listNow(adapter).empty());
    EXPECT_TRUE(adapter.scriptPath().empty());
    EXPECT_TRUE(adapter.isAnswering()) << "an absent client is not a stalled one";
}

TEST_F(AdapterRulesTest, ListsLoseOneModeCharacter) {
    const auto sim = startClient();
    const IrcClient::ChannelUsers listed = listNow(adapter);
    EXPECT_EQ(channelsOf(listed), (std::vector<std::string>{"#c", "#d"}));
    EXPECT_EQ(usersOf(listed, "#c"), (std::vector<std::string>{"ChanOp", "Voiced", "XBot", "+Both", "Seeker"}));
}

TEST_F(AdapterRulesTest, ABusyFirstContactCountsAsPresentButWritesNoScriptUntilTheClientComesBack) {
    const auto sim = startClient();
    await(sim->control->SetBusy(true));
    pollNow(adapter);
    EXPECT_TRUE(adapter.takeStatusChanged());
    EXPECT_TRUE(adapter.isClientPresent());
    await(sim->control->SetBusy(false));
    pollNow(adapter);
    EXPECT_TRUE(adapter.isConnected());
    EXPECT_TRUE(adapter.scriptPath().empty()) << "present already, so no script";
    EXPECT_TRUE(await(sim->control->Commands()).value().isEmpty());

    await(sim->control->Vanish());
    pollNow(adapter);
    EXPECT_TRUE(adapter.takeStatusChanged());
    EXPECT_FALSE(adapter.isClientPresent());
    await(sim->control->Reappear());
    pollNow(adapter);
    EXPECT_FALSE(adapter.scriptPath().empty());
    EXPECT_TRUE(await(sim->control->ScriptLoaded()).value());
}

TEST_F(AdapterRulesTest, ShutdownUnloadsOnlyWhenAsked) {
    const auto sim = startClient();
    adapter.shutdown(false);
    settle(adapter);
    EXPECT_EQ(await(sim->control->Commands()).value(), QStringList{QStringLiteral("/TITLEBAR")});
    adapter.shutdown(true);
    settle(adapter);
    EXPECT_EQ(await(sim->control->Commands()).value(),
              (QStringList{QStringLiteral("/TITLEBAR"), QStringLiteral("/UNLOAD -rs PakHnd.ini"),
                           QStringLiteral("/UNLOAD -a PakHnd.ini"), QStringLiteral("/TITLEBAR")}));
}

// The client names its folder in the link's bytes, one Latin-1 character each; the script lands in
// that very folder, and a message shows the name as it is.
TEST_F(AdapterRulesTest, TheScriptGoesIntoAClientFolderWhoseNameIsNotAscii) {
    const auto sim = startClient();
    const QString folder = dir.filePath(QStringLiteral("Cl\u00efent F\u00f6lder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    await(sim->control->SetIniFile(folder + QStringLiteral("/mirc.ini")));
    pollNow(adapter);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(adapter.scriptPath(), latin1(folder + QStringLiteral("/PakHnd.ini")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/PakHnd.ini")));
    EXPECT_TRUE(await(sim->control->ScriptLoaded()).value());
}

TEST_F(AdapterRulesTest, AnUnwritableClientDirectoryIsReportedAndTheCommandsStillGo) {
    const auto sim = startClient();
    const QString unwritable = dir.filePath(QStringLiteral("missing/d\u00efr/mirc.ini"));
    await(sim->control->SetIniFile(unwritable));
    pollNow(adapter);
    const QString path = dir.filePath(QStringLiteral("missing/d\u00efr/PakHnd.ini"));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ClientProblem::Kind::ScriptNotWritten);
    EXPECT_EQ(problems[0].path, path.toStdString());
    EXPECT_EQ(adapter.scriptPath(), latin1(path));
    EXPECT_EQ(await(sim->control->Commands()).value(),
              (QStringList{QStringLiteral("/LOAD -rs PakHnd.ini"), QStringLiteral("/LOAD -a PakHnd.ini"),
                           QStringLiteral("/TITLEBAR with Packhound")}));
}

} // namespace

// Someone who can write into the client's folder plants a link at the script's name: the script
// replaces the link and the file it pointed to stays as it was.
TEST_F(AdapterRulesTest, AScriptWrittenOverALinkReplacesTheLinkNotItsTarget) {
    const auto sim = startClient();
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me\n");
    file.close();
    const QString folder = dir.filePath(QStringLiteral("client"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/PakHnd.ini")));
    await(sim->control->SetIniFile(folder + QStringLiteral("/mirc.ini")));
    pollNow(adapter);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(readFile(victim), "keep me\n");
    const QFileInfo script(folder + QStringLiteral("/PakHnd.ini"));
    EXPECT_FALSE(script.isSymLink());
    EXPECT_TRUE(readFile(script.filePath()).startsWith("[aliases]\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PakHnd.ini")})
        << "no temporary file stays behind";
    EXPECT_TRUE(await(sim->control->ScriptLoaded()).value());
}

// A path the client could not load from is said in the log and not written into: a relative one
// would put the script in Packhound's working folder, a cut one in a parent of the client's. A path
// longer than the old 259 bytes, as Linux allows, is the client's folder and gets the script.
TEST_F(AdapterRulesTest, TheScriptGoesOnlyWhereTheClientLoadsFrom) {
    const auto sim = startClient();
    QString deep = dir.filePath(QStringLiteral("d"));
    while (deep.size() < 300)
        deep += QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(deep));
    struct Case {
        QString iniFile;
        QString written;     // where the script lands; empty for nowhere
        const char* logged;  // what the log says, or nullptr
    } cases[] = {
        {deep + QStringLiteral("/mirc.ini"), deep + QStringLiteral("/PakHnd.ini"), nullptr},
        {QStringLiteral("conf/mirc.ini"), QString(), "The client names its configuration file \"conf/mirc.ini\", "
                                                     "which is not a full path; Packhound's script was not "
                                                     "written, so the client cannot load it.\r\n"},
        {dir.filePath(QStringLiteral("x")) + QStringLiteral("/") + QString(4200, QLatin1Char('n')) +
             QStringLiteral("/mirc.ini"),
         QString(), "The client's configuration path is longer than 4095 bytes; Packhound's script was not "
                    "written, so the client cannot load it.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iniFile.left(80).toStdString());
        log.clear();
        problems.clear();
        await(sim->control->SetIniFile(c.iniFile));
        await(sim->control->Vanish());
        pollNow(adapter);
        EXPECT_TRUE(await(sim->control->Reappear()).value());
        pollNow(adapter);
        EXPECT_TRUE(problems.empty());
        if (c.logged != nullptr) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(readFile(c.written).startsWith("[aliases]\r\n"));
        }
        EXPECT_FALSE(QFile::exists(QStringLiteral("conf/PakHnd.ini")));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PakHnd.ini"))));
    }
}

namespace {

// A client that stalls for a while, then answers everything it was sent at once, as one busy with
// something else does. The stall outlasts the link's time-out, however loaded the machine.
class StallingClientTest : public AdapterRulesTest {
protected:
    // Well above what an answer takes on a loaded machine; the stall is well above that.
    static constexpr int kTimeoutMs = 2000;
    static constexpr int kStallMs = 3 * kTimeoutMs;
    /// Long enough for any answer that comes after a stall.
    static constexpr int kPatientMs = 15000;

    MircClient& adapterWith(ClientTimeouts timeouts) {
        made = std::make_unique<MircClient>(
            settings, [this](std::string_view line) { stalledLog += line; }, timeouts);
        return *made;
    }

    std::string stalledLog;
    std::unique_ptr<MircClient> made;
};

// A command that comes back unsent after the client answered again goes out then, not into a
// waiting list that only the next stall would flush.
TEST_F(StallingClientTest, ACommandTurnedBackWhileTheClientStalledGoesOnceItAnswersAgain) {
    const auto sim = startClient();
    MircClient& stalling = adapterWith({kTimeoutMs, kPatientMs});
    pollNow(stalling);
    ASSERT_TRUE(stalling.isAnswering());
    const QStringList before = await(sim->control->Commands()).value();

    await(sim->control->StallNext(QStringLiteral("COMMAND"), kStallMs));
    stalling.command("/msg A|dcc xdcc send #1"); // times out: the client stands still
    stalling.poll();                             // answered once the client moves again
    stalling.command("/msg B|dcc xdcc send #2"); // turned back on the link while not answering
    settle(stalling);
    EXPECT_TRUE(stalling.isAnswering());
    EXPECT_NE(stalledLog.find("The IRC client answers again.\r\n"), std::string::npos);

    ASSERT_TRUE(waitUntil([&] {
        return await(sim->control->Commands()).value().size() >= before.size() + 2;
    })) << "sent: "
        << await(sim->control->Commands()).value().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        await(sim->control->Commands()).value().mid(before.size()),
        (QStringList{QStringLiteral("/msg A|dcc xdcc send #1"), QStringLiteral("/msg B|dcc xdcc send #2")}));
}

// When the client does not say in time where its files are, its script is written and loaded at
// the next poll that finds it answering, and the log says so.
TEST_F(StallingClientTest, TheScriptIsWrittenAtTheNextAnsweredPollAfterTheWriterTimedOut) {
    const auto sim = startClient();
    MircClient& stalling = adapterWith({kPatientMs, kTimeoutMs});
    await(sim->control->StallNext(QStringLiteral("VERSION"), kStallMs));
    pollNow(stalling);
    EXPECT_TRUE(stalling.isClientPresent());
    EXPECT_NE(stalledLog.find("Packhound's script was not written"), std::string::npos);
    // Served by the client only once its stall is over.
    EXPECT_FALSE(await(sim->control->ScriptLoaded()).value());

    stalledLog.clear();
    pollNow(stalling);
    EXPECT_TRUE(await(sim->control->ScriptLoaded()).value());
    EXPECT_FALSE(stalling.scriptPath().empty());
    EXPECT_NE(stalledLog.find("Packhound writes its script for the IRC client now that it answers.\r\n"),
              std::string::npos)
        << stalledLog;

    stalledLog.clear();
    const QStringList loaded = await(sim->control->Commands()).value();
    pollNow(stalling);
    EXPECT_EQ(await(sim->control->Commands()).value(), loaded) << "written once, not at every poll";
}

} // namespace
