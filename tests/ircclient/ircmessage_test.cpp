// What IRC lines say, read and written as servers and clients do.

#include "ircclient/ircmessage.h"
#include "tests/ircclient/textlines.h"

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

// A prefix with no ! or @ lands whole in nick, so the server name irc.local is expected there,
// with user and host empty.
TEST(IrcLineTest, ReadsWhatServersSendAndRefusesWhatIsNotAMessage) {
    struct Case {
        // The row with a NUL in its text states its length, 14, because a QByteArray made from a
        // plain literal ends at the first NUL and would leave the valid line "PRIVMSG x :a".
        QByteArray line;
        bool valid;
        const char* nick;
        const char* user;
        const char* host;
        // Expected in upper case even where the line has it in lower case, as with privmsg.
        const char* command;
        // The colon that opens the last parameter is not part of it, and a bare colon still
        // counts: "#c :" gives two parameters, the second empty.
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
        // A mismatch ends the whole test, not just this row, so the lines below never read a
        // message that is not there.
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
    // Without the second colon a reader would take the first as the marker of the last parameter
    // and be left with ")".
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QStringLiteral(":)")}),
              "PRIVMSG Bot ::)");
    EXPECT_EQ(formatIrcLine(QStringLiteral("PART"), {QStringLiteral("#a")}), "PART #a");
    // A nick or text with a line break in it would otherwise send a command of its own.
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"),
                            {QStringLiteral("Bot\r\nQUIT"), QStringLiteral("x\r\nJOIN #evil")}),
              "PRIVMSG BotQUIT :xJOIN #evil");
    // A space ends any parameter but the last, so it is dropped from the target; kept, it would
    // make "b" a parameter of its own.
    EXPECT_EQ(formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("a b"), QStringLiteral("t")}),
              "PRIVMSG ab t");

    const QByteArray longLine =
        formatIrcLine(QStringLiteral("PRIVMSG"), {QStringLiteral("Bot"), QString(600, QChar(0x00e9))});
    EXPECT_LE(longLine.size(), kMaxOutgoingLine);
    EXPECT_TRUE(QString::fromUtf8(longLine).toUtf8() == longLine) << "cut inside a UTF-8 sequence";
    // Each character of the text takes two bytes in UTF-8, so the cut may leave one byte unused
    // but no more; a shorter line would mean text was lost without need.
    EXPECT_GE(longLine.size(), kMaxOutgoingLine - 1);
}

} // namespace
