// The client's connection to an IRC server played by the test on a real loopback socket: the
// lines it sends, what it reports, and what it keeps of the channels.

#include "ircclient/ircconnection.h"
#include "ircclient/ircmessage.h"
#include "tests/ircclient/textlines.h"
#include "tests/support/signalwaiter.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace packhound::irc;
using namespace packhound::irc::test;
using packhound::test::waitUntil;

namespace {

/// A server that takes one connection and speaks raw lines with it.
class LineServer {
public:
    // Port 0 lets the system pick a free port, which port() then gives to the client, so nothing
    // depends on a fixed number being free.
    LineServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // The newest connection becomes the peer, so after a reconnect say() talks to the new
            // socket. The server keeps ownership of the socket; this class never deletes it.
            m_peer = m_server.nextPendingConnection();
            ++connections;
            // The socket is captured by value, because m_peer may be null or a later connection by
            // the time this handler runs.
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this, peer = m_peer] {
                m_buffer += peer->readAll();
                // One read may bring half a line or several lines. The loop takes out whole ones
                // and leaves an unfinished tail in the buffer for the next read.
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
    // Needs a connected peer, so waitForClient() has to succeed first. The line ending is added
    // here; callers pass the bare line.
    void say(const QByteArray& line) {
        m_peer->write(line + "\r\n");
        m_peer->flush();
    }
    /// Waits for a line from the client that starts with the text; the whole line, or "" if none.
    std::string waitForLine(const std::string& start) {
        // The search starts at m_seen, and a match moves m_seen just behind itself, so lines
        // before the match are passed over for good. With PASS, NICK, USER received, waiting for
        // USER first makes a later wait for that NICK fail. When the wait times out, m_seen stays
        // where it was.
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
    // Cuts the link without a goodbye. The null pointer makes the next waitForClient() wait for a
    // new connection instead of accepting the dead one.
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
        // Looks at the whole record, including lines that waitForLine() has already passed, so a
        // result of 1 for "NICK" counts the one sent at registration.
        return std::count_if(received.begin(), received.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    // Never cleared, not even by a reconnect. A test that connects several times must remember the
    // size itself to tell the rounds apart.
    std::vector<std::string> received;
    int connections = 0;

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    QByteArray m_buffer;
    // Index in received of the first line that waitForLine() has not yet passed over.
    std::size_t m_seen = 0;
};

// Flattens each callback to one string, so that a test can compare a whole sequence of events at
// once, order included. Log lines are kept apart, since they would disturb those exact
// comparisons.
struct Recorder : IrcListener {
    void ircText(const QString& nick, const QString& channel, const QString& text) override {
        // A private message has an empty channel, which shows as two spaces in a row: "text Sync
        // sync".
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
        // The target is left out, and a request without an argument ends in a space, as in "ctcp
        // Someone VERSION ".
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
    // Stays empty as long as the connection has not given up; tests use that as the sign.
    std::string gaveUp;
};

} // namespace

// Joins the scripted server, the recorder and the client under test. The usual order is
// connectAs(), welcome(), then serverSays() and checks on the listener and the connection.
class IrcConnectionTest : public ::testing::Test {
protected:
    // Returns once the TCP link stands, not once the client is registered, so a test can still
    // play the registration itself. A failed assertion in here ends only this helper, not the test
    // that called it.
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
        // Waiting for USER puts the welcome after the client's registration lines, and also passes
        // over the NICK before it. A test that wants to check NICK must do so before calling this.
        irc.waitForLine("USER ");
        irc.say(":irc.local 001 " + connection->nick().toUtf8() + " :Welcome");
        ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    }
    std::string users(const char* channel) const {
        // Keeps two cases apart: a channel the client is on but has no members listed for gives
        // "", a channel it is not on gives "(not on it)".
        const std::optional<QStringList> list = connection->users(QString::fromLatin1(channel));
        return list ? str(list->join(QLatin1Char(' '))) : "(not on it)";
    }
    /// The server says the lines, then one more that the test waits for, so that all have arrived.
    void serverSays(const std::vector<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            irc.say(line);
        // TCP keeps the order, so once this message is reported the lines before it have been
        // handled. The target stays Seeker even in tests where the client has taken another nick;
        // it is still reported with an empty channel.
        irc.say(":Sync!s@h PRIVMSG Seeker :sync");
        ASSERT_TRUE(waitUntil(
            [&] { return !listener.events.empty() && listener.events.back() == "text Sync  sync"; }));
        // Removing the marker keeps it out of the test's comparisons, and stops an old one from
        // ending the next wait too early.
        listener.events.pop_back();
    }

    // Members are destroyed in reverse order, so the connection goes before the listener and the
    // server it was set up with. Keep it declared after them.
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
    // The parameter where the nick belongs is present but empty.
    irc.say(":irc.local 001 :");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    EXPECT_EQ(str(connection->nick()), "Seeker");
    serverSays({":Seeker!s@h JOIN #packs"});
    // An empty list, not "(not on it)", proves that the JOIN was recognised as the client's own.
    EXPECT_EQ(users("#packs"), "");
}

TEST_F(IrcConnectionTest, RegistersWithFallbackNicksAndAnswersPings) {
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"));
    EXPECT_EQ(irc.waitForLine("PASS"), "PASS sesame");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    EXPECT_EQ(irc.waitForLine("USER"), "USER Seeker 0 * :Real Name");
    EXPECT_FALSE(connection->isRegistered());

    // The target is "*" because the client has no accepted nick yet.
    irc.say(":irc.local 433 * Seeker :Nickname already in use");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_");
    irc.say(":irc.local 433 * Seeker_ :Nickname already in use");
    // The second fallback adds a number to the first one, giving Seeker_2 rather than another
    // underscore.
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_2");
    irc.say(":irc.local 001 Seeker_2 :Welcome");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    EXPECT_EQ(str(connection->nick()), "Seeker_2");

    irc.say("PING :token123");
    EXPECT_EQ(irc.waitForLine("PONG"), "PONG token123");
    // After registration a taken nick is only reported.
    irc.say(":irc.local 433 Seeker_2 Other :Nickname already in use");
    // The PONG shows that the 433 before it has been handled; only then does the unchanged nick
    // mean anything.
    irc.say("PING :again");
    irc.waitForLine("PONG");
    EXPECT_EQ(str(connection->nick()), "Seeker_2");
}

TEST_F(IrcConnectionTest, PacesLinesAfterWelcomeButNeverRegistrationPongOrQuit) {
    // A burst of two, and then so long a wait that nothing more goes during the test.
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"), {}, {true, 2, 600000});
    irc.waitForLine("USER");
    // This makes the client send a fourth line before the welcome, after PASS, NICK and USER. That
    // is more than the burst of two, so it would hang if registration were paced.
    irc.say(":irc.local 433 * Seeker :Nickname already in use");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker_");
    irc.say(":irc.local 001 Seeker_ :Welcome");
    ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));
    // A join costs two, so "#a" uses up the whole burst. The joins of "#b" and "#c" and the
    // message below stay in the queue, which makes the three unsent lines expected at the end.
    for (const char* channel : {"#a", "#b", "#c"})
        connection->join(QString::fromLatin1(channel));
    connection->privmsg(QStringLiteral("Bot"), QStringLiteral("xdcc send #1"));
    // Answered although three lines are already waiting, so the PONG does not stand in the queue
    // behind them.
    irc.say("PING :still-there");
    EXPECT_EQ(irc.waitForLine("PONG"), "PONG still-there");
    connection->quit(QStringLiteral("bye"));
    EXPECT_EQ(irc.waitForLine("QUIT"), "QUIT bye");
    // Comparing the whole record also proves that none of the queued lines slipped out before or
    // after the QUIT.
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
    // The 005 line ranks the prefixes: q is "~", o is "@", v is "+". The names lists and MODE
    // lines that follow are read by these rules.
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
    // Compares two lookups with each other; the line above has already pinned the content.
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
    // In the first MODE, b takes the mask, +o New|dcc, +v Pack|dcc and -o Op. In the second, k
    // takes "key", l takes 10 and -q Owner. Voice is then renamed and kicked as Loud, and Owner
    // parts. The rest keep their order, with New|dcc at the end because it joined last.
    EXPECT_EQ(users("#packs"), "Seeker Op +Pack|dcc @New|dcc");
    // The client's own joins leave no event, nor do parts, kicks and nick changes of others.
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
    // The list continues from the check above, since nothing cleared it. Stranger's quit is
    // missing because that nick was on no shared channel.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"join New|dcc #packs", "quit Pack|dcc", "join [Zed] #packs"}));
    EXPECT_EQ(str(connection->nick()), "Finder");
    // The kick named Finder, so "#other" is gone only because the client had already followed its
    // own change of nick.
    EXPECT_EQ(str(connection->channels().join(QLatin1Char(' '))), "#packs");
    // The modes named new|DCC, {zed} and NEW|dcc, yet the list keeps the spelling each member
    // joined with. New|dcc loses its "@" and gets it back in the next line.
    EXPECT_EQ(users("#packs"), "Finder Op @New|dcc +[Zed]");
    // Both lines name their sender in another case: {ZED} has to match [Zed], and finder has to
    // match the client's own nick.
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
    // Thirty names replies of a hundred nicks each, m0 to m2999. They add up to one list, in which
    // each tenth nick is an operator.
    for (int first = 0; first < kMembers; first += 100) {
        QByteArray names;
        for (int i = first; i < first + 100; ++i)
            names += (i % 10 == 0 ? " @m" : " m") + QByteArray::number(i);
        // Each name is added with a space in front, so the first character is cut off.
        lines.push_back(":irc.local 353 Seeker = #big :" + names.mid(1));
    }
    serverSays(lines);
    // The size is exactly the number of names sent, because the client's own JOIN does not add it
    // to the list and no reply names Seeker.
    ASSERT_EQ(connection->users(QStringLiteral("#big")).value_or(QStringList()).size(), kMembers);

