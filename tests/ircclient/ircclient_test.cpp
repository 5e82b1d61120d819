// The client's side of a real IRC network, against a server and DCC senders played by the test on
// real loopback sockets: what the lines say, what the connection keeps of the channels, and what
// a transfer writes where.

#include "ircclient/dccreceive.h"
#include "ircclient/ircconnection.h"
#include "ircclient/ircmessage.h"
#include "ircclient/tlsoptions.h"
#include "tests/support/signalwaiter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace packhound::irc;
using packhound::test::waitUntil;

namespace {

std::string str(const QString& text) {
    return text.toStdString();
}

/// A server that takes one connection and speaks raw lines with it.
class LineServer {
public:
    LineServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            ++connections;
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this, peer = m_peer] {
                m_buffer += peer->readAll();
                for (qsizetype end = m_buffer.indexOf("\r\n"); end >= 0; end = m_buffer.indexOf("\r\n")) {
                    received.push_back(m_buffer.left(end).toStdString());
                    m_buffer.remove(0, end + 2);
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool waitForClient() {
        return waitUntil(
            [&] { return m_peer != nullptr && m_peer->state() == QAbstractSocket::ConnectedState; });
    }
    void say(const QByteArray& line) {
        m_peer->write(line + "\r\n");
        m_peer->flush();
    }
    /// Waits for a line from the client that starts with the text; the whole line, or "" if none.
    std::string waitForLine(const std::string& start) {
        std::string found;
        waitUntil([&] {
            for (std::size_t i = m_seen; i < received.size() && found.empty(); ++i) {
                if (received[i].rfind(start, 0) == 0) {
                    found = received[i];
                    m_seen = i + 1;
                }
            }
            return !found.empty();
        });
        return found;
    }
    void drop() {
        m_peer->abort();
        m_peer = nullptr;
    }
    /// Waits until the client has closed the connection, with every line it sent read.
    bool waitForClose() {
        return waitUntil([&] { return m_peer->state() == QAbstractSocket::UnconnectedState; });
    }
    /// How many lines from the client start with the text.
    long count(const std::string& start) const {
        return std::count_if(received.begin(), received.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    std::vector<std::string> received;
    int connections = 0;

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    QByteArray m_buffer;
    std::size_t m_seen = 0;
};

struct Recorder : IrcListener {
    void ircText(const QString& nick, const QString& channel, const QString& text) override {
        events.push_back("text " + str(nick) + ' ' + str(channel) + ' ' + str(text));
    }
    void ircNotice(const QString& nick, const QString& channel, const QString& text) override {
        events.push_back("notice " + str(nick) + ' ' + str(channel) + ' ' + str(text));
    }
    void ircJoin(const QString& nick, const QString& channel) override {
        events.push_back("join " + str(nick) + ' ' + str(channel));
    }
    void ircQuit(const QString& nick) override { events.push_back("quit " + str(nick)); }
    void ircCtcp(const QString& nick, const QString&, const Ctcp& ctcp) override {
        events.push_back("ctcp " + str(nick) + ' ' + str(ctcp.command) + ' ' + str(ctcp.argument));
    }
    void ircLog(const QString& line) override { log.push_back(str(line)); }
    void ircGaveUp(const QString& why) override { gaveUp = str(why); }

    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    std::vector<std::string> events;
    std::vector<std::string> log;
    std::string gaveUp;
};

std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + '\n';
    return all;
}

} // namespace

TEST(IrcLineTest, ReadsWhatServersSendAndRefusesWhatIsNotAMessage) {
    struct Case {
        QByteArray line;
        bool valid;
        const char* nick;
        const char* user;
        const char* host;
        const char* command;
        QStringList params;
    } cases[] = {
        {":Pack|dcc!bot@10.0.0.1 PRIVMSG Seeker :xdcc list now\r",
         true,
         "Pack|dcc",
         "bot",
         "10.0.0.1",
         "PRIVMSG",
         {QStringLiteral("Seeker"), QStringLiteral("xdcc list now")}},
        {"@time=2026-12-16T10:00:00Z :irc.local 353 Seeker = #packs :@Op +Voice Pack|dcc",
         true,
         "irc.local",
         "",
         "",
         "353",
         {QStringLiteral("Seeker"), QStringLiteral("="), QStringLiteral("#packs"),
          QStringLiteral("@Op +Voice Pack|dcc")}},
        {"PING :irc.local", true, "", "", "", "PING", {QStringLiteral("irc.local")}},
        {":nick JOIN    #a   ", true, "nick", "", "", "JOIN", {QStringLiteral("#a")}},
        {":n!u@h privmsg #c :", true, "n", "u", "h", "PRIVMSG", {QStringLiteral("#c"), QString()}},
        // Bytes that are not UTF-8 are read as Latin-1, never dropped.
        {":n!u@h NOTICE me :caf\xe9 \x02"
         "bold",
         true,
         "n",
         "u",
         "h",
         "NOTICE",
         {QStringLiteral("me"), QStringLiteral(u"caf\u00e9 \u0002bold")}},
        {":n!u@h NOTICE me :caf\xc3\xa9",
         true,
         "n",
         "u",
         "h",
         "NOTICE",
         {QStringLiteral("me"), QStringLiteral(u"caf\u00e9")}},
        {"", false, "", "", "", "", {}},
        {":only.a.prefix", false, "", "", "", "", {}},
        {": PRIVMSG x :y", false, "", "", "", "", {}},
        {":!u@h PRIVMSG x :y", false, "", "", "", "", {}},
        {"12345 x", false, "", "", "", "", {}},
        {"PRIV-MSG x", false, "", "", "", "", {}},
        {QByteArray("PRIVMSG x :a\0b", 14), false, "", "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<IrcMessage> message = parseIrcLine(c.line);
        ASSERT_EQ(message.has_value(), c.valid);
        if (!message)
            continue;
        EXPECT_EQ(str(message->nick), c.nick);
        EXPECT_EQ(str(message->user), c.user);
        EXPECT_EQ(str(message->host), c.host);
        EXPECT_EQ(str(message->command), c.command);
        EXPECT_EQ(message->params, c.params);
    }
}

TEST(IrcLineTest, NoTextCanEndTheLineOrMakeItTooLong) {
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QStringLiteral("xdcc list")}),
              "PRIVMSG Bot :xdcc list");
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QStringLiteral("hi")}),
              "PRIVMSG Bot hi");
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QStringLiteral(":)")}),
              "PRIVMSG Bot ::)");
    EXPECT_EQ(formatIrcLine(QStringLiteral("PART"), {QStringLiteral("#a")}), "PART #a");
    // A nick or text with a line break in it would otherwise send a command of its own.
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"),
                            {QStringLiteral("Bot\r\nQUIT"), QStringLiteral("x\r\nJOIN #evil")}),
              "PRIVMSG BotQUIT :xJOIN #evil");
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("a b"), QStringLiteral("t")}),
              "PRIVMSG ab t");

    const QByteArray longLine =
        formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QString(600, QChar(0x00e9))});
    EXPECT_LE(longLine.size(), kMaxOutgoingLine);
    EXPECT_TRUE(QString::fromUtf8(longLine).toUtf8() == longLine) << "cut inside a UTF-8 sequence";
    EXPECT_GE(longLine.size(), kMaxOutgoingLine - 1);
}

