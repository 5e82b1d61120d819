#include "catalogue/botnick.h"

#include "catalogue/botlist.h"

#include <algorithm>

namespace packhound {

bool isPlainNick(std::string_view nick) {
    // The nick goes into lines such as "/msg NICK xdcc list": a space would let it add words to
    // the command, a comma would add targets, and a line break would start a command of its own.
    return !nick.empty() && std::none_of(nick.begin(), nick.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == ',';
    });
}

bool isBotNick(std::string_view nick, const std::vector<std::string>& botList) {
    return isPlainNick(nick) && matchesBotList(nick, botList);
}

} // namespace packhound
