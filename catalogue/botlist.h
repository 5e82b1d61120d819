#pragma once

#include "catalogue/wordlist.h"

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// Whether the nick is taken for a bot by these patterns: one of them, exactly as stored, occurs in
/// the lower-cased nick, and the nick holds no "#". An empty pattern occurs in every nick.
bool matchesBotList(std::string_view nick, const std::vector<std::string>& patterns);

} // namespace packhound