class IrcConnectionTest : public ::testing::Test {
protected:
    void connectAs(const QString& nick, const QString& password = {}, const QString& saslUser = {},
                   SendLimits limits = {}) {
        IrcServer server;
        server.saslUser = saslUser;
        server.sendLimits = limits;
        server.host = QStringLiteral("127.0.0.1");
        server.port = irc.port();
        server.nick = nick;
        server.realname = QStringLiteral("Real Name");
        server.password = password;
        server.attach = attachMode;
        connection = std::make_unique<IrcConnection>(server, listener);
        connection->open();
        ASSERT_TRUE(irc.waitForClient());
    }
    void welcome() {
        irc.waitForLine("USER ");
        irc.say(":irc.local 001 " + connection->nick().toUtf8() + " :Welcome");
        ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    }
    std::string users(const char* channel) const {
        const std::optional<QStringList> list = connection->users(QString::fromLatin1(channel));
        return list ? str(list->join(QLatin1Char(' '))) : "(not on it)";
    }
    /// The server says the lines, then one more that the test waits for, so that all have arrived.
    void serverSays(const std::vector<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            irc.say(line);
        irc.say(":Sync!s@h PRIVMSG Seeker :sync");
        ASSERT_TRUE(waitUntil(
            [&] { return !listener.events.empty() && listener.events.back() == "text Sync  sync"; }));
        listener.events.pop_back();
    }

    LineServer irc;
    Recorder listener;
    std::unique_ptr<IrcConnection> connection;
    /// Connects as a second client of the user's bouncer.
    bool attachMode = false;
};

// A welcome without the nick left the client with none: no "me" for scripts, no self-JOIN seen.
TEST_F(IrcConnectionTest, AWelcomeThatNamesNoNickKeepsTheNickSent) {
    connectAs(QStringLiteral("Seeker"));
    irc.waitForLine("USER ");
    irc.say(":irc.local 001 :");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    EXPECT_EQ(str(connection->nick()), "Seeker");
    serverSays({":Seeker!s@h JOIN #packs"});
    EXPECT_EQ(users("#packs"), "");
}

TEST_F(IrcConnectionTest, RegistersWithFallbackNicksAndAnswersPings) {
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"));
    EXPECT_EQ(irc.waitForLine("PASS"), "PASS sesame");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    EXPECT_EQ(irc.waitForLine("USER"), "USER Seeker 0 * :Real Name");
    EXPECT_FALSE(connection->isRegistered());

    irc.say(":irc.local 433 * Seeker :Nickname already in use");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_");
    irc.say(":irc.local 433 * Seeker_ :Nickname already in use");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_2");
    irc.say(":irc.local 001 Seeker_2 :Welcome");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    EXPECT_EQ(str(connection->nick()), "Seeker_2");

    irc.say("PING :token123");
    EXPECT_EQ(irc.waitForLine("PONG"), "PONG token123");
    // After registration a taken nick is only reported.
    irc.say(":irc.local 433 Seeker_2 Other :Nickname already in use");
    irc.say("PING :again");
    irc.waitForLine("PONG");
    EXPECT_EQ(str(connection->nick()), "Seeker_2");
}

TEST_F(IrcConnectionTest, PacesLinesAfterWelcomeButNeverRegistrationPongOrQuit) {
    // A burst of two, and then so long a wait that nothing more goes during the test.
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"), {}, {true, 2, 600000});
    irc.waitForLine("USER");
    irc.say(":irc.local 433 * Seeker :Nickname already in use");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_");
    irc.say(":irc.local 001 Seeker_ :Welcome");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    for (const char* channel : {"#a", "#b", "#c"})
        connection->join(QString::fromLatin1(channel));
    connection->privmsg(QStringLiteral("Bot"), QStringLiteral("xdcc send #1"));
    irc.say("PING :still-there");
    EXPECT_EQ(irc.waitForLine("PONG"), "PONG still-there");
    connection->quit(QStringLiteral("bye"));
    EXPECT_EQ(irc.waitForLine("QUIT"), "QUIT bye");
    EXPECT_EQ(irc.received,
              (std::vector<std::string>{"PASS sesame", "NICK Seeker", "USER Seeker 0 * :Real Name",
                                        "NICK Seeker_", "JOIN #a", "PONG still-there", "QUIT bye"}))
        << "a join counts as two lines";
    ASSERT_TRUE(waitUntil([&] { return listener.logged("Disconnected"); }));
    EXPECT_TRUE(listener.logged("Send queue: lines wait their turn")) << join(listener.log);
    EXPECT_TRUE(listener.logged("Send queue: 3 unsent lines dropped")) << join(listener.log);
}

TEST_F(IrcConnectionTest, FollowsChannelMembersAndTheirHighestModes) {
    connectAs(QStringLiteral("Seeker"));
    welcome();
    serverSays({
        ":irc.local 005 Seeker PREFIX=(qov)~@+ CHANMODES=beI,k,l,imnst :are supported",
        ":Seeker!s@h JOIN #packs",
        ":irc.local 353 Seeker = #packs :Seeker ~@Owner @Op +Voice Pack|dcc",
        ":irc.local 366 Seeker #packs :End of NAMES list",
        ":Seeker!s@h JOIN :#other",
        ":irc.local 353 Seeker @ #other :@Seeker Pack|dcc",
    });
    EXPECT_EQ(str(connection->channels().join(QLatin1Char(' '))), "#packs #other");
    EXPECT_EQ(users("#packs"), "Seeker ~Owner @Op +Voice Pack|dcc");
    EXPECT_EQ(users("#PACKS"), users("#packs")) << "channel names ignore letter case";
    EXPECT_EQ(users("#elsewhere"), "(not on it)");

    serverSays({
        ":New|dcc!b@h JOIN #packs",
        // Modes with arguments that are not members' must not shift the ones that are.
        ":Op!o@h MODE #packs +bov-o *!*@bad New|dcc Pack|dcc Op",
        ":Op!o@h MODE #packs +kl-q key 10 Owner",
        ":Voice!v@h NICK Loud",
        ":Op!o@h KICK #packs Loud :bye",
        ":Owner!o@h PART #packs :later",
    });
    EXPECT_EQ(users("#packs"), "Seeker Op +Pack|dcc @New|dcc");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"join New|dcc #packs"}));

    // Quits are reported for nicks this client shares a channel with, and only those.
    // Members after a removal are still found, under the server's case mapping ("[" is "{").
    serverSays({
        ":Pack|dcc!b@h QUIT :gone",
        ":Stranger!x@h QUIT :gone",
        ":Seeker!s@h NICK Finder",
        ":Op!o@h KICK #other Finder :out",
        ":[Zed]!z@h JOIN #packs",
        ":Op!o@h MODE #packs -o+v new|DCC {zed}",
        ":Op!o@h MODE #packs +o NEW|dcc",
    });
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"join New|dcc #packs", "quit Pack|dcc", "join [Zed] #packs"}));
    EXPECT_EQ(str(connection->nick()), "Finder");
    EXPECT_EQ(str(connection->channels().join(QLatin1Char(' '))), "#packs");
    EXPECT_EQ(users("#packs"), "Finder Op @New|dcc +[Zed]");
    serverSays({":{ZED}!z@h PART #packs", ":finder!s@h NICK Seeker"});
    EXPECT_EQ(users("#packs"), "Seeker Op @New|dcc");
}

