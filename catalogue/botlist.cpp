#include "catalogue/botlist.h"

#include "catalogue/ansitext.h"

#include <algorithm>

namespace packhound {

std::vector<std::string> splitWordList(std::string_view stored) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t space = stored.find(' '); space != stored.npos; space = stored.find(' ', start)) {
        items.emplace_back(stored.substr(start, space - start));
        start = space + 1;
    }
    if (start < stored.size())
        items.emplace_back(stored.substr(start));
    return items;
}

bool matchesBotList(std::string_view nick, const std::vector<std::string>& patterns) {
    const std::string lowered = lowerAnsi(nick);
    const bool listed = std::any_of(patterns.begin(), patterns.end(), [&lowered](const std::string& pattern) {
        return lowered.find(pattern) != std::string::npos;
    });
    return listed && lowered.find('#') == std::string::npos;
}

} // namespace packhound
