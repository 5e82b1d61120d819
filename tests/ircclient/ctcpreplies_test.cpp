// The CTCP requests the client answers itself, on a clock of the test's.

#include "ircclient/ctcpreplies.h"
#include "tests/ircclient/textlines.h"

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

// Runs CtcpReplies on a settable clock and records each answer as the nick, a space and the text.
// Both callbacks capture this, so an instance must stay where it was built, and the clock and the
// list are declared before the object that uses them.
struct Replies {
    explicit Replies(bool attached)
        : replies(
              attached,
              [this](const QString& nick, const QString& text) {
                  sent.push_back(str(nick + QLatin1Char(' ') + text));
              },
              [this] { return now; }) {}
    bool take(const char* command, const char* argument = "") {
        return replies.take(QStringLiteral("Asker"),
                            {QString::fromLatin1(command), QString::fromLatin1(argument)});
    }

    qint64 now = 100000;
    std::vector<std::string> sent;
    CtcpReplies replies;
};

TEST(CtcpRepliesTest, VersionAndPingAreAnsweredAtMostOnceInAWhile) {
    Replies r(false);
    EXPECT_TRUE(r.take("VERSION"));
    // VERSION is answered at 100000. One millisecond short of the gap PING 123 is taken but gets
    // no answer; at exactly the gap PING 456 gets one. So both commands share one gap, and a
    // dropped request does not start it again.
    r.now += CtcpReplies::kReplyGapMs - 1;
    EXPECT_TRUE(r.take("PING", "123")) << "dropped, not passed on";
    r.now += 1;
    EXPECT_TRUE(r.take("PING", "456"));
    EXPECT_EQ(r.sent,
              (std::vector<std::string>{"Asker \1VERSION Packhound's IRC client\1", "Asker \1PING 456\1"}));
}

TEST(CtcpRepliesTest, ActionNeedsNoAnswerAndTheRestIsPassedOnAsIsEverythingWhenAttached) {
    const struct {
        const char* command;
        bool taken;
        bool takenAttached;
    } cases[] = {
        {"ACTION", true, true}, {"VERSION", true, false}, {"PING", true, false},
        {"DCC", false, false},  {"TIME", false, false},   {"XDCC", false, false},
    };
    // Each command gets fresh objects, so an answer to an earlier row cannot silence a later one.
    for (const auto& c : cases) {
        Replies plain(false);
        Replies attached(true);
        EXPECT_EQ(plain.take(c.command), c.taken) << c.command;
        EXPECT_EQ(attached.take(c.command), c.takenAttached) << c.command;
        EXPECT_TRUE(attached.sent.empty()) << c.command;
    }
}

} // namespace