// A netsplit takes thousands of a big channel's members at once, in the order the server likes;
// each one that leaves must leave the others where they were, still found by their nicks.
TEST_F(IrcConnectionTest, ANetsplitOfABigChannelLeavesTheOthersInTheirPlaces) {
    constexpr int kMembers = 3000;
    connectAs(QStringLiteral("Seeker"));
    welcome();
    std::vector<QByteArray> lines{":Seeker!s@h JOIN #big"};
    for (int first = 0; first < kMembers; first += 100) {
        QByteArray names;
        for (int i = first; i < first + 100; ++i)
            names += (i % 10 == 0 ? " @m" : " m") + QByteArray::number(i);
        lines.push_back(":irc.local 353 Seeker = #big :" + names.mid(1));
    }
    serverSays(lines);
    ASSERT_EQ(connection->users(QStringLiteral("#big")).value_or(QStringList()).size(), kMembers);

    // Two of every three leave, by QUIT, PART or KICK, in an order of no pattern.
    std::vector<int> leaving;
    for (int i = 0; i < kMembers; ++i) {
        if (i % 3 != 0)
            leaving.push_back(i);
    }
    std::shuffle(leaving.begin(), leaving.end(), std::mt19937(25));
    lines.clear();
    std::vector<std::string> quits;
    for (const int i : leaving) {
        const QByteArray nick = "m" + QByteArray::number(i);
        switch (i % 4) {
        case 0:
            lines.push_back(":" + nick + "!u@h PART #big");
            break;
        case 1:
            lines.push_back(":Op!o@h KICK #big " + nick.toUpper() + " :out");
            break;
        default:
            lines.push_back(":" + nick + "!u@h QUIT :*.net *.split");
            quits.push_back("quit " + nick.toStdString());
        }
    }
    // Those who stay still take modes and new nicks in their places.
    lines.push_back(":Op!o@h MODE #big +v-o m2997 m0");
    lines.push_back(":m3!u@h NICK renamed");
    serverSays(lines);
    QStringList staying;
    for (int i = 0; i < kMembers; i += 3) {
        const QString nick = i == 3 ? QStringLiteral("renamed") : QStringLiteral("m%1").arg(i);
        staying.append((i % 10 == 0 && i != 0 ? QStringLiteral("@")
                        : i == 2997           ? QStringLiteral("+")
                                              : QString()) +
                       nick);
    }
    EXPECT_EQ(connection->users(QStringLiteral("#big")), staying);
    EXPECT_EQ(listener.events, quits);
}

TEST_F(IrcConnectionTest, ReportsMessagesAndDccOffersAndAnswersVersionItself) {
    connectAs(QStringLiteral("Seeker"));
    welcome();
    serverSays({
        ":Seeker!s@h JOIN #packs",
        ":Pack|dcc!b@h NOTICE Seeker :#1 2x [1K] a.zip",
        ":Pack|dcc!b@h PRIVMSG #packs :hello all",
        ":Pack|dcc!b@h PRIVMSG Seeker :\x01"
        "DCC SEND a.zip 2130706433 5000 1024\x01",
        ":Pack|dcc!b@h PRIVMSG Seeker :\x01"
        "ACTION waves\x01",
        ":irc.local NOTICE Seeker :*** a server notice",
    });
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "notice Pack|dcc  #1 2x [1K] a.zip",
                                   "text Pack|dcc #packs hello all",
                                   "ctcp Pack|dcc DCC SEND a.zip 2130706433 5000 1024",
                               }));
    EXPECT_TRUE(listener.logged("*** a server notice"));
    irc.say(":Someone!x@h PRIVMSG Seeker :\x01VERSION\x01");
    EXPECT_EQ(irc.waitForLine("NOTICE Someone"), "NOTICE Someone :\x01VERSION Packhound's IRC client\x01");
    // A burst of requests gets no burst of answers.
    for (int i = 0; i < 5; ++i)
        irc.say(":Flooder!x@h PRIVMSG Seeker :\x01PING " + QByteArray::number(i) + "\x01");
    irc.say("PING :after-the-burst");
    irc.waitForLine("PONG");
    EXPECT_EQ(irc.count("NOTICE Flooder"), 0);

    connection->ctcp(QStringLiteral("Pack|dcc"), QStringLiteral("xdcc send #1"));
    EXPECT_EQ(irc.waitForLine("PRIVMSG Pack"), "PRIVMSG Pack|dcc :\x01XDCC send #1\x01");
}

// Attached to the user's own bouncer, beside the user's own client, which answers CTCPs, owns the
// nick and decides when the session leaves IRC.
TEST_F(IrcConnectionTest, AttachedItTakesTheBouncersNickAndAsksForTheCtcpsButNeverSendsANick) {
    attachMode = true;
    connectAs(QStringLiteral("Seeker"), QStringLiteral("seeker/localnet:sesame"));
    EXPECT_EQ(irc.waitForLine("PASS"), "PASS seeker/localnet:sesame");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    irc.waitForLine("USER");
    irc.say(":irc.znc.in 001 Wanderer :Welcome");
    EXPECT_EQ(irc.waitForLine("PROXY"), "PROXY CTCP ON");
    EXPECT_TRUE(connection->isRegistered());
    EXPECT_EQ(str(connection->nick()), "Wanderer");

    serverSays({
        // Where the bouncer passes the line on, the server does not know it.
        ":irc.local 421 Wanderer PROXY :Unknown command",
        // The user renames in the own client: this one follows.
        ":Wanderer!u@h NICK Roamer",
        ":irc.local 433 Roamer Seeker :Nickname already in use",
    });
    EXPECT_TRUE(listener.logged("does not know PROXY CTCP ON")) << join(listener.log);
    EXPECT_EQ(str(connection->nick()), "Roamer");
    irc.say("PING :sync");
    irc.waitForLine("PONG");
    EXPECT_EQ(irc.count("NICK"), 1) << join(irc.received);
}

