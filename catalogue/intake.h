#pragma once

#include <array>
#include <string>
#include <string_view>

namespace packhound {

// The numbers classifyLine gives a line that is not a pack number (0 to 9999). They are also
// stored in Pack::number and written to offer list files, so they never change.
namespace LineCode {
inline constexpr int Note = -1;
inline constexpr int Header = -2;
inline constexpr int Summary = -3;
inline constexpr int NotOffer = -5;
} // namespace LineCode

/// What a classified line is to the catalogue.
enum class LineKind { Pack, Note, Header, Summary, NotOffer };

/// The kind that classifyLine's number stands for. Pack 0 cannot be requested, so it is no offer.
constexpr LineKind lineKindOf(int code) {
    if (code > 0)
        return LineKind::Pack;
    switch (code) {
    case LineCode::Note:
        return LineKind::Note;
    case LineCode::Header:
        return LineKind::Header;
    case LineCode::Summary:
        return LineKind::Summary;
    default:
        return LineKind::NotOffer;
    }
}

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
