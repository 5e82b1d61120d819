#pragma once

#include "botline/botline.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace packhound {

/// One text that a bot program sends, written as a pattern over the line without formatting
/// codes. Letters match either case, and a space matches any run of spaces. Between braces:
///   {pack} {gets} {slots} {slotsused} {slotstotal} {queue} {queuetotal} {position} {of}
///   {waitsec} {waitmin} {exactbytes} {kb} {#}       a whole number ({#} is not kept)
///   {bytes} {record}                                a printed size ("1.2G", "12.3kB")
///   {name} {reason}                                 text, the shortest that lets the rest match
///   {offer} {announce} {status}                     text read further: an offer's name with
///                                                   its date and limits, an announcement's name
///                                                   with its size, a list header's queue and record
///   {bot} {_}                                       a word ({_} is not kept)
///   {*}                                             any text, perhaps none
///   {duration}                                      a time such as "5m30s" or "1h5m"
///   {md5} {crc32}                                   hex digits, 32 or 8
///   {lead}                                          the bold words a line starts with
/// A line must match a pattern from its first byte to its last.
struct KnownText {
    BotLineKind kind;
    std::string_view pattern;
    std::optional<Refusal> refusal = std::nullopt;
    /// Seconds to wait that the words say without a number ("try again tomorrow").
    std::optional<std::uint64_t> wait = std::nullopt;
    /// Letters match only in the pattern's own case: for texts a program always writes alike and
    /// people write otherwise.
    bool exactCase = false;
    /// The line starts with a space, as the detail lines of XDCC INFO do and people's lines do not.
    bool indented = false;
};

/// Every text known, in the order they are tried: a line is read by the first that matches.
std::span<const KnownText> knownTexts();

} // namespace packhound
