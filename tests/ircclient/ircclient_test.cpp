// The client's side of a real IRC network, against a server and DCC senders played by the test on
// real loopback sockets: what the lines say, what the connection keeps of the channels, and what
// a transfer writes where.

#include "ircclient/dccreceive.h"
#include "ircclient/ircconnection.h"
#include "ircclient/ircmessage.h"
#include "tests/support/signalwaiter.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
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
        return waitUntil([&] { return m_peer != nullptr && m_peer->state() == QAbstractSocket::ConnectedState; });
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

    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    std::vector<std::string> events;
    std::vector<std::string> log;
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
        {":Pack|dcc!bot@10.0.0.1 PRIVMSG Seeker :xdcc list now\r", true, "Pack|dcc", "bot", "10.0.0.1", "PRIVMSG",
         {QStringLiteral("Seeker"), QStringLiteral("xdcc list now")}},
        {"@time=2026-12-16T10:00:00Z :irc.local 353 Seeker = #packs :@Op +Voice Pack|dcc", true, "irc.local", "",
         "", "353",
         {QStringLiteral("Seeker"), QStringLiteral("="), QStringLiteral("#packs"),
          QStringLiteral("@Op +Voice Pack|dcc")}},
        {"PING :irc.local", true, "", "", "", "PING", {QStringLiteral("irc.local")}},
        {":nick JOIN    #a   ", true, "nick", "", "", "JOIN", {QStringLiteral("#a")}},
        {":n!u@h privmsg #c :", true, "n", "u", "h", "PRIVMSG", {QStringLiteral("#c"), QString()}},
        // Bytes that are not UTF-8 are read as Latin-1, never dropped.
        {":n!u@h NOTICE me :caf\xe9 \x02" "bold", true, "n", "u", "h", "NOTICE",
         {QStringLiteral("me"), QStringLiteral(u"caf\u00e9 \u0002bold")}},
        {":n!u@h NOTICE me :caf\xc3\xa9", true, "n", "u", "h", "NOTICE",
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
    void connectAs(const QString& nick, const QString& password = {}, SendLimits limits = {}) {
        IrcServer server;
        server.sendLimits = limits;
        server.host = QStringLiteral("127.0.0.1");
        server.port = irc.port();
        server.nick = nick;
        server.realname = QStringLiteral("Real Name");
        server.password = password;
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
        ASSERT_TRUE(waitUntil([&] { return !listener.events.empty() && listener.events.back() == "text Sync  sync"; }));
        listener.events.pop_back();
    }

    LineServer irc;
    Recorder listener;
    std::unique_ptr<IrcConnection> connection;
};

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
    connectAs(QStringLiteral("Seeker"), QStringLiteral("sesame"), {true, 2, 600000});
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
    EXPECT_EQ(irc.received, (std::vector<std::string>{"PASS sesame", "NICK Seeker", "USER Seeker 0 * :Real Name",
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
    serverSays({
        ":Pack|dcc!b@h QUIT :gone",
        ":Stranger!x@h QUIT :gone",
        ":Seeker!s@h NICK Finder",
        ":Op!o@h KICK #other Finder :out",
    });
    EXPECT_EQ(listener.events, (std::vector<std::string>{"join New|dcc #packs", "quit Pack|dcc"}));
    EXPECT_EQ(str(connection->nick()), "Finder");
    EXPECT_EQ(str(connection->channels().join(QLatin1Char(' '))), "#packs");
    EXPECT_EQ(users("#packs"), "Finder Op @New|dcc");
}

TEST_F(IrcConnectionTest, ReportsMessagesAndDccOffersAndAnswersVersionItself) {
    connectAs(QStringLiteral("Seeker"));
    welcome();
    serverSays({
        ":Seeker!s@h JOIN #packs",
        ":Pack|dcc!b@h NOTICE Seeker :#1 2x [1K] a.zip",
        ":Pack|dcc!b@h PRIVMSG #packs :hello all",
        ":Pack|dcc!b@h PRIVMSG Seeker :\x01" "DCC SEND a.zip 2130706433 5000 1024\x01",
        ":Pack|dcc!b@h PRIVMSG Seeker :\x01" "ACTION waves\x01",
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
    EXPECT_EQ(std::count_if(irc.received.begin(), irc.received.end(),
                            [](const std::string& line) { return line.rfind("NOTICE Flooder", 0) == 0; }),
              0);

    connection->ctcp(QStringLiteral("Pack|dcc"), QStringLiteral("xdcc send #1"));
    EXPECT_EQ(irc.waitForLine("PRIVMSG Pack"), "PRIVMSG Pack|dcc :\x01XDCC send #1\x01");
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
        {"SEND b.bin 2130706433 6000 18446744073709551615", "b.bin", "127.0.0.1", 6000, 18446744073709551615ull},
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

TEST(DccOfferTest, ExistingFilesAndLinksAreNeverOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile kept(dir.filePath(QStringLiteral("a.zip")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("a (1).zip"))));

    QString error;
    EXPECT_EQ(createUniqueFile(dir.path(), QStringLiteral("a.zip"), &error), dir.filePath(QStringLiteral("a (2).zip")));
    EXPECT_EQ(createUniqueFile(dir.path(), QStringLiteral("a.zip"), &error), dir.filePath(QStringLiteral("a (3).zip")));
    EXPECT_EQ(createUniqueFile(dir.path(), QStringLiteral("noext"), &error), dir.filePath(QStringLiteral("noext")));
    EXPECT_EQ(createUniqueFile(dir.path(), QStringLiteral("noext"), &error), dir.filePath(QStringLiteral("noext (1)")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";
    EXPECT_FALSE(createUniqueFile(dir.filePath(QStringLiteral("missing")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

/// Plays the sending side of a DCC transfer: sends the bytes in chunks and records the acks.
class DccSender {
public:
    enum class Behaviour { Whole, CloseHalfway, SendTooMuch };

    DccSender(QByteArray content, Behaviour behaviour) : m_content(std::move(content)), m_behaviour(behaviour) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] {
                m_ackBytes += m_peer->readAll();
                while (m_ackBytes.size() >= 4) {
                    acks.push_back(qFromBigEndian<quint32>(m_ackBytes.constData()));
                    m_ackBytes.remove(0, 4);
                }
            });
            QObject::connect(m_peer, &QTcpSocket::disconnected, [this] { closedByReceiver = true; });
            const qsizetype half = m_content.size() / 2;
            switch (m_behaviour) {
            case Behaviour::Whole:
                m_peer->write(m_content.left(half));
                m_peer->flush();
                m_peer->write(m_content.mid(half));
                break;
            case Behaviour::CloseHalfway:
                m_peer->write(m_content.left(half));
                m_peer->flush();
                m_peer->disconnectFromHost();
                break;
            case Behaviour::SendTooMuch:
                m_peer->write(m_content + "surplus");
                break;
            }
        });
    }
    DccOffer offer(const QString& name, quint64 size) const {
        return {name, QHostAddress(QHostAddress::LocalHost), m_server.serverPort(), size};
    }

    std::vector<quint32> acks;
    bool closedByReceiver = false;

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    QByteArray m_content;
    QByteArray m_ackBytes;
    Behaviour m_behaviour;
};

class DccReceiveTest : public ::testing::Test {
protected:
    void receive(const DccOffer& offer) {
        auto* transfer = new DccReceive(
            offer, QStringLiteral("Pack|dcc"), folder(), [this](const QString& line) { log.push_back(str(line)); },
            [this](bool ok, const QString& outcome) {
                finished = true;
                succeeded = ok;
                result = str(outcome);
            });
        transfer->setParent(&owner);
        transfer->start();
        ASSERT_TRUE(waitUntil([&] { return finished; }, 15000));
    }
    QString folder() const { return dir.filePath(QStringLiteral("downloads")); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir;
    QObject owner;
    std::vector<std::string> log;
    bool finished = false;
    bool succeeded = false;
    std::string result;
};

TEST_F(DccReceiveTest, AWholeFileArrivesAcknowledgedUnderItsPlainName) {
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(static_cast<char>(i * 7 % 251));
    DccSender sender(content, DccSender::Behaviour::Whole);
    receive(sender.offer(QStringLiteral("../../outside.bin"), static_cast<quint64>(content.size())));
    ASSERT_TRUE(succeeded) << result;
    EXPECT_EQ(result, str(QDir(folder()).filePath(QStringLiteral("outside.bin"))));
    QFile file(QString::fromStdString(result));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outside.bin"))));

    ASSERT_TRUE(waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(content.size()); }));
    EXPECT_TRUE(std::is_sorted(sender.acks.begin(), sender.acks.end())) << "acks count up the total received";
    EXPECT_TRUE(waitUntil([&] { return sender.closedByReceiver; }));
    EXPECT_NE(join(log).find("received"), std::string::npos) << join(log);
}

TEST_F(DccReceiveTest, FailedTransfersLeaveNothingBehind) {
    struct Case {
        const char* what;
        DccSender::Behaviour behaviour;
        quint64 offeredSize;
        const char* reason;
    } cases[] = {
        {"closed halfway", DccSender::Behaviour::CloseHalfway, 1000, "closed after"},
        {"more than offered", DccSender::Behaviour::SendTooMuch, 1000, "more than"},
        {"no room for it", DccSender::Behaviour::Whole, 1ull << 60, "free in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        finished = false;
        DccSender sender(QByteArray(1000, 'z'), c.behaviour);
        receive(sender.offer(QStringLiteral("file.bin"), c.offeredSize));
        EXPECT_FALSE(succeeded);
        EXPECT_NE(result.find(c.reason), std::string::npos) << result;
        EXPECT_TRUE(files().isEmpty()) << str(files().join(QLatin1Char(' ')));
    }
}
