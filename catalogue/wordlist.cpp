/*
 * Cuts a stored list into owned strings at its spaces.
 */
#include "catalogue/wordlist.h"

namespace packhound {

std::vector<std::string> splitWordList(std::string_view stored) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t space = stored.find(' '); space != stored.npos; space = stored.find(' ', start)) {
        // In "a  b" the second space lies at start itself, so an empty item goes in.
        items.emplace_back(stored.substr(start, space - start));
        start = space + 1;
    }
    if (start < stored.size())
        items.emplace_back(stored.substr(start));
    return items;
}

} // namespace packhound
