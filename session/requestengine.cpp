/*
 * Carries requests from waiting to an end, sending get commands to bots and reading the bots'
 * lines for what became of them. get and restore only fill the list; tick has to be called again
 * and again, as it sends what is waiting within the limits of the rules and ends waits that got no
 * answer. A bot's line reaches the open request at that nick through onBotLine and answer, and a
 * request its bot will not serve goes through moveOn to another copy or to its end. Outside
 * restore, state changes pass through enter, which logs them and tells the view.
 */
#include "session/requestengine.h"

#include "botline/asciichars.h"
#include "catalogue/botnick.h"
#include "catalogue/commandtemplate.h"
#include "clientlink/ircclient.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace packhound {

namespace {

/// Takes a bot out of its queue; bots that know no pack number take out every place of the user.
constexpr std::string_view kRemoveCommand = "/msg %bot% xdcc remove #%pack%";

/// IRC nicks ignore case; the client may give a bot's nick otherwise than its list did.
bool sameNick(std::string_view a, std::string_view b) {
    // The sizes must match first: std::equal reads as many characters of b as a has and would run
    // past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

/// A channel a bot names goes into a command line: it must be one word that names a channel.
bool isPlainChannel(std::string_view channel) {
    return channel.size() > 1 && (channel.front() == '#' || channel.front() == '&') && isPlainNick(channel);
}

std::string what(const Request& request) {
    if (!request.name.empty())
        return '"' + request.name + '"';
    return "pack #" + std::to_string(request.pack);
}

// Takes the largest unit that divides evenly, so nothing is rounded: 7200 is "2 hours", 5400 is
// "90 minutes" and 90 is "90 seconds". 0 divides by everything, so the lower bounds send it on to
// "0 seconds".
std::string duration(std::int64_t seconds) {
    if (seconds % 3600 == 0 && seconds >= 3600)
        return std::to_string(seconds / 3600) + (seconds == 3600 ? " hour" : " hours");
    if (seconds % 60 == 0 && seconds >= 60)
        return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string refusalText(const BotLine& line) {
    if (line.reason)
        return *line.reason;
    switch (line.refusal.value_or(Refusal::Other)) {
    case Refusal::NoSuchPack:
        return "no such pack";
    case Refusal::Locked:
        return "the pack is locked";
    case Refusal::ChannelRequired:
        return line.channel ? "the bot wants its users on " + *line.channel
                            : "the bot wants its users on its channel";
    case Refusal::VoiceRequired:
        return "the bot serves only voiced users";
    case Refusal::Banned:
        return "the bot bans the user";
    case Refusal::Duplicate:
        return "already requested";
    case Refusal::Other:
        break;
    }
    return "refused";
}

std::string endedText(const BotLine& line) {
    if (line.reason)
        return *line.reason;
    switch (line.kind) {
    case BotLineKind::Closed:
        return "the bot closed the transfer";
    case BotLineKind::Removed:
        return "the bot took the request out of its queue";
    case BotLineKind::Ignored:
        return "the bot ignores the user for now";
    default:
        return "the bot ended the request";
    }
}

} // namespace

// An empty clock falls back to systemNow; the lookup and view callbacks may be empty and are
// tested at each use.
RequestEngine::RequestEngine(IrcClient& client, Clock clock, RequestRules rules, RequestLookup lookup,
                             RequestEngineView view)
    : m_client(client), m_clock(clock ? std::move(clock) : Clock(systemNow)), m_rules(std::move(rules)),
      m_lookup(std::move(lookup)), m_view(std::move(view)) {}

// Replaces the whole list without logging or telling the view. Open requests go back to waiting,
// for tick to ask again; their tried bots stay on record.
void RequestEngine::restore(std::vector<Request> requests) {
    // In order of id, so tick, which goes through the list from the front, sends older requests
    // first; get keeps the order by appending higher ids.
    std::sort(requests.begin(), requests.end(),
              [](const Request& a, const Request& b) { return a.id < b.id; });
    for (Request& request : requests) {
        if (!isFinished(request.state)) {
            request.state = RequestState::Waiting;
            request.position.reset();
            request.of.reset();
        }
        // Finished requests count too, or get could give out an id twice: with 3 and 7 restored,
        // the next is at least 8.
        m_lastId = std::max(m_lastId, request.id);
    }
    m_requests = std::move(requests);
}

// Puts the request in the list and returns its id; the command goes out from tick. 0 means the
// nick could not go into a command line, and no id is used up.
std::int64_t RequestEngine::get(std::string_view bot, std::uint32_t pack, std::string_view name,
                                std::optional<ByteRange> bytes) {
    if (!isPlainNick(bot))
        return 0;
    Request request;
    request.id = ++m_lastId;
    request.bot = std::string(bot);
    request.pack = pack;
    request.name = std::string(name);
    request.bytes = bytes;
    request.failover = m_rules.failover;
    request.tried.push_back(request.bot);
    request.createdAt = request.changedAt = m_clock();
    m_requests.push_back(std::move(request));
    const Request& made = m_requests.back();
    log("Requesting " + what(made) + " from " + made.bot + " (pack #" + std::to_string(pack) + ").");
    told(made);
    return made.id;
}

// Returns false and sends nothing when the id is unknown or the request has ended. A waiting
// request holds no place at its bot, so it ends without a command.
bool RequestEngine::cancel(std::int64_t id) {
    Request* request = findById(id);
    if (request == nullptr || isFinished(request->state))
        return false;
    // A place in the bot's queue is given back, so the bot does not send what nobody waits for.
    if (request->state == RequestState::Queued || request->state == RequestState::Asked)
        m_client.command(substituteTemplate(kRemoveCommand, request->bot, std::to_string(request->pack), {}));
    enter(*request, RequestState::GivenUp, "cancelled");
    return true;
}

// An open request is refused, as its bot already holds it. For a waiting one this only ends the
// wait early: the bots tried and channels joined stay on record.
bool RequestEngine::retry(std::int64_t id) {
    Request* request = findById(id);
    if (request == nullptr || isOpen(request->state))
        return false;
    if (isFinished(request->state)) {
        // Asked again by hand, every copy may be tried once more.
        request->tried.assign(1, request->bot);
        m_joinedFor.erase(std::remove_if(m_joinedFor.begin(), m_joinedFor.end(),
                                         [id](const auto& joined) { return joined.first == id; }),
                          m_joinedFor.end());
    }
    request->notBefore = 0;
    enter(*request, RequestState::Waiting);
    return true;
}

bool RequestEngine::tryAnotherCopy(std::int64_t id) {
    Request* request = findById(id);
    if (request == nullptr || isFinished(request->state))
        return false;
    // Looked up before the remove command goes out, so a request with nowhere to go keeps its
    // place in the queue.
    if (!bestCopy(*request, false)) {
        log("No other copy of " + what(*request) + " to try.");
        return false;
    }
    if (request->state == RequestState::Queued || request->state == RequestState::Asked)
        m_client.command(substituteTemplate(kRemoveCommand, request->bot, std::to_string(request->pack), {}));
    const bool failover = request->failover;
    // moveOn looks for a copy only with failover on, so the flag is raised for this one move and
    // then put back.
    request->failover = true;
    moveOn(*request, "asked by the user");
    request->failover = failover;
    return true;
}

bool RequestEngine::setFailover(std::int64_t id, bool on) {
    Request* request = findById(id);
    if (request == nullptr)
        return false;
    if (request->failover != on) {
        request->failover = on;
        told(*request);
    }
    return true;
}

// The pointer is into m_requests and no longer holds once get adds a request or restore replaces
// the list.
const Request* RequestEngine::find(std::int64_t id) const {
    const auto it =
        std::find_if(m_requests.begin(), m_requests.end(), [id](const Request& r) { return r.id == id; });
    return it == m_requests.end() ? nullptr : &*it;
}

Request* RequestEngine::findById(std::int64_t id) {
    return const_cast<Request*>(std::as_const(*this).find(id));
}

// A waiting request is not found, so a line from its bot does not touch it. tick keeps a bot to
// one open request, so the nick alone is enough to tell which one is meant.
Request* RequestEngine::findOpen(std::string_view bot) {
    for (Request& request : m_requests) {
        if (isOpen(request.state) && sameNick(request.bot, bot))
            return &request;
    }
    return nullptr;
}

int RequestEngine::openCount() const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [](const Request& r) { return isOpen(r.state); }));
}

