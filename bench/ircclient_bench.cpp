// How long the IRC client takes over a big channel, from a server played on a loopback socket:
// reading its NAMES reply (from the first reply line to the last member known), and a netsplit
// that takes all its members at once (from the first QUIT to the PONG for the PING after the last,
// which is how long the server waits for an answer).

#include "ircclient/ircconnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace packhound::irc;

class Quiet final : public IrcListener {
public:
    void ircText(const QString&, const QString&, const QString&) override {}
    void ircNotice(const QString&, const QString&, const QString&) override {}
    void ircJoin(const QString&, const QString&) override {}
    void ircQuit(const QString&) override {}
    void ircCtcp(const QString&, const QString&, const Ctcp&) override {}
    void ircLog(const QString&) override {}
    void ircGaveUp(const QString&) override {}
};

/// The NAMES reply for count users, in lines of about 400 bytes as servers send them.
QByteArray namesReply(int count) {
    QByteArray reply;
    QByteArray line;
    for (int i = 0; i < count; ++i) {
        line += (i % 50 == 0  ? "@"
                 : i % 7 == 0 ? "+"
                              : "") +
                QByteArray("User") + QByteArray::number(i) + ' ';
        if (line.size() > 400 || i == count - 1) {
            reply += ":irc.test 353 Seeker = #big :" + line.trimmed() + "\r\n";
            line.clear();
        }
    }
    return reply + ":irc.test 366 Seeker #big :End of /NAMES list.\r\n";
}

/// A connection registered with a server played on a loopback socket, and the server's end.
class Registered {
public:
    Registered() {
        m_server.listen(QHostAddress::LocalHost, 0);
        IrcServer where;
        where.host = QStringLiteral("127.0.0.1");
        where.port = m_server.serverPort();
        where.nick = QStringLiteral("Seeker");
        connection = std::make_unique<IrcConnection>(where, m_listener);
        connection->open();
        waitFor([&] { return m_server.hasPendingConnections(); });
        peer.reset(m_server.nextPendingConnection());
        say(":irc.test 001 Seeker :Welcome\r\n");
        waitFor([&] { return connection->isRegistered(); });
    }
    void say(const QByteArray& lines) {
        peer->write(lines);
        peer->flush();
    }
    template <typename Condition> static void waitFor(Condition condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    qsizetype members() const {
        return connection->users(QStringLiteral("#big")).value_or(QStringList()).size();
    }
    void join(const QByteArray& names, int users) {
        say(":Seeker!u@h JOIN #big\r\n" + names);
        waitFor([&] { return members() == users; });
    }
    void part() {
        say(":Seeker!u@h PART #big\r\n");
        waitFor([&] { return !connection->users(QStringLiteral("#big")); });
    }

private:
    QTcpServer m_server;
    Quiet m_listener;

public:
    std::unique_ptr<IrcConnection> connection;
    std::unique_ptr<QTcpSocket> peer;
};

void BM_NamesOfABigChannel(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    Registered irc;
    const QByteArray reply = namesReply(users);
    for (auto _ : state) {
        irc.join(reply, users);
        state.PauseTiming();
        irc.part();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * users);
    state.SetComplexityN(users);
}
BENCHMARK(BM_NamesOfABigChannel)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_MassQuit(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    Registered irc;
    const QByteArray reply = namesReply(users);
    // In the order of the NAMES reply: the first member goes first, the costliest order for a
    // list that renumbers the members after each one it loses.
    QByteArray quits;
    for (int i = 0; i < users; ++i)
        quits += ":User" + QByteArray::number(i) + "!u@h QUIT :*.net *.split\r\n";
    quits += "PING :after-the-split\r\n";
    QByteArray heard;
    for (auto _ : state) {
        state.PauseTiming();
        irc.join(reply, users);
        heard.clear();
        state.ResumeTiming();
        irc.say(quits);
        Registered::waitFor([&] { return (heard += irc.peer->readAll()).contains("after-the-split"); });
        state.PauseTiming();
        irc.part();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * users);
    state.SetComplexityN(users);
}
BENCHMARK(BM_MassQuit)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
