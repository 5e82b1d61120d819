// ddepeer: the other program on the bus for the link tests and benchmarks. It opens the process's
// DDE link with an event server over a headless catalogue, and takes orders on standard input,
// one per line, answering each on standard output. Names and data travel as hex so that every
// byte survives.
//
//   ddepeer [--service NAME] [--bot NICK]... [--handler-ms N]
//
//   poke SERVICE TOPIC ITEM DATA TIMEOUT   ->  result DONE ERROR  (1 or 0, and the error code)
//   request SERVICE TOPIC ITEM CAPACITY TIMEOUT  ->  answer SIZE ERROR BUFFER
//   burst SERVICE COUNT TIMEOUT  ->  burst ACKED BUSY OTHER  (IRCTEXT pokes of the link, each in
//                                  a conversation of its own, serving the bus between two)
//   pokes SERVICE COUNT        ->  pokes ACKED BUSY OTHER  (IRCTEXT pokes in one conversation)
//   offers SERVICE BOTS LINES  ->  offers ACKED BUSY OTHER  (in one conversation, LINES offer lines
//                                  of each of the bots bot0|dcc..., their lines interleaved)
//   plain BUSNAME COUNT        ->  plain DONE  (plain QtDBus calls of io.packhound.test.Ping.Ping
//                                  on /ping, the floor that pokes are measured against)
//   stats                                  ->  stats RECEIVED MAXDEPTH
//   tree                                   ->  the catalogue as shown, then a line "end"
//   quit, or the end of input              ->  exits
//
// Every poke the peer's service takes is reported as "poke TOPIC ITEM DATA" (hex) and dispatched
// to its catalogue. Requests answer the item's name with a NUL, or no data for the item "none".

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "clientlink/clienteventsink.h"
#include "clientlink/ddelink.h"
#include "clientlink/eventserver.h"
#include "dde/ddeconstants.h"
#include "dde/ddename.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace packhound;

std::string hex(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

std::string unhex(const QByteArray& field) {
    // "-" stands for the empty string, which would not survive splitting at spaces.
    if (field == "-")
        return {};
    return QByteArray::fromHex(field).toStdString();
}

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PeerSink final : public ClientEventSink {
public:
    PeerSink(std::string service, int handlerMs) : m_service(std::move(service)), m_handlerMs(handlerMs) {
        events.subscribe(catalogue);
    }

    bool isAccepting() override { return true; }
    void onConnect() override {}
    int onPoke(std::string_view topic, std::string_view item, const char* data, std::size_t length) override {
        Depth depth(*this);
        ++received;
        say("poke " + hex(topic) + ' ' + hex(item) + ' ' +
            hex(data == nullptr ? "" : std::string_view(data, length)));
        events.dispatch(makeClientEvent(topic, item, data, length));
        if (m_handlerMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_handlerMs));
        return 1;
    }
    std::optional<std::string> onRequest(std::string_view, std::string_view item) override {
        Depth depth(*this);
        if (m_handlerMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_handlerMs));
        if (item == "none")
            return std::nullopt;
        return std::string(item) + '\0';
    }
    std::string serviceName() override { return m_service; }

    HeadlessHost host;
    Catalogue catalogue{host};
    ClientEventDispatcher events{[this](std::string_view text) { host.appendLog(text); }};
    int received = 0;
    int maxDepth = 0;

private:
    struct Depth {
        explicit Depth(PeerSink& sink) : m_sink(sink) {
            m_sink.maxDepth = std::max(m_sink.maxDepth, ++m_sink.m_depth);
        }
        ~Depth() { --m_sink.m_depth; }
        PeerSink& m_sink;
    };

    std::string m_service;
    int m_handlerMs;
    int m_depth = 0;
};

// The link of the peer's event server, which every order uses.
DdeLink* g_link = nullptr;

// How the pokes of one order were answered.
struct Tally {
    int acked = 0, busy = 0, other = 0;

    void count(std::uint32_t error) {
        if (error == 0)
            ++acked;
        else if (error == dde::Error::Busy)
            ++busy;
        else
            ++other;
    }
    /// The answer line; without a conversation every poke counts as failed.
    std::string line(const char* order, bool reached, int pokes) const {
        return std::string(order) + ' ' + std::to_string(acked) + ' ' + std::to_string(busy) + ' ' +
               std::to_string(reached ? other : pokes);
    }
};

void burst(const std::string& service, int count, int timeoutMs) {
    Tally tally;
    for (int i = 0; i < count; ++i) {
        const std::string text = "burst line " + std::to_string(i) + '\0';
        tally.count(g_link->poke(service, "IRCTEXT", "peer", text, timeoutMs).error);
        // Serve what the other side sent meanwhile, as a window's loop would between two ticks.
        QCoreApplication::processEvents();
    }
    say(tally.line("burst", true, count));
}

