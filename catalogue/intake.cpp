#include "catalogue/intake.h"

#include <array>
#include <cstdlib>

namespace packhound {

namespace {

bool isSpaceByte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only A to Z are folded: bot text is bytes in the ANSI code page, and bytes above 127 must not
// be touched by a locale.
void asciiLower(std::string_view line, std::string& lower) {
    lower.assign(line);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

// Position of the first digit among the first five characters, or npos.
std::size_t leadingDigit(std::string_view line) {
    const std::size_t end = line.size() < 5 ? line.size() : 5;
    for (std::size_t i = 0; i < end; ++i) {
        if (isDigit(line[i]))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string normaliseLine(std::string_view raw) {
    // Every line of every bot passes here: written through a pointer into room made once.
    std::string line(raw.size(), '\0');
    char* out = line.data();
    unsigned char previous = ' ';
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 127) {
            // dropped
        } else if (c == ' ') {
            // A space after a control code survives: colour and bold codes may stand for spacing.
            if (previous >= 1 && previous <= 127 && !isSpaceByte(previous))
                *out++ = ch;
        } else {
            *out++ = ch;
        }
        previous = c;
    }
    line.resize(static_cast<std::size_t>(out - line.data()));
    return line;
}

LetterCounts letterCounts(std::string_view text) {
    LetterCounts counts{};
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            ++counts[static_cast<std::size_t>(c - 'a')];
        else if (c >= 'A' && c <= 'Z')
            ++counts[static_cast<std::size_t>(c - 'A')];
    }
    return counts;
}

int letterDistance(const LetterCounts& countsA, std::string_view b) {
    const LetterCounts countsB = letterCounts(b);
    int distance = 0;
    for (std::size_t i = 0; i < countsA.size(); ++i)
        distance += std::abs(countsA[i] - countsB[i]);
    return distance;
}

int letterDistance(std::string_view a, std::string_view b) { return letterDistance(letterCounts(a), b); }

int classifyLine(std::string_view line) {
    if ((!line.empty() && line[0] == '^') || (line.size() > 1 && line[1] == '^') || line.starts_with("-="))
        return LineCode::Note;

    // Every line is classified; its lowered copy reuses one buffer instead of a new one each time.
    thread_local std::string lower;
    asciiLower(line, lower);
    const std::string_view l = lower;
    if (l.starts_with("**") || l.starts_with("[cdcc]") || l.find("packs offered") != l.npos ||
        l.find("minspeed") != l.npos || l.find("slots open") != l.npos)
        return LineCode::Header;

    if (l.starts_with("total offered"))
        return LineCode::Summary;

    int offerScore = 0;
    if (l.starts_with('#'))
        offerScore += 75;
    if (l.find("mb") != l.npos || l.find("kb") != l.npos)
        offerScore += 25;
    if (l.find("gets") != l.npos)
        offerScore += 25;
    const std::size_t digitAt = leadingDigit(l);
    if (digitAt != l.npos) {
        offerScore += 50;
        if (l.starts_with('(') || l.starts_with('['))
            offerScore += 25;
    }
    if (offerScore < 75)
        return LineCode::NotOffer;

    if (digitAt == l.npos)
        return LineCode::Note;
    int number = 0;
    std::size_t digits = 0;
    for (std::size_t i = digitAt; i < line.size() && isDigit(line[i]); ++i, ++digits) {
        if (digits == 4)
            return LineCode::Note; // five digits or more: no pack number we could request
        number = number * 10 + (line[i] - '0');
    }
    return number;
}

} // namespace packhound
