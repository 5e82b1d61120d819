#pragma once

#include <span>
#include <string>
#include <string_view>

namespace packhound {

/// Whether a nick can stand in a command line for the client as the one word that names one
/// target: not empty, no spaces, no control bytes and no comma.
bool isPlainNick(std::string_view nick);

/// Whether a nick is taken for a bot by the "Bot List" entries: some entry, exactly as stored, is
/// part of the nick lowered, and the nick holds no "#". A nick that is not plain is never a bot.
bool isBotNick(std::string_view nick, std::span<const std::string> botList);

} // namespace packhound
