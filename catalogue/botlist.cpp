/*
 * Matches a nick by plain substring search in its lowered copy, where a pattern holding a capital
 * can never occur.
 */
#include "catalogue/botlist.h"

#include "catalogue/ansitext.h"

#include <algorithm>

namespace packhound {

bool matchesBotList(std::string_view nick, const std::vector<std::string>& patterns) {
    const std::string lowered = lowerAnsi(nick);
    // An empty list matches nothing.
    const bool listed = std::any_of(patterns.begin(), patterns.end(), [&lowered](const std::string& pattern) {
        return lowered.find(pattern) != std::string::npos;
    });
    return listed && lowered.find('#') == std::string::npos;
}

} // namespace packhound
