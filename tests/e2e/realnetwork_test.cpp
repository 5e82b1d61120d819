// Packhound on a real IRC network: Debian's ngircd as the server, an iroffer bot with a few small
// files, the client program connected as the user's IRC client, and the main window on the
// offscreen platform. Nothing here is played by the test but the user's clicks.

#include "tests/clientsim/simharness.h"
#include "tests/mainwindow/windowfixture.h"

#include "app/settings.h"
#include "catalogue/catalogue.h"
#include "clientlink/ircclient.h"
#include "mainwindow/activitylog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace packhound;
using namespace packhound::test;

namespace {

constexpr int TreeId = 1000;
constexpr int GetId = 1022;

/// The local network of tools/local-network: started in a folder of the test's, stopped with it.
class LocalNetwork {
public:
    explicit LocalNetwork(const QString& dir) : m_dir(dir) {}
    ~LocalNetwork() {
        if (m_started)
            run({QStringLiteral("stop"), m_dir});
    }
    LocalNetwork(const LocalNetwork&) = delete;
    LocalNetwork& operator=(const LocalNetwork&) = delete;

    /// Starts the server and the bots; false with what the script said in output.
    bool start() {
        m_started = true;
        if (!run({QStringLiteral("start"), m_dir, QStringLiteral("--bots"), QStringLiteral("1")}))
            return false;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
        }
        return values.contains(QStringLiteral("PORT")) && values.contains(QStringLiteral("BOTS"));
    }

    QString output;
    std::map<QString, QString> values;

private:
    bool run(const QStringList& arguments) {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(LOCAL_NETWORK_PATH), arguments);
        const bool finished = script.waitForFinished(60000);
        output = QString::fromLocal8Bit(script.readAll());
        if (!finished)
            script.kill();
        return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QString m_dir;
    bool m_started = false;
};

class RealNetworkTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        const bool haveServers = !QStandardPaths::findExecutable(QStringLiteral("ngircd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty() &&
                                 !QStandardPaths::findExecutable(QStringLiteral("iroffer")).isEmpty();
        if (!haveServers) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "ngircd and iroffer are needed: scripts/install-deps.sh installs them";
            GTEST_SKIP() << "ngircd and iroffer are not installed (scripts/install-deps.sh installs them)";
        }
        // Run as root, the bots run as another user, who must be able to reach the network's folder.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
        network = std::make_unique<LocalNetwork>(dir.filePath(QStringLiteral("network")));
        ASSERT_TRUE(network->start()) << network->output.toStdString();
        bot = network->values[QStringLiteral("BOTS")].section(QLatin1Char(' '), 0, 0);
        channel = network->values[QStringLiteral("CHANNEL")];
        filesDir = network->values[QStringLiteral("FILES_DIR_") + bot];

        sim = std::make_unique<SimProcess>(
            "mIRC", QStringList{QStringLiteral("--server"),
                                QStringLiteral("127.0.0.1:") + network->values[QStringLiteral("PORT")],
                                QStringLiteral("--nick"), QStringLiteral("Seeker"), QStringLiteral("--downloads"),
                                downloads(), QStringLiteral("--log"), clientLog()});
        ASSERT_TRUE(sim->isReady()) << sim->errors().toStdString();

        store(QStringLiteral("Join List"), channel);
        store(QStringLiteral("Auto Ask"), 1);
        store(QStringLiteral("Auto Expand"), 1);
        store(QStringLiteral("Enable Nags"), 0);
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        sim.reset();
        network.reset();
    }

    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText() const {
        QFile file(clientLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    /// Ticks as the timer would, two seconds of the test's clock apart, serving the bus and the
    /// network between ticks, until the condition holds; false when it did not within the time.
    bool tickUntil(const std::function<bool()>& condition, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            clock += 2;
            window->tick();
            waitUntil(condition, 100);
        }
        return true;
    }

    /// The tree as it shows: one line per row, indented by depth.
    std::string treeText() const {
        const auto* tree = control<QTreeWidget>(*window, TreeId);
        std::string text;
        const std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* item, int depth) {
            text += std::string(2 * depth, ' ') + item->text(0).toLatin1().toStdString() + '\n';
            for (int i = 0; i < item->childCount(); ++i)
                add(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            add(tree->topLevelItem(i), 0);
        return text;
    }

    /// The row of the bot's pack with that number.
    QTreeWidgetItem* packRow(int number) const {
        const auto* tree = control<QTreeWidget>(*window, TreeId);
        const QString start = QStringLiteral("#%1 ").arg(number);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* botRow = tree->topLevelItem(i);
            for (int j = 0; j < botRow->childCount(); ++j) {
                if (botRow->child(j)->text(0).startsWith(start))
                    return botRow->child(j);
            }
        }
        return nullptr;
    }

    /// Selects the pack and presses Get; the received file's bytes, or none when no file came.
    std::optional<QByteArray> get(int number, const QString& fileName) {
        QTreeWidgetItem* row = packRow(number);
        if (row == nullptr)
            return std::nullopt;
        control<QTreeWidget>(*window, TreeId)->setCurrentItem(row);
        control<QPushButton>(*window, GetId)->click();
        const QString path = QDir(downloads()).filePath(fileName);
        const std::string done = "Pack get completed from " + bot.toStdString();
        const std::size_t before = window->log().text().size();
        if (!tickUntil([&] { return window->log().text().find(done, before) != std::string::npos; }, 30000))
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    QByteArray offered(const QString& fileName) const {
        QFile file(QDir(filesDir).filePath(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not readable)");
    }

    std::unique_ptr<LocalNetwork> network;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<MainWindow> window;
    QString bot;
    QString channel;
    QString filesDir;
};

TEST_F(RealNetworkTest, TheSweepFindsTheBotItsListFillsTheTreeAndPacksArriveAsFiles) {
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << clientLogText();
    // The join list is joined, the sweep finds the bot by the Bot List, and the walk asks it.
    ASSERT_TRUE(tickUntil([&] { return window->catalogue().find(bot.toStdString()) != nullptr; }, 30000))
        << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << clientLogText();
    // iroffer's four "** ... **" lines are all headers, and a header updates the oldest pack
    // record: the last one stays. Its bold codes are gone, and the spaces around them stay.
    EXPECT_EQ(treeText(), R"(Alpha|dcc
  ** To request details, type "/msg Alpha|dcc xdcc info #x" **
  #1  0x [ 7K] alpha-data.bin
  #2  0x [ 5K] alpha-notes.txt
  #3  0x [ 3K] alpha-readme.txt
  Total Offered: 0.0 MB Total Transferred: 0.00 MB
)");
    std::printf("%s", treeText().c_str());

    const QString first = packRow(1)->text(0).section(QLatin1Char(' '), -1);
    const std::optional<QByteArray> received = get(1, first);
    ASSERT_TRUE(received.has_value()) << clientLogText();
    EXPECT_EQ(*received, offered(first));
    std::printf("%s  %s\n", QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // With nagging on, the request goes through the script's nag alias.
    window->settings().enableNags = 1;
    const QString second = packRow(2)->text(0).section(QLatin1Char(' '), -1);
    const std::optional<QByteArray> nagged = get(2, second);
    ASSERT_TRUE(nagged.has_value()) << clientLogText();
    EXPECT_EQ(*nagged, offered(second));
    EXPECT_NE(clientLogText().find("/pknag " + bot.toStdString() + " #2"), std::string::npos) << clientLogText();

    // Someone else on the network offers a file nobody asked for: the client does not even connect.
    QTcpServer sender;
    ASSERT_TRUE(sender.listen(QHostAddress::LocalHost));
    QTcpSocket mallory;
    mallory.connectToHost(QHostAddress::LocalHost, network->values[QStringLiteral("PORT")].toUShort());
    ASSERT_TRUE(mallory.waitForConnected(5000));
    mallory.write("NICK Mallory\r\nUSER m 0 * :m\r\n");
    QByteArray heard;
    ASSERT_TRUE(waitUntil([&] { return (heard += mallory.readAll()).contains(" 001 "); }, 10000));
    mallory.write("PRIVMSG Seeker :\x01" "DCC SEND ../../.bashrc 2130706433 " +
                  QByteArray::number(sender.serverPort()) + " 100\x01\r\n");
    ASSERT_TRUE(waitUntil([&] { return clientLogText().find("from Mallory ignored") != std::string::npos; }, 10000))
        << clientLogText();
    EXPECT_FALSE(sender.hasPendingConnections());
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), (QStringList{first, second}));
}

} // namespace
