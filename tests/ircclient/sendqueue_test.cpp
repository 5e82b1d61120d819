// The pace at which the client's lines go to the server, followed tick by tick on a clock of the
// test's: which line goes when, and what the log hears of it.

#include "ircclient/sendqueue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound::irc;
using Kind = SendQueue::Kind;

namespace {

/// Lines added to the queue at one moment.
struct Step {
    qint64 at;
    Kind kind;
    std::vector<const char*> lines;
};

class SendQueueTest : public ::testing::Test {
protected:
    static constexpr qint64 kTickMs = 250;

    SendQueue makeQueue(SendLimits limits = {}) {
        return SendQueue(
            limits, [this](const QByteArray& line) { sent.push_back(std::to_string(now) + ' ' + line.toStdString()); },
            [this](const QString& line) { log.push_back(std::to_string(now) + ' ' + line.toStdString()); });
    }

    /// Adds each step's lines at its time and polls on every tick, as the connection's timer would
    /// at the latest, from one time to another.
    void run(SendQueue& queue, const std::vector<Step>& steps, qint64 from, qint64 to) {
        for (now = from;; now += kTickMs) {
            for (const Step& step : steps) {
                if (step.at != now)
                    continue;
                for (const char* line : step.lines) {
                    queue.add(line, step.kind);
                    queue.poll(now);
                }
            }
            queue.poll(now);
            if (now >= to)
                break;
        }
    }

    qint64 now = 0;
    std::vector<std::string> sent;
    std::vector<std::string> log;
};

TEST_F(SendQueueTest, ABurstThenOneLineEveryIntervalWithPongQuitAndRegistrationAtOnce) {
    struct Case {
        const char* name;
        SendLimits limits;
        std::vector<Step> steps;
        std::vector<std::string> sent;
    } cases[] = {
        {"five at once, then one every two seconds; a quiet spell fills the burst up again",
         {},
         {{0, Kind::Normal, {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}},
          {16000, Kind::Normal, {"n1", "n2", "n3", "n4", "n5", "n6"}},
          // Four quiet seconds after n6 give back two lines' worth.
          {22000, Kind::Normal, {"o1", "o2", "o3"}}},
         {"0 m1", "0 m2", "0 m3", "0 m4", "0 m5", "2000 m6", "4000 m7", "6000 m8", "16000 n1", "16000 n2",
          "16000 n3", "16000 n4", "16000 n5", "18000 n6", "22000 o1", "22000 o2", "24000 o3"}},
        {"a join counts as two lines, a nick change as four, a part as five",
         {},
         {{0, Kind::Normal, {"JOIN #a", "JOIN #b", "JOIN #c", "JOIN #d", "PRIVMSG Bot :hi", "PART #a", "NICK Finder",
                             "PART #b :bye", "PRIVMSG Bot :hi"}}},
         {"0 JOIN #a", "0 JOIN #b", "2000 JOIN #c", "6000 JOIN #d", "8000 PRIVMSG Bot :hi", "18000 PART #a",
          "26000 NICK Finder", "36000 PART #b :bye", "38000 PRIVMSG Bot :hi"}},
        {"PONG and QUIT go ahead of what waits, at once, and count",
         {},
         {{0, Kind::Normal, {"m1", "m2", "m3", "m4", "m5", "m6", "m7"}},
          {1000, Kind::First, {"PONG :irc.local"}},
          {1500, Kind::First, {"QUIT :bye"}}},
         {"0 m1", "0 m2", "0 m3", "0 m4", "0 m5", "1000 PONG :irc.local", "1500 QUIT :bye", "6000 m6",
          "8000 m7"}},
        {"registration goes at once and leaves the burst whole",
         {},
         {{0, Kind::Free, {"PASS x", "NICK Seeker", "USER Seeker 0 * :Seeker"}},
          {0, Kind::Normal, {"m1", "m2", "m3", "m4", "m5", "m6"}},
          {500, Kind::Free, {"NICK Seeker_"}}},
         {"0 PASS x", "0 NICK Seeker", "0 USER Seeker 0 * :Seeker", "0 m1", "0 m2", "0 m3", "0 m4", "0 m5",
          "500 NICK Seeker_", "2000 m6"}},
        {"other figures",
         {true, 2, 3000},
         {{0, Kind::Normal, {"m1", "m2", "m3", "m4"}}},
         {"0 m1", "0 m2", "3000 m3", "6000 m4"}},
        {"switched off, everything goes at once",
         {false, 5, 2000},
         {{0, Kind::Normal, {"JOIN #a", "JOIN #b", "JOIN #c", "m1", "m2", "m3", "m4", "m5", "m6", "m7"}}},
         {"0 JOIN #a", "0 JOIN #b", "0 JOIN #c", "0 m1", "0 m2", "0 m3", "0 m4", "0 m5", "0 m6", "0 m7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        SendQueue queue = makeQueue(c.limits);
        run(queue, c.steps, 0, 40000);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(queue.waiting(), 0);
    }
}

TEST_F(SendQueueTest, TellsWhenTheWaitIsDueAndLogsTheQueueWithoutALineForEachLine) {
    SendQueue queue = makeQueue();
    std::vector<Step> steps{{0, Kind::Normal, {}}};
    for (int i = 0; i < 12; ++i)
        steps[0].lines.push_back("PRIVMSG Bot :xdcc send #1");
    run(queue, steps, 0, 0);
    EXPECT_EQ(sent.size(), 5U);
    EXPECT_EQ(queue.waiting(), 7);
    EXPECT_EQ(queue.poll(0), 2000) << "the next line may go two seconds on";
    EXPECT_EQ(queue.poll(1999), 1);
    EXPECT_EQ(sent.size(), 5U);

    run(queue, {}, 0, 30000);
    EXPECT_EQ(sent.size(), 12U);
    EXPECT_EQ(sent.back(), "14000 PRIVMSG Bot :xdcc send #1");
    EXPECT_EQ(queue.poll(30000), -1) << "nothing waits";
    EXPECT_EQ(log, (std::vector<std::string>{
                       "0 * Send queue: lines wait their turn to keep within the server's flood limit "
                       "(5 at once, then one every 2 s)",
                       "0 * Send queue: 5 lines wait",
                       "14000 * Send queue: empty again after 14.0 s; at most 7 lines waited",
                   }));

    // A queue of 40 is reported as it doubles; a new connection drops what waits and starts whole.
    log.clear();
    steps[0].at = 40000;
    steps[0].lines.resize(45, "PRIVMSG Bot :xdcc list");
    run(queue, steps, 40000, 40000);
    EXPECT_EQ(queue.waiting(), 40);
    EXPECT_EQ(log.size(), 5U) << "lines wait, 5, 10, 20 and 40 lines wait";
    EXPECT_EQ(log.back(), "40000 * Send queue: 40 lines wait");
    queue.reset();
    EXPECT_EQ(log.back(), "40000 * Send queue: 40 unsent lines dropped");
    sent.clear();
    steps[0].lines.resize(5);
    run(queue, steps, 40000, 40000);
    EXPECT_EQ(sent.size(), 5U);
    EXPECT_EQ(queue.waiting(), 0);
}

} // namespace