    // Two of every three leave, by QUIT, PART or KICK, in an order of no pattern.
    std::vector<int> leaving;
    for (int i = 0; i < kMembers; ++i) {
        if (i % 3 != 0)
            leaving.push_back(i);
    }
    // The fixed seed repeats the same order from run to run, so a failure can be reproduced with
    // the same standard library.
    std::shuffle(leaving.begin(), leaving.end(), std::mt19937(25));
    lines.clear();
    std::vector<std::string> quits;
    for (const int i : leaving) {
        const QByteArray nick = "m" + QByteArray::number(i);
        // Remainder 0 parts, 1 is kicked, 2 and 3 quit. For example, m4 parts, m5 is kicked and m2
        // quits.
        switch (i % 4) {
        case 0:
            lines.push_back(":" + nick + "!u@h PART #big");
            break;
        case 1:
            // The upper-case nick makes the removal find the member regardless of letter case.
            lines.push_back(":Op!o@h KICK #big " + nick.toUpper() + " :out");
            break;
        default:
            lines.push_back(":" + nick + "!u@h QUIT :*.net *.split");
            // Only quits reach the listener, so the parts and kicks above are not expected as
            // events.
            quits.push_back("quit " + nick.toStdString());
        }
    }
    // Those who stay still take modes and new nicks in their places.
    lines.push_back(":Op!o@h MODE #big +v-o m2997 m0");
    lines.push_back(":m3!u@h NICK renamed");
    serverSays(lines);
    QStringList staying;
    // The nicks divisible by three stay. m3 is now "renamed" in its old place, m2997 has gained
    // "+", and m0 has lost the "@" that the others divisible by ten keep.
    for (int i = 0; i < kMembers; i += 3) {
        const QString nick = i == 3 ? QStringLiteral("renamed") : QStringLiteral("m%1").arg(i);
        staying.append((i % 10 == 0 && i != 0 ? QStringLiteral("@")
                        : i == 2997           ? QStringLiteral("+")
                                              : QString()) +
                       nick);
    }
    EXPECT_EQ(connection->users(QStringLiteral("#big")), staying);
    // Quits must be reported in the shuffled order in which they arrived, not in the order of the
    // member list.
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
    // Private lines show an empty channel. The ACTION produces no event at all, and the server's
    // notice goes to the log instead.
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "notice Pack|dcc  #1 2x [1K] a.zip",
                                   "text Pack|dcc #packs hello all",
                                   "ctcp Pack|dcc DCC SEND a.zip 2130706433 5000 1024",
                               }));
    EXPECT_TRUE(listener.logged("*** a server notice"));
    irc.say(":Someone!x@h PRIVMSG Seeker :\x01VERSION\x01");
    // The client answers this by itself, with a NOTICE wrapped in the same \x01 marks as the
    // request.
    EXPECT_EQ(irc.waitForLine("NOTICE Someone"), "NOTICE Someone :\x01VERSION Packhound's IRC client\x01");
    // A burst of requests gets no burst of answers.
    for (int i = 0; i < 5; ++i)
        irc.say(":Flooder!x@h PRIVMSG Seeker :\x01PING " + QByteArray::number(i) + "\x01");
    irc.say("PING :after-the-burst");
    irc.waitForLine("PONG");
    // Not even the first of the five PINGs is answered, right after the VERSION answer to someone
    // else. The PONG above shows that the requests were read before the count.
    EXPECT_EQ(irc.count("NOTICE Flooder"), 0);

    connection->ctcp(QStringLiteral("Pack|dcc"), QStringLiteral("xdcc send #1"));
    // Only the command word is put in capitals; the argument goes out as it was given.
    EXPECT_EQ(irc.waitForLine("PRIVMSG Pack"), "PRIVMSG Pack|dcc :\x01XDCC send #1\x01");
}

