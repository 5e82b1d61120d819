#include "catalogue/botnick.h"

#include <algorithm>

namespace packhound {

namespace {

// Only A to Z are folded, as in the intake: nicks are bytes of the ANSI code page, and a multibyte
// character must come through whole.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

bool isPlainNick(std::string_view nick) {
    // The nick goes into lines such as "/msg NICK xdcc list": a space would let it add words to
    // the command, a comma would add targets, and a line break would start a command of its own.
    return !nick.empty() && std::none_of(nick.begin(), nick.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == ',';
    });
}

bool isBotNick(std::string_view nick, std::span<const std::string> botList) {
    if (botList.empty() || !isPlainNick(nick))
        return false;
    const std::string lowered = asciiLower(nick);
    // Entries are not lowered: one written with capitals can never match, which is how the list
    // has always behaved and what users' lists are written for.
    const bool listed = std::any_of(botList.begin(), botList.end(), [&lowered](const std::string& entry) {
        return lowered.find(entry) != std::string::npos;
    });
    return listed && lowered.find('#') == std::string::npos;
}

} // namespace packhound
