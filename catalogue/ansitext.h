#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace packhound {

// Texts of the catalogue are bytes of the ANSI code page, which here is Latin-1.

/// Lower-case copy: A to Z and the Latin-1 capitals (not the multiplication sign) become small.
std::string lowerAnsi(std::string_view text);

/// Whether the lowered text holds the already lowered needle anywhere; an empty needle is in every text.
bool containsLowered(std::string_view text, std::string_view loweredNeedle);

/// Lower-case copy of UTF-8 text: A to Z, the Latin-1 capitals and the Cyrillic ones become small;
/// everything else, invalid sequences included, stays as it is.
std::string lowerUtf8(std::string_view text);

/// One needle looked for in many shown texts (UTF-8), case ignored as lowerUtf8 ignores it.
class ShownTextSearch {
public:
    explicit ShownTextSearch(std::string_view needle);
    ShownTextSearch(const ShownTextSearch&) = delete;
    ShownTextSearch& operator=(const ShownTextSearch&) = delete;

    /// Whether the text holds the needle; an empty needle is in every text.
    bool foundIn(std::string_view text) const;

private:
    std::string m_needle;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> m_searcher;
    // The lowered copy of each text searched reuses one buffer.
    mutable std::string m_lowered;
};

} // namespace packhound