void pokes(const std::string& service, int count) {
    DdeInstance& instance = *g_link->ddeInstance();
    Tally tally;
    const std::optional<DdeConversation> conversation = instance.connect(service, "IRCTEXT", 5000);
    for (int i = 0; conversation && i < count; ++i) {
        instance.poke(*conversation, "peer", QByteArrayView("burst line\0", 11), 5000);
        tally.count(instance.lastError());
    }
    say(tally.line("pokes", conversation.has_value(), count));
}

void offers(const std::string& service, int bots, int lines) {
    DdeInstance& instance = *g_link->ddeInstance();
    Tally tally;
    const std::optional<DdeConversation> conversation = instance.connect(service, "IRCTEXT", 5000);
    for (int line = 1; conversation && line <= lines; ++line) {
        for (int bot = 0; bot < bots; ++bot) {
            const std::string nick = "bot" + std::to_string(bot) + "|dcc";
            const std::string text = "#" + std::to_string(line) + " 1x [1.1M] file" + std::to_string(bot) +
                                     '-' + std::to_string(line) + ".zip" + '\0';
            instance.poke(*conversation, nick,
                          QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), 5000);
            tally.count(instance.lastError());
        }
    }
    say(tally.line("offers", conversation.has_value(), bots * lines));
}

void plain(const std::string& busName, int count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QString::fromStdString(busName);
    int done = 0;
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            name, QStringLiteral("/ping"), QStringLiteral("io.packhound.test.Ping"), QStringLiteral("Ping"));
        call << QByteArray("burst line\0", 11);
        if (bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
            ++done;
    }
    say("plain " + std::to_string(done));
}

void order(PeerSink& sink, const QByteArray& line) {
    const QList<QByteArray> f = line.trimmed().split(' ');
    const QByteArray& verb = f.value(0);
    if (verb == "poke" && f.size() == 6) {
        const DdeExchange done =
            g_link->poke(unhex(f[1]), unhex(f[2]), unhex(f[3]), unhex(f[4]), f[5].toInt());
        say("result " + std::string(done.ok() ? "1" : "0") + ' ' + std::to_string(done.error));
    } else if (verb == "request" && f.size() == 6) {
        // Answered as a client script reads it: into a buffer of the given capacity, zero-filled,
        // with the answer's full size.
        const DdeExchange done = g_link->request(unhex(f[1]), unhex(f[2]), unhex(f[3]), f[5].toInt());
        const QByteArray answer = done.answer.value_or(QByteArray());
        std::string buffer(static_cast<std::size_t>(std::max(f[4].toInt(), 0)), '\0');
        std::copy_n(answer.constData(), std::min(buffer.size(), static_cast<std::size_t>(answer.size())),
                    buffer.begin());
        say("answer " + std::to_string(answer.size()) + ' ' + std::to_string(done.error) + ' ' + hex(buffer));
    } else if (verb == "burst" && f.size() == 4) {
        burst(unhex(f[1]), f[2].toInt(), f[3].toInt());
    } else if (verb == "pokes" && f.size() == 3) {
        pokes(unhex(f[1]), f[2].toInt());
    } else if (verb == "offers" && f.size() == 4) {
        offers(unhex(f[1]), f[2].toInt(), f[3].toInt());
    } else if (verb == "plain" && f.size() == 3) {
        plain(unhex(f[1]), f[2].toInt());
    } else if (verb == "stats") {
        say("stats " + std::to_string(sink.received) + ' ' + std::to_string(sink.maxDepth));
    } else if (verb == "tree") {
        std::fputs(formatTree(sink.catalogue).c_str(), stdout);
        say("end");
    } else if (verb == "quit") {
        QCoreApplication::quit();
    } else {
        say("error unknown order");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string service = "ddepeer-" + std::to_string(QCoreApplication::applicationPid());
    std::vector<std::string> bots;
    int handlerMs = 0;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1StringView("--service"))
            service = args[i + 1].toLatin1().toStdString();
        else if (args[i] == QLatin1StringView("--bot"))
            bots.push_back(args[i + 1].toLatin1().toStdString());
        else if (args[i] == QLatin1StringView("--handler-ms"))
            handlerMs = args[i + 1].toInt();
    }

    PeerSink sink(service, handlerMs);
    for (const std::string& nick : bots)
        sink.catalogue.addBot("#peer", nick);
    EventServer server(&sink);
    g_link = &server.link();
    if (!g_link->isOpen()) {
        say("error no bus");
        return 1;
    }

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        const QByteArray line = input.readLine();
        if (line.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        order(sink, line);
    });
    say("ready");
    return app.exec();
}
