#pragma once

#include "botline/botline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// Where a request for one file stands. The names are the ones the log, the transfers view and
/// the control interface show.
enum class RequestState : std::uint8_t {
    Waiting,   // in Packhound's own queue, not yet sent to a bot
    Asked,     // sent; no answer from the bot yet
    Queued,    // in the bot's queue
    Sending,   // the bot says it sends
    Receiving, // the client reports bytes coming in
    Done,
    Failed,  // ended by what the bots said or a check of the file
    GivenUp, // ended by Packhound: nothing left to try, or a wait beyond reason
};

/// "waiting", "asked", "queued", "sending", "receiving", "done", "failed", "given-up".
std::string_view requestStateName(RequestState state);
std::optional<RequestState> requestStateFromName(std::string_view name);
/// Done, failed and given up: nothing moves the request on any more.
bool isFinished(RequestState state);
/// Asked, queued, sending and receiving: a bot holds it.
bool isOpen(RequestState state);

/// A Get for one file, from the bot and pack it was asked of first, with the name and size the
/// catalogue showed so that another bot's copy and a renumbered pack can be told apart.
struct Request {
    /// Positive, given once, never reused.
    std::int64_t id = 0;
    RequestState state = RequestState::Waiting;
    /// The bot and pack it is at now; failover moves them.
    std::string bot;
    std::uint32_t pack = 0;
    /// The name and the size the list showed.
    std::string name;
    std::optional<ByteRange> bytes;
    /// Whether it may move to another bot's copy.
    bool failover = true;
    /// The bots it was at, first one first; each other bot is tried once.
    std::vector<std::string> tried;
    /// Queue position and its length while queued.
    std::optional<std::uint32_t> position;
    std::optional<std::uint32_t> of;
    /// Bytes received so far and the whole, while receiving.
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    /// Why it failed, was given up, or last moved.
    std::string reason;
    /// Calendar seconds: when it was made, when its state last changed, and when it may next be
    /// sent (0: as soon as the rules let it).
    std::int64_t createdAt = 0;
    std::int64_t changedAt = 0;
    std::int64_t notBefore = 0;

    bool operator==(const Request&) const = default;
};

} // namespace packhound
