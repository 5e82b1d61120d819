#include "catalogue/ansitext.h"

#include <algorithm>

namespace packhound {

namespace {

char lowerByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    return c;
}

} // namespace

std::string lowerAnsi(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerByte);
    return lowered;
}

bool containsLowered(std::string_view text, std::string_view loweredNeedle) {
    if (loweredNeedle.empty())
        return true;
    const auto found = std::search(text.begin(), text.end(), loweredNeedle.begin(), loweredNeedle.end(),
                                   [](char a, char b) { return lowerByte(a) == b; });
    return found != text.end();
}

} // namespace packhound