TEST_F(IrcConnectionTest, AttachedItAnswersNoCtcpAndLeavesWithoutQuit) {
    attachMode = true;
    connectAs(QStringLiteral("Seeker"), QStringLiteral("seeker/localnet:sesame"));
    welcome();
    serverSays({
        ":Someone!x@h PRIVMSG Seeker :\x01VERSION\x01",
        ":Someone!x@h PRIVMSG Seeker :\x01PING 123\x01",
        ":Someone!x@h PRIVMSG Seeker :\x01TIME\x01",
    });
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "ctcp Someone VERSION ",
                                   "ctcp Someone PING 123",
                                   "ctcp Someone TIME ",
                               }));
    connection->quit(QStringLiteral("Leaving"));
    ASSERT_TRUE(irc.waitForClose());
    EXPECT_EQ(irc.count("NOTICE"), 0) << join(irc.received);
    EXPECT_EQ(irc.count("QUIT"), 0) << join(irc.received);
}

TEST_F(IrcConnectionTest, AttachedARefusedNickEndsRegistrationWithTheReasonInsteadOfAnotherNick) {
    attachMode = true;
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"));
    irc.waitForLine("USER");
    irc.say(":irc.local 433 * Seeker :Nickname already in use");
    ASSERT_TRUE(irc.waitForClose());
    EXPECT_FALSE(connection->isRegistered());
    EXPECT_EQ(irc.count("NICK"), 1) << join(irc.received);
    EXPECT_EQ(irc.count("QUIT"), 0) << join(irc.received);
    EXPECT_TRUE(listener.logged("Cannot register: the server refused the nick Seeker")) << join(listener.log);
}

TEST_F(IrcConnectionTest, SurvivesBadLinesAndConnectsAgainAfterTheLinkDrops) {
    connectAs(QStringLiteral("Seeker"));
    welcome();
    serverSays({
        QByteArray(20000, 'x'),
        ":",
        ":!@ PRIVMSG",
        "\xff\xfe\xfd",
        ":Pack|dcc!b@h PRIVMSG",
        ":Pack|dcc!b@h PRIVMSG Seeker",
        ":Seeker!s@h JOIN #packs",
    });
    EXPECT_TRUE(listener.events.empty()) << join(listener.events);
    EXPECT_TRUE(listener.logged("dropped"));
    EXPECT_TRUE(connection->isRegistered()) << "bad lines do not end the connection";
    EXPECT_EQ(str(connection->channels().join(QLatin1Char(' '))), "#packs");

    irc.drop();
    ASSERT_TRUE(waitUntil([&] { return !connection->isRegistered(); }));
    EXPECT_TRUE(connection->channels().isEmpty()) << "off the server the client is on no channel";
    ASSERT_TRUE(waitUntil([&] { return irc.connections == 2; }, IrcConnection::kFirstRetryMs + 5000));
    ASSERT_TRUE(irc.waitForClient());
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    welcome();
}

TEST(DccOfferTest, ReadsOffersAndRefusesWhatItCannotTake) {
    struct Case {
        const char* argument;
        const char* name; // nullptr: refused
        const char* address;
        quint16 port;
        quint64 size;
    } cases[] = {
        {"SEND a.zip 2130706433 5000 1024", "a.zip", "127.0.0.1", 5000, 1024},
        {"send \"two words.zip\" 2130706433 5000 7 token", "two words.zip", "127.0.0.1", 5000, 7},
        {"SEND b.bin ::1 6000 0", "b.bin", "::1", 6000, 0},
        {"SEND b.bin 2130706433 6000 18446744073709551615", "b.bin", "127.0.0.1", 6000,
         18446744073709551615ull},
        {"CHAT chat 2130706433 5000", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 0 1024 77", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 70000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 0 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 4294967295 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip nowhere 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 5000 -1", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 5000 99999999999999999999", nullptr, "", 0, 0},
        {"SEND \"unclosed 2130706433 5000 1", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433", nullptr, "", 0, 0},
        {"SEND", nullptr, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QString error;
        const std::optional<DccOffer> offer = parseDccSend(QString::fromLatin1(c.argument), &error);
        ASSERT_EQ(offer.has_value(), c.name != nullptr) << str(error);
        if (!offer) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(str(offer->fileName), c.name);
        EXPECT_EQ(str(offer->address.toString()), c.address);
        EXPECT_EQ(offer->port, c.port);
        EXPECT_EQ(offer->size, c.size);
    }
}

TEST(DccOfferTest, OfferedNamesBecomePlainFileNames) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("movie.avi"), QStringLiteral("movie.avi")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("/etc/cron.d/job"), QStringLiteral("job")},
        {QStringLiteral("C:\\Windows\\evil.exe"), QStringLiteral("evil.exe")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral(". . .hidden"), QStringLiteral("hidden")},
        {QStringLiteral(".."), QStringLiteral("download")},
        {QStringLiteral("dir/"), QStringLiteral("download")},
        {QStringLiteral(""), QStringLiteral("download")},
        {QStringLiteral("  a\x01\x1b[31mb\ncd.txt "), QStringLiteral("a[31mbcd.txt")},
        {QStringLiteral(u"ma\u202Etxt.exe"), QStringLiteral("matxt.exe")},
    };
    for (const auto& [offered, expected] : cases)
        EXPECT_EQ(safeFileName(offered), expected) << str(offered);

    const QString longName = safeFileName(QString(300, QLatin1Char('n')) + QStringLiteral(".zip"));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_TRUE(longName.endsWith(QStringLiteral("n.zip")));
    EXPECT_LE(safeFileName(QString(300, QChar(0x00e9))).toUtf8().size(), 200);
}

