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

// Text the IRC side read from the server's bytes goes back out as those bytes; no character becomes
// "?" on its way to Packhound.
TEST(EventOutboxTest, PokedTextCarriesTheBytesTheServerSent) {
    struct Case {
        const char* what;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"ASCII", QStringLiteral("#1 5x [1.1M] a.zip"), "#1 5x [1.1M] a.zip"},
        {"Latin-1 bytes, read as Latin-1", QStringLiteral("caf\u00e9"), "caf\xe9"},
        {"Cyrillic in UTF-8", QStringLiteral("\u0420\u0435\u043c\u0430\u0441\u0442\u0435\u0440.mkv"),
         "\xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv"},
        {"Japanese in UTF-8", QStringLiteral("\u9032\u6483 - 01.mkv"), "\xe9\x80\xb2\xe6\x92\x83 - 01.mkv"},
        {"beyond the first plane", QStringLiteral("\U0001F600!"), "\xf0\x9f\x98\x80!"},
        {"Latin-1 letters mixed with a character beyond", QStringLiteral("caf\u00e9 \u20ac"),
         "caf\xc3\xa9 \xe2\x82\xac"},
        // UTF-8 whose characters all lie within Latin-1 but whose Latin-1 bytes would read as UTF-8.
        {"UTF-8 that Latin-1 could hold", QStringLiteral("\u00c3\u00a9"), "\xc3\x83\xc2\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pokeBytes(c.text), c.bytes) << c.what;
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