bool RequestEngine::botIsBusy(std::string_view bot, std::int64_t except) const {
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request& r) {
        return r.id != except && isOpen(r.state) && sameNick(r.bot, bot);
    });
}

void RequestEngine::tick() {
    const std::int64_t now = m_clock();
    // The vector does not grow inside the loop, so the references hold.
    for (Request& request : m_requests) {
        // Comes before the connection check, so a wait for an answer ends even while the client is
        // away. A request moved here may be sent in the same call.
        if (request.state == RequestState::Asked && now - request.changedAt >= m_rules.replyTimeout)
            moveOn(request, "no answer in " + duration(m_rules.replyTimeout));
    }
    // Commands to a client that is not on the network would be lost, and the wait for their
    // answer would count against the bot.
    if (!m_client.isClientPresent() || !m_client.isConnected())
        return;
    // Both limits end the pass, as no later request could go either; a request whose bot is busy
    // or whose wait is not over is only skipped. With a spacing of 5, the next send needs a tick
    // at least 5 seconds after the last.
    for (Request& request : m_requests) {
        if (openCount() >= m_rules.maxTransfers)
            return;
        if (m_lastSent && now - *m_lastSent < m_rules.spacing)
            return;
        if (request.state == RequestState::Waiting && request.notBefore <= now &&
            !botIsBusy(request.bot, request.id))
            send(request);
    }
}