TEST(DccOfferTest, ACompleteFileNeverReplacesAFileOrALinkUnderItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile kept(dir.filePath(QStringLiteral("a.zip")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("a (1).zip"))));
    const auto complete = [&](const QString& name) {
        const QString from = dir.filePath(QStringLiteral("partial"));
        QFile file(from);
        file.open(QIODevice::WriteOnly);
        file.write(name.toUtf8());
        file.close();
        QString error;
        const std::optional<QString> path = moveToUniqueName(from, dir.path(), name, &error);
        EXPECT_FALSE(QFile::exists(from));
        return path.value_or(QStringLiteral("failed: ") + error);
    };

    EXPECT_EQ(complete(QStringLiteral("a.zip")), dir.filePath(QStringLiteral("a (2).zip")));
    EXPECT_EQ(complete(QStringLiteral("a.zip")), dir.filePath(QStringLiteral("a (3).zip")));
    EXPECT_EQ(complete(QStringLiteral("noext")), dir.filePath(QStringLiteral("noext")));
    EXPECT_EQ(complete(QStringLiteral("noext")), dir.filePath(QStringLiteral("noext (1)")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a (1).zip"))).isSymLink());
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";

    QString error;
    EXPECT_FALSE(moveToUniqueName(dir.filePath(QStringLiteral("noext")),
                                  dir.filePath(QStringLiteral("missing")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DccOfferTest, ReadsResumeAcceptsAndRefusesPassiveOrBrokenOnes) {
    struct Case {
        const char* argument;
        bool valid;
        quint16 port;
        quint64 position;
    } cases[] = {
        {"ACCEPT file.bin 5000 150000", true, 5000, 150000},
        {"accept \"two words.bin\" 5000 7", true, 5000, 7},
        {"ACCEPT file.ext 6000 18446744073709551615", true, 6000, 18446744073709551615ull},
        // Passive: port 0 and the token of the passive offer.
        {"ACCEPT file.bin 0 150000 77", false, 0, 0},
        {"ACCEPT file.bin 0 150000", false, 0, 0},
        {"ACCEPT file.bin 5000 150000 77", false, 0, 0},
        {"ACCEPT file.bin 5000", false, 0, 0},
        {"ACCEPT file.bin 70000 1", false, 0, 0},
        {"ACCEPT file.bin port 1", false, 0, 0},
        {"ACCEPT file.bin 5000 -1", false, 0, 0},
        {"ACCEPT \"file.bin 5000 1", false, 0, 0},
        {"ACCEPT", false, 0, 0},
        {"RESUME file.bin 5000 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QString error;
        const std::optional<DccAccept> accept = parseDccAccept(QString::fromLatin1(c.argument), &error);
        ASSERT_EQ(accept.has_value(), c.valid) << str(error);
        if (!accept) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(accept->port, c.port);
        EXPECT_EQ(accept->position, c.position);
    }
}

/// Plays the sending side of a DCC transfer: sends the bytes from a position in chunks and records
/// the acks.
class DccSender {
public:
    enum class Behaviour {
        Whole,
        CloseHalfway,
        SendTooMuch,
        /// Sends a first piece, then the rest once released.
        Pause,
    };

    DccSender(QByteArray content, Behaviour behaviour, qsizetype from = 0)
        : m_content(std::move(content)), m_from(from), m_behaviour(behaviour) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            ++connections;
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] {
                m_ackBytes += m_peer->readAll();
                while (m_ackBytes.size() >= 4) {
                    acks.push_back(qFromBigEndian<quint32>(m_ackBytes.constData()));
                    m_ackBytes.remove(0, 4);
                }
            });
            QObject::connect(m_peer, &QTcpSocket::disconnected, [this] { closedByReceiver = true; });
            const QByteArray rest = m_content.mid(m_from);
            const qsizetype half = rest.size() / 2;
            switch (m_behaviour) {
            case Behaviour::Whole:
                m_peer->write(rest.left(half));
                m_peer->flush();
                m_peer->write(rest.mid(half));
                break;
            case Behaviour::CloseHalfway:
                m_peer->write(rest.left(half));
                m_peer->flush();
                m_peer->disconnectFromHost();
                break;
            case Behaviour::SendTooMuch:
                m_peer->write(rest + "surplus");
                break;
            case Behaviour::Pause:
                m_peer->write(rest.left(1000));
                break;
            }
        });
    }
    DccOffer offer(const QString& name, quint64 size) const {
        return {name, QHostAddress(QHostAddress::LocalHost), m_server.serverPort(), size};
    }
    quint16 port() const { return m_server.serverPort(); }
    void release() { m_peer->write(m_content.mid(m_from + 1000)); }

    std::vector<quint32> acks;
    bool closedByReceiver = false;
    int connections = 0;

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    QByteArray m_content;
    qsizetype m_from;
    QByteArray m_ackBytes;
    Behaviour m_behaviour;
};

QByteArray patterned(int size) {
    QByteArray content;
    for (int i = 0; i < size; ++i)
        content.append(static_cast<char>(i * 7 % 251));
    return content;
}

