/*
 * Turns the words after "remote" into one D-Bus call on the session bus, and the reply into output
 * lines and an exit status. parseCall settles the words first, so bad usage never reaches the bus;
 * runRemote then checks a search query locally, connects and switches on the command. Each branch
 * waits for its reply and hands an error to failed, which chooses the message and the status.
 */
#include "cli/remote.h"

#include "control/controlnames.h"
#include "packhoundproxy.h"
#include "query/searchlines.h"
#include "query/searchquery.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingReply>
#include <QStringList>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

namespace packhound::cli {

namespace {

/// Longer than Packhound may be held up by its own calls to a slow IRC client.
constexpr int kCallTimeoutMs = 30000;

enum class Command { Search, Ask, Get, Requests, Cancel };

// Only the fields of the chosen command are filled: query and sort for Search, bot for Ask, bot
// and pack for Get, id for Cancel. The rest keep their defaults, so a search without "--sort"
// sends an empty sort.
struct RemoteCall {
    Command command = Command::Requests;
    QString query;
    QString sort;
    QString bot;
    std::uint32_t pack = 0;
    qlonglong id = 0;
};

QString argument(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// Digits only, and within the number's range.
template <class Number> std::optional<Number> number(std::string_view text) {
    Number value{};
    // from_chars would take the minus of "-5" for a signed type such as qlonglong, so signs are
    // turned away first.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12x" stops at the x and gives none, and 4294967296
    // is out of range for a 32-bit pack.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<RemoteCall> parseCall(const std::vector<std::string_view>& args) {
    if (args.empty())
        return std::nullopt;
    RemoteCall call;
    const std::string_view name = args[0];
    if (name == "search") {
        call.command = Command::Search;
        std::vector<std::string_view> positional;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--sort") {
                // Steps on to the sort key. When "--sort" is the last word, i reaches args.size()
                // and the test ends before args[i] is read. A repeated "--sort" overwrites the key
                // before it.
                if (++i == args.size() || !sortKeyFromName(args[i]))
                    return std::nullopt;
                call.sort = argument(args[i]);
            } else if (args[i].starts_with("--")) {
                return std::nullopt;
            } else {
                positional.push_back(args[i]);
            }
        }
        // The query must be a single argument, so one with spaces has to be quoted in the shell;
        // two loose words give none.
        if (positional.size() != 1)
            return std::nullopt;
        call.query = argument(positional[0]);
    } else if (name == "ask" && args.size() == 2 && !args[1].empty()) {
        call.command = Command::Ask;
        call.bot = argument(args[1]);
    } else if (name == "get" && args.size() == 3 && !args[1].empty()) {
        call.command = Command::Get;
        call.bot = argument(args[1]);
        std::string_view pack = args[2];
        // "#12" and "12" both give pack 12. Just one mark is dropped, so "##12" still fails in
        // number().
        if (pack.starts_with('#'))
            pack.remove_prefix(1);
        const auto parsed = number<std::uint32_t>(pack);
        if (!parsed)
            return std::nullopt;
        call.pack = *parsed;
    } else if (name == "requests" && args.size() == 1) {
        call.command = Command::Requests;
    } else if (name == "cancel" && args.size() == 2) {
        call.command = Command::Cancel;
        const auto parsed = number<qlonglong>(args[1]);
        if (!parsed)
            return std::nullopt;
        call.id = *parsed;
    } else {
        return std::nullopt;
    }
    return call;
}

int failed(const QDBusError& error) {
    const QString name = error.name();
    // QDBusError has no type of its own for NameHasNoOwner, so that error is told by its name.
    if (error.type() == QDBusError::ServiceUnknown ||
        name == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        std::cerr << "packhound-cli: no Packhound runs in this session\n";
        return 1;
    }
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
        std::cerr << "packhound-cli: Packhound did not answer\n";
        return 1;
    }
    std::cerr << "packhound-cli: " << error.message().toStdString() << '\n';
    // Packhound reads the query again; what it finds wrong there is the caller's, as before a call.
    return name == control::kBadQueryError || error.type() == QDBusError::InvalidArgs ? 2 : 1;
}

// Blocks until the reply or the proxy's timeout. An empty list prints nothing and still returns 0.
int printLines(QDBusPendingReply<QStringList> reply) {
    reply.waitForFinished();
    if (reply.isError())
        return failed(reply.error());
    for (const QString& line : reply.value())
        std::cout << line.toStdString() << '\n';
    return 0;
}

int finished(QDBusPendingReply<> reply) {
    reply.waitForFinished();
    return reply.isError() ? failed(reply.error()) : 0;
}

} // namespace

std::optional<int> runRemote(int& argc, char** argv, const std::vector<std::string_view>& args) {
    const std::optional<RemoteCall> call = parseCall(args);
    if (!call)
        return std::nullopt;
    // A query that cannot be read costs no call, as it costs search no load.
    if (call->command == Command::Search) {
        const SearchQuery query = SearchQuery::parse(call->query);
        if (!query.isValid()) {
            std::cerr << "packhound-cli: " << query.error().toStdString() << '\n';
            return 2;
        }
    }

    // Qt D-Bus needs the application object before the bus is used, and it has to live through the
    // blocking waits below.
    const QCoreApplication app(argc, argv);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::cerr << "packhound-cli: no session bus to find Packhound on: "
                  << bus.lastError().message().toStdString() << '\n';
        return 1;
    }
    PackhoundProxy packhound(control::kServiceName, control::kObjectPath, bus);
    // Set before the switch, since the timeout applies to calls made after it.
    packhound.setTimeout(kCallTimeoutMs);
    switch (call->command) {
    case Command::Search:
        return printLines(packhound.Search(call->query, call->sort));
    case Command::Ask:
        return finished(packhound.Ask(call->bot));
    case Command::Get: {
        QDBusPendingReply<qlonglong> reply = packhound.Get(call->bot, call->pack);
        reply.waitForFinished();
        if (reply.isError())
            return failed(reply.error());
        std::cout << reply.value() << '\n';
        return 0;
    }
    case Command::Requests:
        return printLines(packhound.Requests());
    case Command::Cancel:
        return finished(packhound.Cancel(call->id));
    }
    // Every command returns from its own case; this satisfies the paths the compiler cannot rule
    // out.
    return 1;
}

} // namespace packhound::cli
