/*
 * Folds capitals to small letters in Latin-1 and in UTF-8 text, and searches text with that
 * folding. The Latin-1 side looks each byte up in a table built at compile time. The UTF-8 side
 * rewrites a copy in place, which works because no fold changes the length.
 */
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

// Where char is signed, 0xC4 is negative; the inner cast keeps the index within 0 to 255.
char lowerByte(char c) {
    return static_cast<char>(kLowering[static_cast<unsigned char>(c)]);
}

} // namespace

std::string lowerAnsi(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerByte);
    return lowered;
}

// Only the text is folded while comparing, so a needle with a capital left in it never matches.
bool containsLowered(std::string_view text, std::string_view loweredNeedle) {
    if (loweredNeedle.empty())
        return true;
    const auto found = std::search(text.begin(), text.end(), loweredNeedle.begin(), loweredNeedle.end(),
                                   [](char a, char b) { return lowerByte(a) == b; });
    return found != text.end();
}

namespace {

// The small letter of a capital written in two UTF-8 bytes, or the code point itself.
char32_t lowerTwoByte(char32_t cp) {
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x410 && cp <= 0x42F))
        return cp + 0x20;
    // U+0401 becomes U+0451, outside the 0x20 step of the main alphabet.
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 0x50;
    return cp;
}

void lowerUtf8InPlace(std::string& lowered) {
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const auto lead = static_cast<unsigned char>(lowered[i]);
        if (lead >= 'A' && lead <= 'Z') {
            lowered[i] = static_cast<char>(lead + 0x20);
            continue;
        }
        // Bytes of longer sequences fall outside this range and pass unchanged.
        if (lead < 0xC2 || lead > 0xDF || i + 1 == lowered.size())
            continue;
        const auto trail = static_cast<unsigned char>(lowered[i + 1]);
        if ((trail & 0xC0) != 0x80)
            continue;
        // Every capital folded here has its small letter in two bytes as well.
        const char32_t cp = lowerTwoByte((static_cast<char32_t>(lead & 0x1F) << 6) | (trail & 0x3F));
        // The lead byte can change too: D0 A0 (U+0420) becomes D1 80 (U+0440).
        lowered[i] = static_cast<char>(0xC0 | (cp >> 6));
        lowered[i + 1] = static_cast<char>(0x80 | (cp & 0x3F));
        ++i;
    }
}

} // namespace

std::string lowerUtf8(std::string_view text) {
    std::string lowered(text);
    lowerUtf8InPlace(lowered);
    return lowered;
}

// The searcher keeps iterators into m_needle, so m_needle must be initialised first and stay
// unchanged.
ShownTextSearch::ShownTextSearch(std::string_view needle)
    : m_needle(lowerUtf8(needle)), m_searcher(m_needle.cbegin(), m_needle.cend()) {}

bool ShownTextSearch::foundIn(std::string_view text) const {
    if (m_needle.empty())
        return true;
    // This writes the shared buffer despite const, so concurrent calls on one object need outside
    // locking.
    m_lowered.assign(text);
    lowerUtf8InPlace(m_lowered);
    return std::search(m_lowered.cbegin(), m_lowered.cend(), m_searcher) != m_lowered.cend();
}

} // namespace packhound
