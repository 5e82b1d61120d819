#pragma once

// Packhound against a real local IRC network: Debian's ngircd as the server and iroffer bots with
// a few small files, started by scripts/local-network in a folder of the test's, with the main
// window on the offscreen platform. A test adds the IRC client that connects to the network as
// the user's client, then starts the window.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "clientlink/ircclient.h"
#include "mainwindow/activitylog.h"
#include "settings/settings.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/catalogueview.h"
#include "tests/support/signalwaiter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace packhound::test {

/// Ends a program as the desktop does at logout (SIGTERM), killing it if it will not go.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(2000);
}

/// The local network of scripts/local-network: started in a folder of the test's, stopped with it.
class LocalNetwork {
public:
    explicit LocalNetwork(const QString& dir) : m_dir(dir) {}
    ~LocalNetwork() {
        if (m_started)
            run({QStringLiteral("stop"), m_dir});
    }
    LocalNetwork(const LocalNetwork&) = delete;
    LocalNetwork& operator=(const LocalNetwork&) = delete;

    /// Starts the server and the bots with the script's further options; false with what the
    /// script said in output.
    bool start(const QStringList& options = {}) {
        m_started = true;
        if (!run(QStringList{QStringLiteral("start"), m_dir} + options))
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

/// Skips the test where the programs are missing, and fails it in CI, where install-deps.sh
/// must have installed them.
#define PACKHOUND_REQUIRE_PROGRAMS(...)                                                                      \
    do {                                                                                                     \
        for (const char* program : {__VA_ARGS__}) {                                                          \
            if (QStandardPaths::findExecutable(QString::fromLatin1(program),                                 \
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})    \
                    .isEmpty()) {                                                                            \
                if (qEnvironmentVariableIsSet("CI"))                                                         \
                    FAIL() << program << " is needed: scripts/install-deps.sh installs it";                  \
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";        \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

/// The tree that the network's first bot gives. Of iroffer's four "** ... **" lines the slot line is
/// the header: its headline and instructions never replace it. Its bold codes are gone, and the
/// spaces around them stay.
inline constexpr const char* kFirstBotTree = R"(Alpha|dcc
  ** 3 packs ** 2 of 2 slots open
  #1  0x [ 7K] alpha-data.bin
  #2  0x [ 5K] alpha-notes.txt
  #3  0x [ 3K] alpha-readme.txt
  Total Offered: 0.0 MB Total Transferred: 0.00 MB
)";

class NetworkFixture : public WindowFixture {
protected:
    static constexpr const char* TreeId = "botTree";
    static constexpr const char* GetId = "get";

    /// Starts the network with one bot and stores the preferences that make Packhound join its
    /// channel and ask by itself; the test then starts its client and the window.
    void startNetwork(const QStringList& options = {}) {
        // Run as root, the bots run as another user, who must be able to reach the network's folder.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
        network = std::make_unique<LocalNetwork>(dir.filePath(QStringLiteral("network")));
        ASSERT_TRUE(network->start(QStringList{QStringLiteral("--bots"), QStringLiteral("1")} + options))
            << network->output.toStdString();
        bot = network->values[QStringLiteral("BOTS")].section(QLatin1Char(' '), 0, 0);
        channel = network->values[QStringLiteral("CHANNEL")];
        filesDir = network->values[QStringLiteral("FILES_DIR_") + bot];
        port = network->values[QStringLiteral("PORT")];

        store(QStringLiteral("Join List"), channel);
        store(QStringLiteral("Auto Ask"), 1);
        store(QStringLiteral("Auto Expand"), 1);
        store(QStringLiteral("Enable Nags"), 0);
        // The test's clock runs far faster than the real one: on a slow machine a listening
        // period would end, and Auto Part leave the channel, in the middle of a test.
        store(QStringLiteral("Timeout"), 0);
    }

    void TearDown() override {
        window.reset();
        network.reset();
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

    /// The tree as it shows once what came is published: one line per row, indented by depth.
    std::string treeText() const {
        window->model().publishNow();
        return test::treeText(*control<QTreeView>(*window, TreeId)->model());
    }

    /// The row of the bot's pack with that number, once what came is published.
    QModelIndex packRow(int number) const {
        window->model().publishNow();
        return test::packRow(*control<QTreeView>(*window, TreeId)->model(), number);
    }

    /// Selects a row as a click does.
    void select(const QModelIndex& row) const { control<QTreeView>(*window, TreeId)->setCurrentIndex(row); }

    /// The file name that the pack's row offers.
    QString packFile(int number) const { return test::textOf(packRow(number)).section(QLatin1Char(' '), -1); }

    /// Selects the pack and presses Get; true once the log says the get completed, within the time.
    bool pressGet(int number, int timeoutMs = 30000) {
        const QModelIndex row = packRow(number);
        if (!row.isValid())
            return false;
        select(row);
        control<QPushButton>(*window, GetId)->click();
        const std::string done = "Pack get completed from " + bot.toStdString();
        const std::size_t before = window->log().text().size();
        return tickUntil([&] { return window->log().text().find(done, before) != std::string::npos; },
                         timeoutMs);
    }

    /// The bytes of a file, or none when it cannot be read.
    static std::optional<QByteArray> readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    /// Someone else on the network, registered under that nick: true once the server welcomed it.
    /// What the server said so far is added to `heard`.
    bool registerUser(QTcpSocket& user, const QByteArray& nick, QByteArray& heard) {
        user.connectToHost(QHostAddress::LocalHost, port.toUShort());
        if (!user.waitForConnected(5000))
            return false;
        user.write("NICK " + nick + "\r\nUSER " + nick + " 0 * :" + nick + "\r\n");
        return waitUntil([&] { return (heard += user.readAll()).contains(" 001 "); }, 10000);
    }

    /// That user offers the client (nick Seeker) a file by DCC from `sender`, which nobody should
    /// ever connect to.
    static void offerFile(QTcpSocket& user, const QByteArray& name, const QTcpServer& sender) {
        user.write("PRIVMSG Seeker :\x01"
                   "DCC SEND " +
                   name + " 2130706433 " + QByteArray::number(sender.serverPort()) + " 100\x01\r\n");
    }

    /// What the bot offers under that name.
    QByteArray offered(const QString& fileName) const {
        return readFile(QDir(filesDir).filePath(fileName)).value_or(QByteArray("(not readable)"));
    }

    std::unique_ptr<LocalNetwork> network;
    std::unique_ptr<MainWindow> window;
    QString bot;
    QString channel;
    QString filesDir;
    QString port;
};

} // namespace packhound::test
