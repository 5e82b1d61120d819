// The client's outgoing events while Packhound does not take them: the queue stays bounded.

#include "clientshell/eventoutbox.h"
#include "clientshell/trafficlog.h"
#include "tests/support/signalwaiter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace packhound;
using namespace packhound::shell;
using packhound::test::waitUntil;

namespace {

QList<QByteArray> logLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// A flood posted faster than it is delivered keeps only the newest events, and the log says that
// and how many went; nothing is reordered.
TEST(EventOutboxTest, AFloodKeepsTheNewestEventsAndSaysHowManyWereDropped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
    TrafficLog log;
    ASSERT_TRUE(log.open(logPath));
    EventOutbox outbox(log, 3);
    // Nobody publishes the service: each delivery fails at once, so only the bound decides what is kept.
    for (int i = 1; i <= 8; ++i)
        outbox.post("NoSuchPackhound", "IRCTEXT", "Zed|dcc", QByteArray::number(i));
    ASSERT_TRUE(waitUntil([&] { return logLines(logPath).size() >= 5; }, 15000));
    const QList<QByteArray> lines = logLines(logPath);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "* events are not taken as fast as they come: the oldest waiting are dropped");
    for (int i = 0; i < 3; ++i) {
        const QByteArray expected = "> IRCTEXT Zed|dcc " + QByteArray::number(6 + i) + " [not delivered";
        EXPECT_TRUE(lines[1 + i].startsWith(expected)) << lines[1 + i].toStdString();
    }
    EXPECT_EQ(lines[4], "* 5 events were dropped");
}

} // namespace
