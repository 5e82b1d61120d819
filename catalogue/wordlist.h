#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// The "Bot List" as the settings hold it when nothing was stored.
inline constexpr std::string_view kDefaultBotList = "|dcc -dcc -mp3 mp3-";

/// A word list as the settings store it, to its items: every space ends the item before it, even
/// an empty one; the text after the last space is an item only when it is not empty.
std::vector<std::string> splitWordList(std::string_view stored);

} // namespace packhound
