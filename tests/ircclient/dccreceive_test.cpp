// One DCC transfer against senders played by the test on real loopback sockets: what it writes
// where, what it acknowledges, and when it resumes.

#include "ircclient/dccreceive.h"
#include "tests/ircclient/textlines.h"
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
#include <sys/stat.h>
#include <unistd.h>

using namespace packhound::irc;
using namespace packhound::irc::test;
using packhound::test::waitUntil;

namespace {

/// Plays the sending side of a DCC transfer: sends the bytes from a position in chunks and records
/// the acks.
class DccSender {
public:
    // Picks what the sender writes as soon as the receiver connects; it does not wait for acks in
    // between. The halves are those of the bytes from the start position, not of the whole
    // content: from 150000 of 300000, half is 75000.
    enum class Behaviour {
        Whole,
        CloseHalfway,
        SendTooMuch,
        /// Sends a first piece, then the rest once released.
        Pause,
    };

    // Listens on a loopback port the system picks. The rest happens in signal handlers, so a test
    // must let events run, as waitUntil does, before it looks at acks or connections. The handlers
    // capture this, so a sender must not move. A start position above 0 plays a sender that
    // resumes.
    DccSender(QByteArray content, Behaviour behaviour, qsizetype from = 0)
        : m_content(std::move(content)), m_from(from), m_behaviour(behaviour) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            ++connections;
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] {
                m_ackBytes += m_peer->readAll();
                // An ack is the total received so far as four bytes, high byte first. TCP keeps no
                // message borders, so one read may bring several acks or part of one; a remainder
                // waits here for the next read.
                while (m_ackBytes.size() >= 4) {
                    acks.push_back(qFromBigEndian<quint32>(m_ackBytes.constData()));
                    m_ackBytes.remove(0, 4);
                }
            });
            // The signal comes whichever side closes, so with CloseHalfway the sender's own close
            // sets the flag too. It tells about the receiver where the sender leaves the
            // connection open.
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
                // Qt sends what is still buffered before it closes, so the first half is not cut
                // short.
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
    // The size is given apart from the content, so a test can offer more or less than is sent.
    DccOffer offer(const QString& name, quint64 size) const {
        return {name, QHostAddress(QHostAddress::LocalHost), m_server.serverPort(), size};
    }
    quint16 port() const { return m_server.serverPort(); }
    // Continues after the 1000 bytes that Pause sent. It needs a connection, since the peer is
    // null until the receiver has come.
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

// The values repeat every 251 bytes, as 7 and the prime 251 share no factor. Bytes written at a
// wrong position thus differ from the right ones unless the shift is a multiple of 251; shifts of
// 1000 or 2000 are not.
QByteArray patterned(int size) {
    QByteArray content;
    for (int i = 0; i < size; ++i)
        content.append(static_cast<char>(i * 7 % 251));
    return content;
}

// Runs one DccReceive at a time into a folder of its own and keeps what its callbacks report: log
// lines, resume requests and the outcome. Tests use receive() when the transfer needs no help, and
// begin() when they must act while it runs, such as by calling accept().
class DccReceiveTest : public ::testing::Test {
protected:
    /// Starts receiving the offer from the nick; the transfer, while it runs.
    QPointer<DccReceive> begin(const DccOffer& offer, const QString& nick = QStringLiteral("Pack|dcc")) {
        // The outcome flag and the requests start over for each transfer, while the log gathers
        // over the whole test.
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
        // The owner deletes a transfer that is still there when the fixture goes. The QPointer
        // returned turns null once the transfer is deleted, which is why tests check it before
        // they call accept().
        transfer->setParent(&owner);
        // The wait has to be set before start(), which sends a resume request before it returns.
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
        // Partials begin with a dot, so without the hidden files a partial left behind would go
        // unnoticed.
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
        // The marker keeps a missing file apart from an empty one.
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

    // The outcome can be reported before the last ack has reached the sender, so the test waits
    // for it.
    ASSERT_TRUE(
        waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(content.size()); }));
    EXPECT_TRUE(std::is_sorted(sender.acks.begin(), sender.acks.end())) << "acks count up the total received";
    EXPECT_TRUE(waitUntil([&] { return sender.closedByReceiver; }));
    EXPECT_NE(join(log).find("received"), std::string::npos) << join(log);
    EXPECT_TRUE(asked.empty());
}