class DccReceiveTest : public ::testing::Test {
protected:
    /// Starts receiving the offer from the nick; the transfer, while it runs.
    QPointer<DccReceive> begin(const DccOffer& offer, const QString& nick = QStringLiteral("Pack|dcc")) {
        finished = false;
        asked.clear();
        auto* transfer = new DccReceive(
            offer, nick, folder(), [this](const QString& line) { log.push_back(str(line)); },
            [this](bool ok, const QString& outcome) {
                finished = true;
                succeeded = ok;
                result = str(outcome);
            },
            [this](const QString& request) { asked.push_back(str(request)); });
        transfer->setParent(&owner);
        transfer->setResumeTimeout(resumeTimeoutMs);
        transfer->start();
        return transfer;
    }
    void receive(const DccOffer& offer, const QString& nick = QStringLiteral("Pack|dcc")) {
        begin(offer, nick);
        ASSERT_TRUE(waitUntil([&] { return finished; }, 15000));
    }
    QString folder() const { return dir.filePath(QStringLiteral("downloads")); }
    QString path(const char* name) const { return QDir(folder()).filePath(QString::fromUtf8(name)); }
    /// The files of the download folder, hidden ones too, in the order of QStringList::sort.
    QStringList files() const {
        QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    static QStringList sorted(QStringList names) {
        names.sort();
        return names;
    }
    std::string fileList() const { return str(files().join(QLatin1Char(' '))); }
    void write(const char* name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytes(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir dir;
    QObject owner;
    std::vector<std::string> log;
    std::vector<std::string> asked;
    int resumeTimeoutMs = DccReceive::kResumeTimeoutMs;
    bool finished = false;
    bool succeeded = false;
    std::string result;
};

TEST_F(DccReceiveTest, AWholeFileArrivesAcknowledgedUnderItsPlainName) {
    const QByteArray content = patterned(300000);
    DccSender sender(content, DccSender::Behaviour::Whole);
    receive(sender.offer(QStringLiteral("../../outside.bin"), static_cast<quint64>(content.size())));
    ASSERT_TRUE(succeeded) << result;
    EXPECT_EQ(result, str(path("outside.bin")));
    EXPECT_EQ(bytes("outside.bin"), content);
    EXPECT_EQ(files(), QStringList{QStringLiteral("outside.bin")}) << "no partial is left";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outside.bin"))));

    ASSERT_TRUE(
        waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(content.size()); }));
    EXPECT_TRUE(std::is_sorted(sender.acks.begin(), sender.acks.end())) << "acks count up the total received";
    EXPECT_TRUE(waitUntil([&] { return sender.closedByReceiver; }));
    EXPECT_NE(join(log).find("received"), std::string::npos) << join(log);
    EXPECT_TRUE(asked.empty());
}

TEST_F(DccReceiveTest, AFailedTransferKeepsWhatArrivedUnderAPartialNameOnly) {
    struct Case {
        const char* what;
        DccSender::Behaviour behaviour;
        quint64 offeredSize;
        const char* reason;
        QStringList left;
    } cases[] = {
        {"closed halfway",
         DccSender::Behaviour::CloseHalfway,
         1000,
         "closed after",
         {QStringLiteral(".file.bin.pack|dcc.part")}},
        {"more than offered", DccSender::Behaviour::SendTooMuch, 1000, "more than", {}},
        {"no room for it", DccSender::Behaviour::Whole, 1ull << 60, "free in", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        DccSender sender(patterned(1000), c.behaviour);
        receive(sender.offer(QStringLiteral("file.bin"), c.offeredSize));
        EXPECT_FALSE(succeeded);
        EXPECT_NE(result.find(c.reason), std::string::npos) << result;
        EXPECT_EQ(files(), c.left) << fileList();
        if (!c.left.isEmpty()) {
            EXPECT_EQ(bytes(".file.bin.pack|dcc.part"), patterned(1000).left(500));
        }
    }
}

TEST_F(DccReceiveTest, ABrokenGetResumesWhereItStoppedAndTakesItsNameOnlyAtTheEnd) {
    const QByteArray content = patterned(300000);
    const quint64 size = static_cast<quint64>(content.size());
    {
        DccSender broken(content, DccSender::Behaviour::CloseHalfway);
        receive(broken.offer(QStringLiteral("file.bin"), size), QStringLiteral("PACK|DCC"));
        ASSERT_FALSE(succeeded);
    }
    const QByteArray half = bytes(".file.bin.pack|dcc.part");
    ASSERT_EQ(half, content.left(half.size()));
    ASSERT_GT(half.size(), 0);
    // Someone's file under the name stays as it is.
    write("file.bin", "keep me");

    DccSender sender(content, DccSender::Behaviour::Pause, half.size());
    const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
    ASSERT_TRUE(transfer);
    EXPECT_EQ(asked, (std::vector<std::string>{"DCC RESUME file.bin " + std::to_string(sender.port()) + ' ' +
                                               std::to_string(half.size())}));
    EXPECT_EQ(sender.connections, 0) << "no connection before the sender accepts";

    // What is not this transfer's accept changes nothing.
    EXPECT_FALSE(
        transfer->accept({static_cast<quint16>(sender.port() + 1), static_cast<quint64>(half.size())}));
    EXPECT_FALSE(transfer->accept({0, static_cast<quint64>(half.size())}));
    ASSERT_TRUE(transfer->accept({sender.port(), static_cast<quint64>(half.size())}));
    // Acks count the whole file, not what this connection brought.
    ASSERT_TRUE(
        waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(half.size() + 1000); }));
    EXPECT_GT(sender.acks.front(), quint32(half.size()));
    EXPECT_EQ(files(), (QStringList{QStringLiteral(".file.bin.pack|dcc.part"), QStringLiteral("file.bin")}))
        << "named while it is not complete";

    sender.release();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(succeeded) << result << join(log);
    EXPECT_EQ(result, str(path("file (1).bin")));
    EXPECT_EQ(bytes("file (1).bin"), content);
    EXPECT_EQ(bytes("file.bin"), "keep me");
    EXPECT_EQ(files(), (QStringList{QStringLiteral("file (1).bin"), QStringLiteral("file.bin")}));
    ASSERT_TRUE(waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(size); }));
}

TEST_F(DccReceiveTest, APartialThatDoesNotFitOrIsAnotherBotsStartsAnew) {
    const QByteArray content = patterned(5000);
    struct Case {
        const char* what;
        const char* partial;
        QByteArray partialBytes;
        QStringList left;
    } cases[] = {
        {"a partial as big as the offer", ".file.bin.pack|dcc.part", QByteArray(5000, 'x'), {}},
        {"a partial bigger than the offer", ".file.bin.pack|dcc.part", QByteArray(6000, 'x'), {}},
        {"an empty partial", ".file.bin.pack|dcc.part", QByteArray(), {}},
        {"another bot's partial",
         ".file.bin.other|dcc.part",
         QByteArray(100, 'x'),
         {QStringLiteral(".file.bin.other|dcc.part")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        write(c.partial, c.partialBytes);
        DccSender sender(content, DccSender::Behaviour::Whole);
        receive(sender.offer(QStringLiteral("file.bin"), static_cast<quint64>(content.size())));
        ASSERT_TRUE(succeeded) << result;
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(bytes("file.bin"), content);
        EXPECT_EQ(files(), sorted(QStringList{QStringLiteral("file.bin")} + c.left)) << fileList();
        if (!c.left.isEmpty()) {
            EXPECT_EQ(bytes(c.partial), c.partialBytes) << "another bot's partial is not touched";
        }
    }
}

// Partials were once kept as "name.nick.part", a name that any bot could give the file it sends:
// the next get of "name" from that nick would have resumed onto its bytes. For the same reason a
// partial of that old name is never resumed: nothing tells it from such a file.
TEST_F(DccReceiveTest, NoFileABotSendsIsEverTakenForAnotherBotsPartial) {
    const QByteArray content = patterned(5000);
    const QByteArray planted(2000, 'p');
    QStringList kept;
    for (const QString& offered :
         {QStringLiteral("file.bin.pack|dcc.part"), QStringLiteral(".file.bin.pack|dcc.part")}) {
        SCOPED_TRACE(str(offered));
        DccSender other(planted, DccSender::Behaviour::Whole);
        receive(other.offer(offered, static_cast<quint64>(planted.size())), QStringLiteral("Other|dcc"));
        ASSERT_TRUE(succeeded) << result;
        kept.append(QFileInfo(QString::fromStdString(result)).fileName());
    }

    DccSender sender(content, DccSender::Behaviour::Whole);
    receive(sender.offer(QStringLiteral("file.bin"), static_cast<quint64>(content.size())));
    ASSERT_TRUE(succeeded) << result;
    EXPECT_TRUE(asked.empty()) << "asked to resume onto another bot's file: " << join(asked);
    EXPECT_EQ(bytes("file.bin"), content);
    for (const QString& name : kept)
        EXPECT_EQ(bytes(name.toUtf8().constData()), planted) << str(name);
    EXPECT_EQ(files(), sorted(QStringList{QStringLiteral("file.bin")} + kept)) << fileList();
}

// A resume appends: to a partial that is a hard link, or that someone else put there, it would
// write the bot's bytes into a file that is not this get's.
TEST_F(DccReceiveTest, APartialThatIsAHardLinkOrAnotherUsersIsNeverResumed) {
    const QByteArray content = patterned(5000);
    const quint64 size = static_cast<quint64>(content.size());
    const char* partial = ".file.bin.pack|dcc.part";
    const QString outside = dir.filePath(QStringLiteral("outside"));
    struct Case {
        const char* what;
        bool hardLink;
        bool otherOwner;
    } cases[] = {
        {"a hard link to a file outside the download folder", true, false},
        {"a file of another user's", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can give a file away.
        if (c.otherOwner && ::geteuid() != 0)
            continue;
        QDir(folder()).removeRecursively();
        QFile::remove(outside);
        write(partial, content.left(2000));
        if (c.hardLink) {
            ASSERT_TRUE(QFile::rename(path(partial), outside));
            ASSERT_EQ(
                ::link(QFile::encodeName(outside).constData(), QFile::encodeName(path(partial)).constData()),
                0);
        }
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(path(partial)).constData(), 65534, 65534), 0);
        }
        resumeTimeoutMs = 200;

        DccSender sender(content, DccSender::Behaviour::Whole);
        receive(sender.offer(QStringLiteral("file.bin"), size));
        ASSERT_TRUE(succeeded) << result;
        EXPECT_TRUE(asked.empty()) << join(asked);
        EXPECT_EQ(bytes("file.bin"), content);
        EXPECT_EQ(files(), QStringList{QStringLiteral("file.bin")}) << fileList();
        if (c.hardLink) {
            QFile kept(outside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), content.left(2000)) << "written through the link";
        }
    }
}