// Attached to the user's own bouncer, beside the user's own client, which answers CTCPs, owns the
// nick and decides when the session leaves IRC.
TEST_F(IrcConnectionTest, AttachedItTakesTheBouncersNickAndAsksForTheCtcpsButNeverSendsANick) {
    // Must be set before connectAs(), which copies it into the server settings.
    attachMode = true;
    connectAs(QStringLiteral("Seeker"), QStringLiteral("seeker/localnet:sesame"));
    EXPECT_EQ(irc.waitForLine("PASS"), "PASS seeker/localnet:sesame");
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    irc.waitForLine("USER");
    // The welcome names another nick than the one sent, and the client must take it over.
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
    // The 421 is only explained in the log; the connection goes on, as the nick change after it
    // shows.
    EXPECT_TRUE(listener.logged("does not know PROXY CTCP ON")) << join(listener.log);
    EXPECT_EQ(str(connection->nick()), "Roamer");
    irc.say("PING :sync");
    irc.waitForLine("PONG");
    // The one NICK is that of the registration. Neither the rename nor the 433 made the client
    // send another, and the PONG above shows both had been handled.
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
    // When attached, the requests go to the listener instead of being answered here.
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "ctcp Someone VERSION ",
                                   "ctcp Someone PING 123",
                                   "ctcp Someone TIME ",
                               }));
    connection->quit(QStringLiteral("Leaving"));
    // Counting has to wait for the close, since a NOTICE or QUIT could otherwise still be on its
    // way.
    ASSERT_TRUE(irc.waitForClose());
    EXPECT_EQ(irc.count("NOTICE"), 0) << join(irc.received);
    EXPECT_EQ(irc.count("QUIT"), 0) << join(irc.received);
}

