#pragma once

#include "botline/botline.h"
#include "catalogue/clienteventhandler.h"
#include "catalogue/clock.h"
#include "session/request.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound {

class IrcClient;

/// Another bot's offer of the file a request is for, as the catalogue knows it now.
struct RequestCopy {
    std::string bot;
    std::uint32_t pack = 0;
    std::string name;
    std::optional<ByteRange> bytes;
    /// From the bot's last status line; unknown when it never gave one.
    std::optional<std::uint32_t> freeSlots;
    std::optional<std::uint32_t> queue;
    std::uint32_t gets = 0;
};

/// What the engine asks of the catalogue.
struct RequestLookup {
    /// The other copies of a request's file; the engine picks among them.
    std::function<std::vector<RequestCopy>(const Request&)> copies;
    /// The channel a bot was found on, to join when the bot serves only users there; empty when
    /// unknown.
    std::function<std::string(std::string_view bot)> channelOf;
};

/// How the engine keeps to the bots' rules and the user's.
struct RequestRules {
    /// Requests at bots at once (asked, queued, sending or receiving); the rest wait here.
    int maxTransfers = 2;
    /// Seconds between two requests sent to the network.
    std::int64_t spacing = 2;
    /// Seconds a bot has to answer a request before another copy is tried.
    std::int64_t replyTimeout = 600;
    /// Seconds to wait before asking again when a bot says "try again later" without saying when.
    std::int64_t retryDelay = 600;
    /// A bot that asks for a longer wait than this is given up on.
    std::int64_t longestWait = 24 * 60 * 60;
    /// Whether new requests may move to other bots' copies.
    bool failover = true;
    /// Whether a bot's demand to join a channel is met, once per bot and request.
    bool joinWhenAsked = true;
    /// The line that asks a bot for a pack, with "%bot%" and "%pack%" as in the "Get Command".
    std::string getCommand = "/msg %bot% xdcc send #%pack%";
};

/// What the engine tells of its requests.
struct RequestEngineView {
    /// A request was made or changed; it is the engine's own, valid until the next call into it.
    /// Whoever listens must not call into the engine from here.
    std::function<void(const Request&)> changed;
    /// A line for the activity log, ending in CR LF.
    std::function<void(std::string_view)> log;
};

/// Moves each Get through its states by what the bots answer and the client reports, and keeps
/// the bots and the network from being flooded: one open request per bot, a bound on open
/// requests, a pause between two requests sent. When a request cannot go on at its bot it moves to
/// the best other copy of the file that the catalogue knows of.
class RequestEngine final : public ClientEventHandler {
public:
    RequestEngine(IrcClient& client, Clock clock, RequestRules rules, RequestLookup lookup,
                  RequestEngineView view);
    RequestEngine(const RequestEngine&) = delete;
    RequestEngine& operator=(const RequestEngine&) = delete;

    /// Takes back requests kept from an earlier run; unfinished ones wait to be sent again. New
    /// ids follow the highest one seen.
    void restore(std::vector<Request> requests);
    /// Makes a request for the pack; it is sent on a later tick when the rules let it. Returns its
    /// id, or 0 when the nick could not be sent safely in a command.
    std::int64_t get(std::string_view bot, std::uint32_t pack, std::string_view name,
                     std::optional<ByteRange> bytes);
    /// Ends a request by the user's wish, taking it out of the bot's queue when it is there.
    bool cancel(std::int64_t id);
    /// Sends a finished or waiting request again, at once when the rules let it.
    bool retry(std::int64_t id);
    /// Moves a request that has not finished to the best copy it has not been at.
    bool tryAnotherCopy(std::int64_t id);
    /// Turns failover on or off for one request.
    bool setFailover(std::int64_t id, bool on);

    /// Sends what may be sent now and ends waits that ran out. Call it often (every second).
    void tick();

    void setRules(const RequestRules& rules) { m_rules = rules; }
    /// Where the copies and the bots' channels come from from now on.
    void setLookup(RequestLookup lookup) { m_lookup = std::move(lookup); }
    const RequestRules& rules() const { return m_rules; }
    /// Every request, oldest first.
    const std::vector<Request>& requests() const { return m_requests; }
    const Request* find(std::int64_t id) const;

    void onBotLine(std::string_view nick, std::string_view text, const BotLine& line) override;
    void onPackArrived(std::string_view nick) override;
    void onPackFailed(std::string_view nick) override;

private:
    IrcClient& m_client;
    Clock m_clock;
    RequestRules m_rules;
    RequestLookup m_lookup;
    RequestEngineView m_view;
    std::vector<Request> m_requests;
    std::int64_t m_lastId = 0;
    /// When the last request went out; the first may go at once.
    std::optional<std::int64_t> m_lastSent;
    /// (request, bot) pairs whose demand to join a channel was met.
    std::vector<std::pair<std::int64_t, std::string>> m_joinedFor;

    Request* findOpen(std::string_view bot);
    Request* findById(std::int64_t id);
    int openCount() const;
    bool botIsBusy(std::string_view bot, std::int64_t except) const;
    void send(Request& request);
    /// Moves the request to the best other copy, or ends it in `ending` with the reason when there
    /// is none.
    void moveOn(Request& request, std::string_view why, bool onlyWithFreeSlot = false,
                RequestState ending = RequestState::Failed);
    std::optional<RequestCopy> bestCopy(const Request& request, bool onlyWithFreeSlot) const;
    void enter(Request& request, RequestState state, std::string_view reason = {});
    void answer(Request& request, const BotLine& line);
    /// Joins the channel a bot demands, once per bot and request; false when it cannot.
    bool joinFor(Request& request, const BotLine& line);
    void told(const Request& request);
    void log(const std::string& text) const;
};

} // namespace packhound