TEST_F(DccReceiveTest, ASenderThatDoesNotAcceptAsAskedNeverMixesTwoStartsInOneFile) {
    const QByteArray content = patterned(5000);
    const quint64 size = static_cast<quint64>(content.size());
    const char* partial = ".file.bin.pack|dcc.part";

    // No answer: after the wait the get starts anew, and the whole file arrives.
    resumeTimeoutMs = 200;
    write(partial, content.left(2000));
    {
        DccSender sender(content, DccSender::Behaviour::Whole);
        receive(sender.offer(QStringLiteral("file.bin"), size));
        ASSERT_TRUE(succeeded) << result;
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(bytes("file.bin"), content);
        EXPECT_EQ(files(), QStringList{QStringLiteral("file.bin")});
    }

    // An accept at another position than asked: the sender would send from there.
    QFile::remove(path("file.bin"));
    write(partial, content.left(2000));
    resumeTimeoutMs = DccReceive::kResumeTimeoutMs;
    {
        DccSender sender(content, DccSender::Behaviour::Whole, 1000);
        const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
        ASSERT_TRUE(transfer);
        EXPECT_TRUE(transfer->accept({sender.port(), 1000}));
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_FALSE(succeeded);
        EXPECT_NE(result.find("not at 2000"), std::string::npos) << result;
        EXPECT_EQ(sender.connections, 0);
        EXPECT_EQ(bytes(partial), content.left(2000)) << "the partial stays for the next offer";
    }

    // An accept that comes after the get started anew: the sender now sends from the middle.
    resumeTimeoutMs = 200;
    {
        DccSender sender(content, DccSender::Behaviour::Pause, 0);
        const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
        ASSERT_TRUE(waitUntil([&] { return !sender.acks.empty(); }));
        ASSERT_TRUE(transfer);
        EXPECT_TRUE(transfer->accept({sender.port(), 2000}));
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(files().isEmpty()) << fileList();
    }
}

namespace {

/// The SASL PLAIN message that the client sent in AUTHENTICATE pieces, decoded; "" when the pieces
/// do not end as they must (a piece under 400 bytes, or "+" after a full one).
std::string saslMessage(const std::vector<std::string>& pieces) {
    QByteArray encoded;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (pieces[i] == "+")
            return last && i > 0 && pieces[i - 1].size() == 400
                       ? QByteArray::fromBase64(encoded).toStdString()
                       : "";
        if (pieces[i].size() > 400 || (pieces[i].size() < 400) != last)
            return "";
        encoded += QByteArray::fromStdString(pieces[i]);
    }
    return QByteArray::fromBase64(encoded).toStdString();
}

} // namespace

TEST_F(IrcConnectionTest, LogsInBySaslPlainInPiecesBeforeRegistering) {
    struct Case {
        const char* what;
        QString password;
        std::size_t pieces;
    } cases[] = {
        {"a short password", QStringLiteral("sesame"), 1},
        // "acct\0acct\0" and 590 bytes make 600, 800 in base64: two full pieces and a "+".
        {"a password that fills two pieces", QString(590, QLatin1Char('p')), 3},
        {"a long password in UTF-8", QString(450, QChar(0x00e9)), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener = {};
        connectAs(QStringLiteral("Seeker"), c.password, QStringLiteral("acct"));
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP LS 302");
        irc.waitForLine("USER ");
        // A CAP LS reply in several lines, with the mechanisms named as version 302 does.
        irc.say(":irc.local CAP * LS * :multi-prefix away-notify");
        irc.say(":irc.local CAP * LS :sasl=EXTERNAL,PLAIN account-tag");
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP REQ sasl");
        irc.say(":irc.local CAP * ACK :sasl");
        EXPECT_EQ(irc.waitForLine("AUTHENTICATE"), "AUTHENTICATE PLAIN");
        irc.say("AUTHENTICATE +");
        std::vector<std::string> pieces;
        for (std::size_t i = 0; i < c.pieces; ++i)
            pieces.push_back(irc.waitForLine("AUTHENTICATE ").substr(13));
        EXPECT_EQ(saslMessage(pieces), std::string("acct\0acct\0", 10) + c.password.toStdString());
        irc.say(":irc.local 900 Seeker Seeker!s@h acct :You are now logged in as acct");
        irc.say(":irc.local 903 Seeker :SASL authentication successful");
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP END");
        irc.say(":irc.local 001 Seeker :Welcome");
        ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));

        EXPECT_TRUE(std::none_of(irc.received.begin(), irc.received.end(),
                                 [](const std::string& line) { return line.rfind("PASS", 0) == 0; }));
        const std::string encoded =
            QByteArray::fromStdString(std::string(pieces.front())).left(20).toStdString();
        for (const std::string& line : listener.log) {
            EXPECT_EQ(line.find(c.password.left(6).toStdString()), std::string::npos) << line;
            EXPECT_EQ(line.find(encoded), std::string::npos) << line;
        }
        EXPECT_TRUE(listener.logged("You are now logged in as acct"));
        EXPECT_TRUE(listener.gaveUp.empty());
        connection.reset();
    }
}

