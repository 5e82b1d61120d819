#include "catalogue/ansitext.h"

#include <algorithm>
#include <array>

namespace packhound {

namespace {

constexpr std::array<unsigned char, 256> makeLowering() {
    std::array<unsigned char, 256> lower{};
    for (int c = 0; c < 256; ++c) {
        const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        lower[static_cast<std::size_t>(c)] = static_cast<unsigned char>(capital ? c + 0x20 : c);
    }
    return lower;
}
constexpr std::array<unsigned char, 256> kLowering = makeLowering();

char lowerByte(char c) {
    return static_cast<char>(kLowering[static_cast<unsigned char>(c)]);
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

std::size_t AnsiSearch::Hash::operator()(char c) const {
    return kLowering[static_cast<unsigned char>(c)];
}

bool AnsiSearch::Equal::operator()(char a, char b) const {
    return lowerByte(a) == lowerByte(b);
}

AnsiSearch::AnsiSearch(std::string_view needle)
    : m_needle(needle), m_searcher(m_needle.cbegin(), m_needle.cend(), Hash(), Equal()) {}

bool AnsiSearch::foundIn(std::string_view text) const {
    return m_needle.empty() || std::search(text.begin(), text.end(), m_searcher) != text.end();
}

} // namespace packhound
