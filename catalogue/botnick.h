#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// Whether a nick can stand in a command line for the client as the one word that names one
/// target: not empty, no spaces, no control bytes and no comma.
bool isPlainNick(std::string_view nick);

/// Whether a nick is taken for a bot: it matches the "Bot List" patterns (matchesBotList) and is
/// plain, since every bot ends up in command lines sooner or later.
bool isBotNick(std::string_view nick, const std::vector<std::string>& botList);

} // namespace packhound