void RequestEngine::send(Request& request) {
    m_client.command(substituteTemplate(m_rules.getCommand, request.bot, std::to_string(request.pack), {}));
    m_lastSent = m_clock();
    request.notBefore = 0;
    enter(request, RequestState::Asked);
}

std::optional<RequestCopy> RequestEngine::bestCopy(const Request& request, bool onlyWithFreeSlot) const {
    if (!m_lookup.copies)
        return std::nullopt;
    std::optional<RequestCopy> best;
    // Free slot first, then the shortest queue (an unknown one after every known one), then the
    // most gets, as the most fetched copy is the likeliest to be whole.
    const auto rank = [](const RequestCopy& c) {
        const bool free = c.freeSlots.value_or(0) > 0;
        // The smallest tuple wins and false sorts before true, hence the negations; ~ turns more
        // gets into a smaller value. A copy with a free slot and a queue of 5 beats one with no
        // free slot and a queue of 0.
        return std::make_tuple(!free, !c.queue.has_value(), c.queue.value_or(0), ~c.gets);
    };
    for (RequestCopy& copy : m_lookup.copies(request)) {
        if (!isPlainNick(copy.bot) || sameNick(copy.bot, request.bot))
            continue;
        if (std::any_of(request.tried.begin(), request.tried.end(),
                        [&](const std::string& bot) { return sameNick(bot, copy.bot); }))
            continue;
        if (onlyWithFreeSlot && copy.freeSlots.value_or(0) == 0)
            continue;
        if (!best || rank(copy) < rank(*best))
            best = std::move(copy);
    }
    return best;
}

// Points the request at the best other copy, or enters ending when failover is off or no copy
// fits. The new bot gets its command from tick, under the usual limits. Name and size stay those
// first asked for, even when the copy's differ.
void RequestEngine::moveOn(Request& request, std::string_view why, bool onlyWithFreeSlot,
                           RequestState ending) {
    std::optional<RequestCopy> copy;
    if (request.failover)
        copy = bestCopy(request, onlyWithFreeSlot);
    if (!copy) {
        enter(request, ending, why);
        return;
    }
    log("Request for " + what(request) + " moves from " + request.bot + " to " + copy->bot + ": " +
        std::string(why) + ".");
    const std::string from = request.bot;
    request.bot = copy->bot;
    request.pack = copy->pack;
    // Each move adds a bot that bestCopy then passes over, so a chain of moves must end.
    request.tried.push_back(copy->bot);
    request.notBefore = 0;
    request.received = 0;
    request.total = 0;
    enter(request, RequestState::Waiting, "moved from " + from + ": " + std::string(why));
}

// Callers set position, notBefore, bot and pack beforehand, since the log text and the view read
// them here. An empty reason clears the last one.
void RequestEngine::enter(Request& request, RequestState state, std::string_view reason) {
    const RequestState was = request.state;
    request.state = state;
    request.changedAt = m_clock();
    request.reason = std::string(reason);
    if (state != RequestState::Queued) {
        request.position.reset();
        request.of.reset();
    }
    const std::string at = " at " + request.bot;
    switch (state) {
    case RequestState::Waiting:
        if (request.notBefore > request.changedAt)
            log("Asking " + request.bot + " for " + what(request) + " again in " +
                duration(request.notBefore - request.changedAt) +
                (reason.empty() ? "" : ": " + request.reason) + ".");
        break;
    case RequestState::Asked:
        log("Asking " + request.bot + " for " + what(request) + " (pack #" + std::to_string(request.pack) +
            ").");
        break;
    case RequestState::Queued:
        if (was != RequestState::Queued)
            log(what(request) + " is queued" + at +
                (request.position ? " in position " + std::to_string(*request.position) +
                                        (request.of ? " of " + std::to_string(*request.of) : "")
                                  : "") +
                ".");
        break;
    case RequestState::Sending:
        if (was != RequestState::Sending)
            log(request.bot + " is sending " + what(request) + ".");
        break;
    case RequestState::Receiving:
        break;
    case RequestState::Done:
        log(what(request) + " arrived from " + request.bot + ".");
        break;
    case RequestState::Failed:
        log("The request for " + what(request) + at + " failed: " + request.reason + ".");
        break;
    case RequestState::GivenUp:
        log("Gave up the request for " + what(request) + at + ": " + request.reason + ".");
        break;
    }
    told(request);
}

void RequestEngine::onBotLine(std::string_view nick, std::string_view /*text*/, const BotLine& line) {
    if (Request* request = findOpen(nick))
        answer(*request, line);
}