TEST_F(DccReceiveTest, AFailedTransferKeepsWhatArrivedUnderAPartialNameOnly) {
    // The sender has 1000 bytes each time. Closing halfway leaves the first 500 for a later
    // resume; a surplus discards the partial; and an offer of 2^60 bytes is turned down for lack
    // of space without leaving a file.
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
        // Otherwise the 500 bytes of the first case would be a partial that the second one asks to
        // resume.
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
        // The nick is spelled differently here than in the second get. The partial carries it in
        // lower case, so both find the same file.
        receive(broken.offer(QStringLiteral("file.bin"), size), QStringLiteral("PACK|DCC"));
        ASSERT_FALSE(succeeded);
    }
    const QByteArray half = bytes(".file.bin.pack|dcc.part");
    ASSERT_EQ(half, content.left(half.size()));
    ASSERT_GT(half.size(), 0);
    // Someone's file under the name stays as it is.
    write("file.bin", "keep me");

    // The start is taken from what was really written. If all of the first half arrived, that is
    // 150000: the request names 150000, and the next 1000 bytes bring the ack to 151000.
    DccSender sender(content, DccSender::Behaviour::Pause, half.size());
    const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
    ASSERT_TRUE(transfer);
    EXPECT_EQ(asked, (std::vector<std::string>{"DCC RESUME file.bin " + std::to_string(sender.port()) + ' ' +
                                               std::to_string(half.size())}));
    EXPECT_EQ(sender.connections, 0) << "no connection before the sender accepts";

    // What is not this transfer's accept changes nothing.
    EXPECT_FALSE(
        transfer->accept({static_cast<quint16>(sender.port() + 1), static_cast<quint64>(half.size())}));
    // Port 0 would be a passive accept. The result tells whether the accept belongs to this
    // transfer, and these two must leave it waiting for the right one.
    EXPECT_FALSE(transfer->accept({0, static_cast<quint64>(half.size())}));
    ASSERT_TRUE(transfer->accept({sender.port(), static_cast<quint64>(half.size())}));
    // Acks count the whole file, not what this connection brought.
    ASSERT_TRUE(
        waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(half.size() + 1000); }));
    // Even the first ack lies above the resumed position; counting from zero would start it at
    // 1000 or less.
    EXPECT_GT(sender.acks.front(), quint32(half.size()));
    EXPECT_EQ(files(), (QStringList{QStringLiteral(".file.bin.pack|dcc.part"), QStringLiteral("file.bin")}))
        << "named while it is not complete";

    sender.release();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(succeeded) << result << join(log);
    // The name is chosen when the file is complete, and file.bin is taken by then, so the number 1
    // is added.
    EXPECT_EQ(result, str(path("file (1).bin")));
    EXPECT_EQ(bytes("file (1).bin"), content);
    EXPECT_EQ(bytes("file.bin"), "keep me");
    EXPECT_EQ(files(), (QStringList{QStringLiteral("file (1).bin"), QStringLiteral("file.bin")}));
    ASSERT_TRUE(waitUntil([&] { return !sender.acks.empty() && sender.acks.back() == quint32(size); }));
}

TEST_F(DccReceiveTest, APartialThatDoesNotFitOrIsAnotherBotsStartsAnew) {
    const QByteArray content = patterned(5000);
    // A resume needs a partial with at least one byte and fewer than the offer. The first three
    // rows break that, so the partial gives way to a fresh file without a request. The last
    // belongs to another nick, is not looked at and stays.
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
    // At 2000 bytes the planted file is smaller than the 5000 offered later, so its size alone
    // would not rule out a resume.
    const QByteArray planted(2000, 'p');
    QStringList kept;
    for (const QString& offered :
         {QStringLiteral("file.bin.pack|dcc.part"), QStringLiteral(".file.bin.pack|dcc.part")}) {
        SCOPED_TRACE(str(offered));
        DccSender other(planted, DccSender::Behaviour::Whole);
        receive(other.offer(offered, static_cast<quint64>(planted.size())), QStringLiteral("Other|dcc"));
        ASSERT_TRUE(succeeded) << result;
        // The name is read from the outcome because the one offered may change: a leading dot is
        // stripped, and a name already taken gets a number.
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
    // The partial below holds the true first 2000 of these bytes, so name, size and content all
    // fit a resume. What forbids it is the second link or the foreign owner.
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
            // Moving the partial out and linking it back gives one file two names, so bytes
            // written through either would show in both.
            ASSERT_TRUE(QFile::rename(path(partial), outside));
            ASSERT_EQ(
                ::link(QFile::encodeName(outside).constData(), QFile::encodeName(path(partial)).constData()),
                0);
        }
        if (c.otherOwner) {
            // The test runs as root here, so any user id but 0 makes the owner a stranger.
            ASSERT_EQ(::chown(QFile::encodeName(path(partial)).constData(), 65534, 65534), 0);
        }
        // Were a resume asked by mistake, the short wait would let the get finish anew, and the
        // check of the requests would name the fault.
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
            // The outside file keeps its 2000 bytes, which shows that the link was removed and not
            // emptied or appended to.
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
        // The one request went unanswered, and the fresh start does not ask again.
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(bytes("file.bin"), content);
        EXPECT_EQ(files(), QStringList{QStringLiteral("file.bin")});
    }

    // An accept at another position than asked: the sender would send from there.
    QFile::remove(path("file.bin"));
    write(partial, content.left(2000));
    // With the usual wait back, the get does not start anew before the accept below arrives.
    resumeTimeoutMs = DccReceive::kResumeTimeoutMs;
    {
        DccSender sender(content, DccSender::Behaviour::Whole, 1000);
        const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
        ASSERT_TRUE(transfer);
        // The port fits, so the accept is this transfer's and is taken, yet it ends the get. Bytes
        // sent from 1000 and appended after 2000 would put the second thousand into the file
        // twice.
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
        // The partial of 2000 bytes is still there, so this get asks to resume and starts anew
        // after 200 ms. Pause sends 1000 of the 5000 bytes, which keeps the transfer running while
        // the late accept comes.
        DccSender sender(content, DccSender::Behaviour::Pause, 0);
        const QPointer<DccReceive> transfer = begin(sender.offer(QStringLiteral("file.bin"), size));
        // The first ack proves that the get gave up the resume and is taking bytes from the start.
        ASSERT_TRUE(waitUntil([&] { return !sender.acks.empty(); }));
        ASSERT_TRUE(transfer);
        EXPECT_TRUE(transfer->accept({sender.port(), 2000}));
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_FALSE(succeeded);
        // After the late accept nobody can tell which position the arriving bytes belong to, so
        // the fresh partial is dropped as well. The folder can be empty because the finished
        // file.bin was removed earlier.
        EXPECT_TRUE(files().isEmpty()) << fileList();
    }
}

} // namespace
