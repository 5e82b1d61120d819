/*
 * Answers scripts that call in over the session bus. A bus method does no work itself: it wraps
 * the work in a lambda and gives that to take(), which holds the call in m_pending, asks
 * m_sameUser whose it is, and later sends what the lambda builds, or an error. The lambdas capture
 * the arguments by value and see the session as it is when they run, not when the call came.
 * publish() has to succeed before calls can be answered, since it sets m_connection and
 * m_sameUser.
 */
#include "control/controlservice.h"

#include "botline/asciichars.h"
#include "botline/botline.h"
#include "catalogue/bot.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/pack.h"
#include "control/controlnames.h"
#include "dde/admission.h"
#include "dde/ddeconstants.h"
#include "dde/sameusercheck.h"
#include "packhoundadaptor.h"
#include "query/searchlines.h"
#include "query/searchquery.h"
#include "session/asking.h"
#include "session/request.h"
#include "session/requestengine.h"
#include "session/session.h"

#include <QDBusError>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace packhound {

namespace {

QDBusMessage failure(const QDBusMessage& call, QLatin1StringView name, const QString& text) {
    return call.createErrorReply(QString(name), text);
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// A nick as the search's lines print it, for messages.
QString shownNick(const Bot& bot) {
    return fromUtf8(bytesAsUtf8(bot.nick));
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

/// A text as one field of a line: TABs and line breaks would split it.
std::string field(std::string_view text) {
    std::string shown = bytesAsUtf8(text);
    // One byte becomes one space, so the length stays the same. The bytes of a longer UTF-8
    // character are all above 127, so none of them is mistaken for a separator.
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return shown;
}

// First 3 and second 12 give "3/12", and 3 alone gives "3". With the first missing the slash
// stays, as in "/12", which still shows which number it is.
std::string numbers(std::optional<std::uint64_t> first, std::optional<std::uint64_t> second) {
    std::string text = first ? std::to_string(*first) : std::string();
    if (second)
        text += '/' + std::to_string(*second);
    return text;
}

/// id, state, bot, pack, name and the detail: where it stands in the bot's queue, how much came,
/// or why it ended or last moved.
QString requestLine(const Request& request) {
    std::string detail;
    // A queued request without a known position falls through to its reason. For a receiving one,
    // a total of 0 counts as unknown: 500 received shows as "500", not "500/0".
    if (request.state == RequestState::Queued && request.position)
        detail = numbers(request.position, request.of);
    else if (request.state == RequestState::Receiving)
        detail = numbers(request.received, request.total > 0 ? std::optional(request.total) : std::nullopt);
    else
        detail = field(request.reason);
    return fromUtf8(std::to_string(request.id) + '\t' + std::string(requestStateName(request.state)) + '\t' +
                    field(request.bot) + '\t' + std::to_string(request.pack) + '\t' + field(request.name) +
                    '\t' + detail);
}

} // namespace

ControlService::ControlService(Session& session, OfferSearch search, QObject* parent)
    : QObject(parent), m_session(session), m_search(std::move(search)) {
    // QtDBus looks for adaptors among the children of the object it exports. As a child, the
    // adaptor is also deleted with this object.
    new PackhoundAdaptor(this);
}

ControlService::~ControlService() {
    // take() has told QtDBus to send no reply by itself, so without this a call still held would
    // leave its caller waiting for a time-out.
    for (const QDBusMessage& call : std::as_const(m_pending))
        m_connection.send(
            call.createErrorReply(QString(control::kBusyError), QStringLiteral("Packhound is ending")));
    m_pending.clear();
    withdraw();
}

ControlService::Publication ControlService::publish(const QDBusConnection& connection) {
    withdraw();
    if (!connection.isConnected())
        return Publication::NoBus;
    QDBusConnection bus = connection;
    // The object comes before the name, so that whoever finds the name finds the object. A path
    // taken on this very connection is another Packhound of this process.
    if (!bus.registerObject(control::kObjectPath, this, QDBusConnection::ExportAdaptors))
        return Publication::NameTaken;
    // Without the name the object is taken back as well. If the bus is still connected, someone
    // else holds the name; otherwise the connection was lost meanwhile.
    if (!bus.registerService(control::kServiceName)) {
        bus.unregisterObject(control::kObjectPath);
        return bus.isConnected() ? Publication::NameTaken : Publication::NoBus;
    }
    m_connection = bus;
    m_sameUser = std::make_unique<SameUserCheck>(*this, m_connection);
    m_published = true;
    return Publication::Published;
}

// Undoes publish() in reverse order, so that the name is not found without its object.
// m_connection and m_sameUser stay, so calls already held can still be answered. When nothing is
// published it does nothing, which lets publish() and the destructor call it without asking.
void ControlService::withdraw() {
    if (!m_published)
        return;
    m_connection.unregisterService(control::kServiceName);
    m_connection.unregisterObject(control::kObjectPath);
    m_published = false;
}

void ControlService::take(Answer answer) {
    // Has to run while the bus call is being dispatched, as setDelayedReply() and message() refer
    // to the current call. From here on the method's own return value is not sent.
    setDelayedReply(true);
    const std::uint64_t token = m_nextToken++;
    // The message is stored before check() starts, so the callback finds it however soon it comes.
    // The token ties the two together, whatever order the checks end in.
    m_pending.insert(token, message());
    m_sameUser->check(
        message().service(), [this, token, answer = std::move(answer)](std::optional<bool> same) {
            const QDBusMessage call = m_pending.take(token);
            // With false for waiting, Busy comes only from a nullopt, Refused from false and
            // Admitted from true.
            switch (admission(same, false)) {
            case Admission::Refused:
                m_connection.send(call.createErrorReply(
                    dde::kAccessDeniedError, QStringLiteral("Packhound takes calls only from its own user")));
                return;
            case Admission::Busy:
                m_connection.send(
                    failure(call, control::kBusyError,
                            QStringLiteral("The bus did not say in time whose the call is; try again")));
                return;
            case Admission::Admitted:
                m_connection.send(answer(call));
                return;
            }
        });
}

Bot* ControlService::findBot(const QString& nick) const {
    const std::string wanted = nick.toStdString();
    const Catalogue& catalogue = m_session.catalogue();
    // The exact match goes first, so that of two nicks differing only in case the one that was
    // spelt out is found. If the scan below has several matches, the first in the catalogue's
    // order wins.
    if (Bot* exact = catalogue.find(wanted))
        return exact;
    // IRC nicks ignore case, and scripts give nicks as the search's lines print them.
    for (const auto& [key, bot] : catalogue.bots()) {
        if (sameIgnoringAsciiCase(bytesAsUtf8(key), wanted))
            return bot.get();
    }
    return nullptr;
}

QStringList ControlService::Search(const QString& query, const QString& sort) {
    take([this, query, sort](const QDBusMessage& call) {
        const std::optional<SortKey> key =
            sort.isEmpty() ? std::optional(SortKey::Name) : sortKeyFromName(sort.toStdString());
        if (!key)
            return call.createErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("\"%1\" is no sort key; the keys are bot, pack, gets, size and name")
                    .arg(sort));
        const SearchQuery parsed = SearchQuery::parse(query);
        if (!parsed.isValid())
            return failure(call, control::kBadQueryError, parsed.error());
        QStringList lines;
        // The entries found are turned into text at once, within this lambda, because their
        // pointers may not be kept until the event loop runs again.
        for (const std::string& line : searchResultLines(m_search(parsed), *key))
            lines.append(fromUtf8(line));
        return call.createReply(QVariant(lines));
    });
    return {};
}

void ControlService::Ask(const QString& nick) {
    take([this, nick](const QDBusMessage& call) {
        Bot* bot = findBot(nick);
        if (bot == nullptr)
            return failure(call, control::kUnknownBotError,
                           QStringLiteral("No bot %1 in the catalogue").arg(nick));
        if (!isPlainNick(bot->nick))
            return failure(
                call, control::kRefusedError,
                QStringLiteral("%1 is not asked: its nick does not fit in a command").arg(shownNick(*bot)));
        // A wait of 0 or less lets the ask go ahead. The reply then carries no list, just the fact
        // that the call succeeded.
        if (const std::int64_t wait = m_session.asking().secondsUntilAskable(*bot); wait > 0)
            return failure(call, control::kRefusedError,
                           QStringLiteral("%1 was asked a moment ago; it can be asked again in %2 s")
                               .arg(shownNick(*bot))
                               .arg(wait));
        m_session.asking().ask(*bot);
        return call.createReply();
    });
}

qlonglong ControlService::Get(const QString& nick, uint pack) {
    take([this, nick, pack](const QDBusMessage& call) {
        const Bot* bot = findBot(nick);
        if (bot == nullptr)
            return failure(call, control::kUnknownBotError,
                           QStringLiteral("No bot %1 in the catalogue").arg(nick));
        const auto& lines = bot->packs();
        // isNumbered() is tested first, so the number of an unnumbered line is not looked at. If
        // two lines carry the same number, the first is taken.
        const auto line = std::find_if(lines.begin(), lines.end(), [pack](const auto& candidate) {
            return candidate->isNumbered() && static_cast<uint>(candidate->number) == pack;
        });
        if (line == lines.end())
            return failure(call, control::kUnknownPackError,
                           QStringLiteral("%1 offers no pack #%2").arg(shownNick(*bot)).arg(pack));
        // The name and size the list showed tell another bot's copy and a renumbered pack apart.
        const OfferFields* offer = (*line)->offer();
        // A line without offer fields is still requested, with an empty name and no size range.
        const std::int64_t id = m_session.requests().get(bot->nick, pack, offer ? offer->name : std::string(),
                                                         offer ? offer->bytesRange : std::nullopt);
        if (id == 0)
            return failure(
                call, control::kRefusedError,
                QStringLiteral("%1 is not asked: its nick does not fit in a command").arg(shownNick(*bot)));
        return call.createReply(QVariant(qlonglong(id)));
    });
    return 0;
}

QStringList ControlService::Requests() {
    take([this](const QDBusMessage& call) {
        QStringList lines;
        for (const Request& request : m_session.requests().requests())
            lines.append(requestLine(request));
        return call.createReply(QVariant(lines));
    });
    return {};
}

void ControlService::Cancel(qlonglong id) {
    take([this, id](const QDBusMessage& call) {
        // Looking the request up first tells an unknown id from a request that has ended, as
        // cancel() returns just a bool. The pointer is used again below for the state in the
        // message.
        const Request* request = m_session.requests().find(id);
        if (request == nullptr)
            return failure(call, control::kUnknownRequestError, QStringLiteral("No request %1").arg(id));
        if (!m_session.requests().cancel(id))
            return failure(call, control::kRefusedError,
                           QStringLiteral("Request %1 has already ended: %2")
                               .arg(id)
                               .arg(QLatin1StringView(requestStateName(request->state))));
        return call.createReply();
    });
}

} // namespace packhound