void RequestEngine::answer(Request& request, const BotLine& line) {
    switch (line.kind) {
    case BotLineKind::Queued:
        if (request.state == RequestState::Asked || request.state == RequestState::Queued) {
            // Worked out before the fields are overwritten. From position 4 to 3 the view is told,
            // with no log line; the same position and total again do nothing. A line without a
            // total keeps the one known.
            const bool moved = request.state != RequestState::Queued || request.position != line.position ||
                               (line.of && request.of != line.of);
            request.position = line.position;
            if (line.of)
                request.of = line.of;
            // The bot's later reminders only move the position; the request waits as long as it is
            // queued, without asking again.
            if (request.state != RequestState::Queued)
                enter(request, RequestState::Queued);
            else if (moved)
                told(request);
        }
        break;
    case BotLineKind::Sending:
    case BotLineKind::Pending:
        if (line.bytes)
            request.total = *line.bytes;
        enter(request, RequestState::Sending);
        break;
    case BotLineKind::Completed:
        // Counts only after the transfer was seen to start; an asked or queued request stays as it
        // is.
        if (request.state == RequestState::Sending || request.state == RequestState::Receiving)
            enter(request, RequestState::Done);
        break;
    case BotLineKind::Retry: {
        const std::string reason = line.reason.value_or("the bot asks to try again later");
        // A copy that can start now beats any wait here.
        if (request.failover && bestCopy(request, true)) {
            moveOn(request, reason, true);
            break;
        }
        const std::int64_t wait = line.wait ? static_cast<std::int64_t>(*line.wait) : m_rules.retryDelay;
        if (wait > m_rules.longestWait) {
            // Too long to wait, so a copy without a free slot will do as well; with none left the
            // request is given up, not failed.
            moveOn(request, reason + " (a wait of " + duration(wait) + ")", false, RequestState::GivenUp);
            break;
        }
        request.notBefore = m_clock() + wait;
        enter(request, RequestState::Waiting, reason);
        break;
    }
    case BotLineKind::Refused:
        if (line.refusal == Refusal::Duplicate) {
            // The bot holds the request already: it is in its queue, or on its way.
            if (request.state == RequestState::Asked)
                enter(request, RequestState::Queued);
            break;
        }
        // joinFor is tested last because it acts: it joins and puts the request back to waiting.
        // When it returns false, the refusal is handled like the others.
        if (line.refusal == Refusal::ChannelRequired && m_rules.joinWhenAsked && joinFor(request, line))
            break;
        moveOn(request, refusalText(line));
        break;
    case BotLineKind::Closed:
    case BotLineKind::Removed:
    case BotLineKind::Ignored:
        moveOn(request, endedText(line));
        break;
    default:
        break;
    }
}

// Returns false, with nothing changed, when no usable channel is known or one was already joined
// for this request and bot.
bool RequestEngine::joinFor(Request& request, const BotLine& line) {
    // Bots that name no channel mean one they share with the user: the one the bot was found on.
    std::string channel = line.channel.value_or(std::string());
    if (channel.empty() && m_lookup.channelOf)
        channel = m_lookup.channelOf(request.bot);
    if (!isPlainChannel(channel))
        return false;
    // One join for each pair of request and bot: a second refusal after joining moves the request
    // on instead of looping, while another bot it moves to gets a join of its own.
    auto key = std::make_pair(request.id, request.bot);
    if (std::find(m_joinedFor.begin(), m_joinedFor.end(), key) != m_joinedFor.end())
        return false;
    m_joinedFor.push_back(std::move(key));
    m_client.join(channel);
    log("Joining " + channel + " as " + request.bot + " serves only users there.");
    // tick asks no sooner than one spacing after the join, as asking at once could meet the same
    // refusal.
    request.notBefore = m_clock() + m_rules.spacing;
    enter(request, RequestState::Waiting, refusalText(line));
    return true;
}

// An open request in whatever state is done here, even one still asked or queued, unlike a bot's
// Completed line, which needs a transfer under way.
void RequestEngine::onPackArrived(std::string_view nick) {
    if (Request* request = findOpen(nick))
        enter(*request, RequestState::Done);
}

void RequestEngine::onPackFailed(std::string_view nick) {
    // Only a transfer under way can break off; the client's word on any other get is not ours.
    Request* request = findOpen(nick);
    if (request != nullptr &&
        (request->state == RequestState::Sending || request->state == RequestState::Receiving))
        moveOn(*request, "the transfer broke off");
}

void RequestEngine::told(const Request& request) {
    if (m_view.changed)
        m_view.changed(request);
}

void RequestEngine::log(const std::string& text) const {
    if (m_view.log)
        m_view.log(text + "\r\n");
}

} // namespace packhound
