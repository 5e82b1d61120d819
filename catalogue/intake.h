#pragma once

#include <array>
#include <string>
#include <string_view>

namespace packhound {

// What classifyLine says of a line when it is not a pack number (0 to 9999). The values are also
// stored in Pack::number and written to offer list files, so they never change.
namespace LineKind {
inline constexpr int Note = -1;
inline constexpr int Header = -2;
inline constexpr int Summary = -3;
inline constexpr int NotOffer = -5;
} // namespace LineKind

/// Drops control bytes and bytes above 127 and shrinks runs of spaces the way bots' lines need it.
std::string normaliseLine(std::string_view raw);

/// Sum over the 26 letters (case ignored) of how much more often one text holds it than the other.
int letterDistance(std::string_view a, std::string_view b);

/// How often each letter A to Z stands in a text, case ignored.
using LetterCounts = std::array<int, 26>;
LetterCounts letterCounts(std::string_view text);
/// letterDistance against a text whose letters are already counted, for comparing one line with
/// many.
int letterDistance(const LetterCounts& a, std::string_view b);

/// Kind of offer-list line, or the pack number a pack line announces.
int classifyLine(std::string_view line);

/// Two lines are taken for the same offer line when their letters differ by less than this.
inline constexpr int kSimilarDistance = 3;

} // namespace packhound
