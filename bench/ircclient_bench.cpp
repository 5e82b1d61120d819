// How long the IRC client takes to read a big channel's NAMES reply, from a server played on a
// loopback socket: the time from the first reply line to the last member known.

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
        line += (i % 50 == 0 ? "@" : i % 7 == 0 ? "+" : "") + QByteArray("User") + QByteArray::number(i) + ' ';
        if (line.size() > 400 || i == count - 1) {
            reply += ":irc.test 353 Seeker = #big :" + line.trimmed() + "\r\n";
            line.clear();
        }
    }
    return reply + ":irc.test 366 Seeker #big :End of /NAMES list.\r\n";
}

void BM_NamesOfABigChannel(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    Quiet listener;
    IrcServer where;
    where.host = QStringLiteral("127.0.0.1");
    where.port = server.serverPort();
    where.nick = QStringLiteral("Seeker");
    IrcConnection connection(where, listener);
    connection.open();
    while (!server.hasPendingConnections())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    peer->write(":irc.test 001 Seeker :Welcome\r\n");
    while (!connection.isRegistered())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QByteArray reply = namesReply(users);
    for (auto _ : state) {
        peer->write(":Seeker!u@h JOIN #big\r\n" + reply);
        peer->flush();
        while (connection.users(QStringLiteral("#big")).value_or(QStringList()).size() < users)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.PauseTiming();
        peer->write(":Seeker!u@h PART #big\r\n");
        peer->flush();
        while (connection.users(QStringLiteral("#big")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * users);
    state.SetComplexityN(users);
}
BENCHMARK(BM_NamesOfABigChannel)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
