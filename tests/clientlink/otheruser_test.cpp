// Calls from a program of another user id are refused. The session bus itself only lets its own
// user in, so this runs a bus of its own that admits everyone, and a peer under the unprivileged
// user "nobody" (which needs root to start).

#include "dde/ddeconstants.h"
#include "tests/clientlink/peerprocess.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace packhound;
using namespace packhound::test;

namespace {

constexpr char kOpenBusConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A bus daemon of the test's own, stopped when the test ends however it ends.
struct OpenBus {
    QProcess daemon;
    ~OpenBus() {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

TEST(OtherUserTest, TransactionsFromAnotherUserIdAreRefusedAndReachNothing) {
    if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "starting a program as another user needs root and setpriv";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(kOpenBusConfig);
    config.close();
    OpenBus open;
    QProcess& bus = open.daemon;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                              QStringLiteral("--config-file=") + config.fileName()});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromLatin1(bus.readLine().trimmed());
    ASSERT_FALSE(address.isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const std::string service = "guarded";
    {
        // The peers go before the bus does.
        PeerProcess server({QStringLiteral("--service"), QString::fromStdString(service)}, environment);
        ASSERT_TRUE(server.isReady());
        PeerProcess outsider({}, environment,
                             {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                              QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
        ASSERT_TRUE(outsider.isReady());
        PeerProcess insider({}, environment);
        ASSERT_TRUE(insider.isReady());

        const auto refused = outsider.poke(service, "COMMAND", "item", "/quit");
        EXPECT_EQ(refused.returned, 0);
        EXPECT_EQ(refused.error, dde::Error::NoConversation);
        const auto unanswered = outsider.request(service, "CONNECTED", "item", 16);
        EXPECT_EQ(unanswered.size, 0u);
        EXPECT_EQ(unanswered.error, dde::Error::NoConversation);

        const auto taken = insider.poke(service, "COMMAND", "item", "/join #x");
        EXPECT_EQ(taken.returned, 1);
        EXPECT_EQ(taken.error, dde::Error::None);
        EXPECT_EQ(server.received(), 1);
        EXPECT_EQ(server.pokes(), (QList<PeerPoke>{{"COMMAND", "item", "/join #x"}}));
    }
}

} // namespace