TEST_F(IrcConnectionTest, AttachedARefusedNickEndsRegistrationWithTheReasonInsteadOfAnotherNick) {
    attachMode = true;
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"));
    irc.waitForLine("USER");
    // Unattached, the same reply leads to NICK Seeker_; here it must end the connection.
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
    // The first line is far too long, the others lack a command, a target or a text, or are not
    // valid UTF-8. The JOIN at the end shows that a proper line is still understood after them.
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

    // The link breaks without a quit() from the client, which is the case where it has to come
    // back by itself.
    irc.drop();
    ASSERT_TRUE(waitUntil([&] { return !connection->isRegistered(); }));
    EXPECT_TRUE(connection->channels().isEmpty()) << "off the server the client is on no channel";
    // The wait has to outlast the first retry delay, so five seconds are added to it.
    ASSERT_TRUE(waitUntil([&] { return irc.connections == 2; }, IrcConnection::kFirstRetryMs + 5000));
    ASSERT_TRUE(irc.waitForClient());
    // Checked before welcome(), whose wait for USER would pass over this line.
    EXPECT_EQ(irc.waitForLine("NICK"), "NICK Seeker");
    welcome();
}

namespace {

/// The SASL PLAIN message that the client sent in AUTHENTICATE pieces, decoded; "" when the pieces
/// do not end as they must (a piece under 400 bytes, or "+" after a full one).
std::string saslMessage(const std::vector<std::string>& pieces) {
    QByteArray encoded;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // An 800-character message comes as 400, 400 and "+", the last piece only marking the end.
        // A "+" that does not follow a full piece is refused.
        const bool last = i + 1 == pieces.size();
        if (pieces[i] == "+")
            return last && i > 0 && pieces[i - 1].size() == 400
                       ? QByteArray::fromBase64(encoded).toStdString()
                       : "";
        // Each piece but the last must have exactly 400 characters, and the last must have fewer.
        // A message that stops after a full piece is therefore refused.
        if (pieces[i].size() > 400 || (pieces[i].size() < 400) != last)
            return "";
        encoded += QByteArray::fromStdString(pieces[i]);
    }
    return QByteArray::fromBase64(encoded).toStdString();
}

} // namespace