TEST_F(IrcConnectionTest, AFailedOrMissingSaslLoginStopsWithoutTheirPasswordGoingAnotherWay) {
    struct Case {
        const char* what;
        std::vector<QByteArray> server; // after the client's CAP LS and USER
        const char* reason;
    } cases[] = {
        {"a refused login",
         {":irc.local CAP * LS :sasl", "ACK", "AUTHENTICATE +",
          ":irc.local 904 Seeker :SASL authentication failed"},
         "The SASL login as acct was refused: SASL authentication failed"},
        {"mechanisms without PLAIN", {":irc.local CAP * LS :sasl=EXTERNAL"}, "takes EXTERNAL, not PLAIN"},
        {"a server without sasl", {":irc.local CAP * LS :multi-prefix"}, "offers no SASL login"},
        {"sasl refused by NAK",
         {":irc.local CAP * LS :sasl", ":irc.local CAP * NAK :sasl"},
         "refused to turn SASL on"},
        {"a server that does not know CAP", {":irc.local 421 * CAP :Unknown command"}, "does not know CAP"},
        {"a server that ignores CAP", {":irc.local 001 Seeker :Welcome"}, "without the SASL login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener = {};
        const std::size_t before = irc.received.size();
        connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"), QStringLiteral("acct"));
        irc.waitForLine("USER ");
        for (const QByteArray& line : c.server) {
            if (line == "ACK") {
                irc.waitForLine("CAP REQ");
                irc.say(":irc.local CAP * ACK :sasl");
            } else {
                if (line == "AUTHENTICATE +")
                    irc.waitForLine("AUTHENTICATE PLAIN");
                irc.say(line);
            }
        }
        ASSERT_TRUE(waitUntil([&] { return !listener.gaveUp.empty(); }));
        EXPECT_NE(listener.gaveUp.find(c.reason), std::string::npos) << listener.gaveUp;
        EXPECT_TRUE(listener.logged(c.reason));
        EXPECT_EQ(irc.waitForLine("QUIT"), "QUIT :SASL login failed");
        // It stops for good: closed without a plan to connect again.
        ASSERT_TRUE(waitUntil([&] { return listener.logged("* Disconnected"); }));
        EXPECT_FALSE(listener.logged("connecting again"));
        EXPECT_FALSE(connection->isRegistered());
        for (std::size_t i = before; i < irc.received.size(); ++i) {
            EXPECT_EQ(irc.received[i].rfind("PASS", 0), std::string::npos) << irc.received[i];
            EXPECT_EQ(irc.received[i].find("NICKSERV"), std::string::npos) << irc.received[i];
        }
        connection.reset();
    }
}

TEST(TlsOptionTest, FingerprintsAreSha256InHexWithOrWithoutColons) {
    const QByteArray digest =
        QByteArray::fromHex("e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326");
    const std::pair<const char*, bool> cases[] = {
        {"E2:D1:26:72:A4:8A:E9:74:1F:E1:01:51:E6:B5:84:7C:48:22:29:9F:B2:DF:77:E0:FC:37:28:52:48:18:03:26",
         true},
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326", true},
        {"  e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326\n", true},
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc372852481803", false}, // SHA-256 is 32 bytes
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc3728524818032600", false},
        {"g2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326", false},
        {"E2 D1 26 72 A4 8A E9 74 1F E1 01 51 E6 B5 84 7C 48 22 29 9F B2 DF 77 E0 FC 37 28 52 48 18 03 26",
         false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) {
        const std::optional<QByteArray> pin = parseFingerprint(QString::fromLatin1(text));
        ASSERT_EQ(pin.has_value(), valid) << text;
        if (pin) {
            EXPECT_EQ(*pin, digest) << text;
        }
    }
}

TEST(TlsOptionTest, ACaFileIsReadAsPemOrDerAndAnythingElseIsAnError) {
    // A self-signed CA certificate; openssl says its SHA-256 fingerprint is the one below.
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\n"
                           "MIIBezCCASGgAwIBAgIUCJJCiZswxKsbhc4XkHjy1fRxZeIwCgYIKoZIzj0EAwIw\n"
                           "EjEQMA4GA1UEAwwHY2EudGVzdDAgFw0yNjEyMTYxOTAxMzBaGA8yMTI2MTEyMjE5\n"
                           "MDEzMFowEjEQMA4GA1UEAwwHY2EudGVzdDBZMBMGByqGSM49AgEGCCqGSM49AwEH\n"
                           "A0IABGyztjtfx5Ao3Dzq4U7sUovRLeXdu/zKBIkWDA7P7vsm3qdhQk5eKi0aGZBd\n"
                           "1Puwswb9nNQSC4T9/91L+p85krmjUzBRMB0GA1UdDgQWBBQ+gj8Nx5ieEFucKhAt\n"
                           "0H6THNaxCzAfBgNVHSMEGDAWgBQ+gj8Nx5ieEFucKhAt0H6THNaxCzAPBgNVHRMB\n"
                           "Af8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIBSMylyzhBClQihf9V/n7B3u5ggE\n"
                           "GJpN21H6Ou+N91beAiEAtsH9FKpOAnevTugn1GHU6YAihJuJY8U1tUuLkf1+vqA=\n"
                           "-----END CERTIFICATE-----\n";
    const QByteArray der = QByteArray::fromBase64(pem.split('\n').mid(1, 8).join());
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const struct {
        QString path;
        int certificates; // 0: refused
        const char* error;
    } cases[] = {
        {write("ca.pem", pem), 1, ""},
        {write("two.pem", "a comment\n" + pem + pem), 2, ""},
        {write("ca.der", der), 1, ""},
        {write("key.pem", "-----BEGIN PRIVATE KEY-----\nMIGHAgEA\n-----END PRIVATE KEY-----\n"), 0,
         "no certificate"},
        {write("empty", ""), 0, "no certificate"},
        {dir.filePath(QStringLiteral("missing")), 0, "missing: "},
        {dir.path(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.path));
        QString error;
        const std::optional<QList<QSslCertificate>> certificates = readCaCertificates(c.path, &error);
        ASSERT_EQ(certificates ? certificates->size() : 0, c.certificates) << str(error);
        if (!certificates) {
            EXPECT_NE(str(error).find(c.error), std::string::npos) << str(error);
            continue;
        }
        EXPECT_EQ(str(fingerprintText(certificates->front())),
                  "E2:D1:26:72:A4:8A:E9:74:1F:E1:01:51:E6:B5:84:7C:48:22:29:9F:B2:DF:77:E0:FC:37:28:52:48:18:"
                  "03:26");
    }
}
