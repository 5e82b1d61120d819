#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// The "Bot List" as the settings keep it when nothing was stored.
inline constexpr std::string_view kDefaultBotList = "|dcc -dcc -mp3 mp3-";

/// A stored word list to its items: every space ends the item before it, even an empty one; the
/// text after the last space is an item only when it is not empty.
std::vector<std::string> splitWordList(std::string_view stored);

/// Whether the nick is taken for a bot by these patterns: one of them, exactly as stored, occurs in
/// the lower-cased nick, and the nick holds no "#". An empty pattern occurs in every nick.
bool matchesBotList(std::string_view nick, const std::vector<std::string>& patterns);

} // namespace packhound
