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

/// One needle looked for in many texts, case ignored as lowerAnsi ignores it. It skips ahead by
/// the needle's length where it can, which matters when every line of a big catalogue is searched.
class AnsiSearch {
public:
    explicit AnsiSearch(std::string_view needle);
    AnsiSearch(const AnsiSearch&) = delete;
    AnsiSearch& operator=(const AnsiSearch&) = delete;

    /// Whether the text holds the needle; an empty needle is in every text.
    bool foundIn(std::string_view text) const;

private:
    struct Hash {
        std::size_t operator()(char c) const;
    };
    struct Equal {
        bool operator()(char a, char b) const;
    };

    std::string m_needle;
    std::boyer_moore_horspool_searcher<std::string::const_iterator, Hash, Equal> m_searcher;
};

} // namespace packhound