// The third case counts bytes, not characters: 450 letters of two bytes each and the 10 bytes in
// front make 910, or 1216 in base64. That is three full pieces and one of 16.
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
        // Drops the previous round's log and reason. No connection is left at this point that
        // could still write to the listener.
        listener = {};
        connectAs(QStringLiteral("Seeker"), c.password, QStringLiteral("acct"));
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP LS 302");
        irc.waitForLine("USER ");
        // A CAP LS reply in several lines, with the mechanisms named as version 302 does.
        irc.say(":irc.local CAP * LS * :multi-prefix away-notify");
        // The "*" in the reply before this one says that more follows, so the client may answer
        // only after this line. It must also find PLAIN as the second name in the mechanism list.
        irc.say(":irc.local CAP * LS :sasl=EXTERNAL,PLAIN account-tag");
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP REQ sasl");
        irc.say(":irc.local CAP * ACK :sasl");
        EXPECT_EQ(irc.waitForLine("AUTHENTICATE"), "AUTHENTICATE PLAIN");
        // The empty challenge invites the client to send its message; until then it has sent only
        // the mechanism's name.
        irc.say("AUTHENTICATE +");
        std::vector<std::string> pieces;
        for (std::size_t i = 0; i < c.pieces; ++i)
            pieces.push_back(irc.waitForLine("AUTHENTICATE ").substr(13));
        // The length 10 is given because the text contains null bytes and would otherwise end at
        // the first: 4 + 1 + 4 + 1.
        EXPECT_EQ(saslMessage(pieces), std::string("acct\0acct\0", 10) + c.password.toStdString());
        irc.say(":irc.local 900 Seeker Seeker!s@h acct :You are now logged in as acct");
        irc.say(":irc.local 903 Seeker :SASL authentication successful");
        // Negotiation is closed only after the 903, so the server cannot complete registration
        // before the login is settled.
        EXPECT_EQ(irc.waitForLine("CAP"), "CAP END");
        irc.say(":irc.local 001 Seeker :Welcome");
        ASSERT_TRUE(waitUntil([&] { return connection->isRegistered(); }));

        EXPECT_TRUE(std::none_of(irc.received.begin(), irc.received.end(),
                                 [](const std::string& line) { return line.rfind("PASS", 0) == 0; }));
        // The password starts at byte 10 of the message, and 20 base64 characters cover 15 bytes.
        // This sample therefore reaches into the password, and a log line that showed the encoded
        // form would be caught.
        const std::string encoded =
            QByteArray::fromStdString(std::string(pieces.front())).left(20).toStdString();
        for (const std::string& line : listener.log) {
            EXPECT_EQ(line.find(c.password.left(6).toStdString()), std::string::npos) << line;
            EXPECT_EQ(line.find(encoded), std::string::npos) << line;
        }
        EXPECT_TRUE(listener.logged("You are now logged in as acct"));
        EXPECT_TRUE(listener.gaveUp.empty());
        // Ends this round's connection before the next one resets the listener.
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
        // The record keeps the lines of earlier rounds, so the check at the end starts from here.
        const std::size_t before = irc.received.size();
        connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"), QStringLiteral("acct"));
        irc.waitForLine("USER ");
        for (const QByteArray& line : c.server) {
            // The entry "ACK" is not sent as it stands. It means: wait for the client's request,
            // then grant it.
            if (line == "ACK") {
                irc.waitForLine("CAP REQ");
                irc.say(":irc.local CAP * ACK :sasl");
            } else {
                // The challenge may come only after the client has named its mechanism, so the
                // script waits for that first.
                if (line == "AUTHENTICATE +")
                    irc.waitForLine("AUTHENTICATE PLAIN");
                irc.say(line);
            }
        }
        // Covers each way to fail, from a clear refusal to a welcome that arrives with no answer
        // to CAP. Each must end with a reason given to the listener.
        ASSERT_TRUE(waitUntil([&] { return !listener.gaveUp.empty(); }));
        EXPECT_NE(listener.gaveUp.find(c.reason), std::string::npos) << listener.gaveUp;
        EXPECT_TRUE(listener.logged(c.reason));
        EXPECT_EQ(irc.waitForLine("QUIT"), "QUIT :SASL login failed");
        // It stops for good: closed without a plan to connect again.
        ASSERT_TRUE(waitUntil([&] { return listener.logged("* Disconnected"); }));
        // Checked after the disconnect has been logged, the point by which a planned retry would
        // have shown.
        EXPECT_FALSE(listener.logged("connecting again"));
        EXPECT_FALSE(connection->isRegistered());
        // The password must not go out as PASS, nor in a message to NICKSERV, once the SASL login
        // is not possible.
        for (std::size_t i = before; i < irc.received.size(); ++i) {
            EXPECT_EQ(irc.received[i].rfind("PASS", 0), std::string::npos) << irc.received[i];
            EXPECT_EQ(irc.received[i].find("NICKSERV"), std::string::npos) << irc.received[i];
        }
        connection.reset();
    }
}
