#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace packhound {

/// What a line from a bot is, as far as its words tell.
enum class BotLineKind : std::uint8_t {
    None,        // greetings, help, bandwidth, summaries, notes, chat: anything not below
    Offer,       // a pack in a list
    Status,      // a list header with the bot's slots and queue
    Sending,     // the bot is sending a pack now
    Queued,      // the request waits in the bot's queue
    Retry,       // refused for now; ask again later
    Refused,     // refused for this request for good
    ListRefused, // the bot sends no list now
    Closed,      // the bot ended a transfer
    Completed,   // the bot reports a finished transfer
    Removed,     // the bot took the user out of its queue
    Pending,     // the bot waits for the user's client to take an offer
    Ignored,     // the bot ignores the user for a while
    Info,        // a line of a pack's details
    Found,       // a search hit
    Added,       // an announcement of a new pack
};

/// Why a request was refused for good.
enum class Refusal : std::uint8_t {
    NoSuchPack,
    Locked,
    ChannelRequired,
    VoiceRequired,
    Banned,
    Duplicate, // a pack already requested or queued
    Other,
};

/// The bytes a printed size stands for: "1.2G" is anything from 1.15G up to 1.25G, "700M" from
/// 699.5M to 700.5M, and an exact count of bytes only itself.
struct ByteRange {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const ByteRange&) const = default;
};

/// One bot line read into fields. Only the fields that the kind carries and the line gives are
/// set. Texts are UTF-8 (bytes that are not valid UTF-8 are read as Latin-1), free of IRC
/// formatting codes and of TABs.
struct BotLine {
    BotLineKind kind = BotLineKind::None;
    std::optional<std::uint32_t> pack;
    std::optional<std::uint32_t> gets;
    /// The printed size times its unit, 1024-based as bots write it.
    std::optional<std::uint64_t> bytes;
    /// Where the true size lies, given how the size was printed; set whenever a size was read.
    std::optional<ByteRange> bytesRange;
    /// The file name or description, without sizes, gets, limits, dates or colour codes.
    std::optional<std::string> name;
    /// ISO 8601, as precise as the line: "2024-03-01T17:05".
    std::optional<std::string> date;
    std::optional<std::string> group;
    std::optional<std::uint32_t> slots;      // free slots
    std::optional<std::uint32_t> slotsTotal; // all slots
    std::optional<std::uint32_t> queue;      // places taken
    std::optional<std::uint32_t> queueTotal; // all places
    std::optional<std::uint64_t> record;     // bytes a second
    std::optional<std::uint32_t> position;
    std::optional<std::uint32_t> of;
    std::optional<std::uint64_t> wait; // seconds
    /// The bot's own words, for a retry or a closed transfer.
    std::optional<std::string> reason;
    /// The reason of a refused request.
    std::optional<Refusal> refusal;
    std::optional<std::string> channel;
    std::optional<std::string> md5;
    std::optional<std::string> crc32;
    std::optional<std::string> bot;

    bool operator==(const BotLine&) const = default;
};

/// Reads one raw line as a bot sent it (IRC bold, colour, reverse and reset codes included).
/// A line that could be read more than one way is of kind None.
BotLine parseBotLine(std::string_view raw);

/// The kind's name as `packhound-cli parse` prints it: "offer", "list-refused", ...
std::string_view botLineKindName(BotLineKind kind);

/// The reason's name as `packhound-cli parse` prints it: "no-such-pack", "duplicate", ...
std::string_view refusalName(Refusal refusal);

/// One line of `packhound-cli parse`: the kind, then the fields that are set as key=value, in the
/// order of the kind's fields, all separated by TABs; a line of kind None is the bare word.
std::string formatBotLine(const BotLine& line);

/// Bytes as UTF-8 text: valid UTF-8 stays as it is, every other byte is read as Latin-1.
std::string bytesAsUtf8(std::string_view bytes);

} // namespace packhound
