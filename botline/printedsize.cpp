#include "botline/printedsize.h"

#include "botline/asciichars.h"

#include <array>

namespace packhound {

namespace {

// Wide enough for a mantissa of 24 digits times 2^60.
__extension__ typedef unsigned __int128 WideNumber;

// The shift of a unit word (10 for K), or nothing when the word is no unit. Besides the letter
// alone, bots write "KB", "KiB", "Kio" (French), "kb's"/"meg's"/"gb's" (an eggdrop script), and
// bytes as "B", "bytes" or "octets".
std::optional<int> unitShift(std::string_view word) {
    std::array<char, 8> low{};
    if (word.size() > low.size())
        return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i)
        low[i] = lowerAscii(word[i]);
    const std::string_view w(low.data(), word.size());
    if (w.empty() || w == "b" || w == "byte" || w == "bytes" || w == "o" || w == "octet" || w == "octets")
        return 0;
    constexpr std::string_view letters = "kmgtpe";
    const std::size_t at = letters.find(w[0]);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = w.substr(1);
    constexpr std::array<std::string_view, 10> tails = {"",    "b",    "ib",   "io",  "o",
                                                        "b's", "eg's", "egs'", "egs", "eg"};
    for (std::string_view tail : tails) {
        if (rest == tail)
            return static_cast<int>(10 * (at + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<PrintedSize> readPrintedSize(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    const bool bound = pos < text.size() && text[pos] == '<';
    if (bound)
        ++pos;

    // The number as digits and a count of decimals, so that "1.2" times 2^30 is exact.
    WideNumber mantissa = 0;
    WideNumber scale = 1;
    std::size_t digits = 0;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
        if (++digits > 18)
            return std::nullopt;
        mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    if (digits == 0)
        return std::nullopt;
    if (pos + 1 < text.size() && text[pos] == '.' && isAsciiDigit(text[pos + 1])) {
        ++pos;
        std::size_t decimals = 0;
        while (pos < text.size() && isAsciiDigit(text[pos])) {
            if (++decimals > 6)
                return std::nullopt;
            mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
            scale *= 10;
            ++pos;
        }
    }

    // The unit may stand apart from the number ("12 kb's"), but a word that is no unit is left.
    std::size_t unitStart = pos;
    while (unitStart < text.size() && text[unitStart] == ' ')
        ++unitStart;
    std::size_t unitEnd = unitStart;
    while (unitEnd < text.size() && (isAsciiLetter(text[unitEnd]) || text[unitEnd] == '\''))
        ++unitEnd;
    int shift = 0;
    if (unitEnd > unitStart) {
        if (const auto found = unitShift(text.substr(unitStart, unitEnd - unitStart))) {
            shift = *found;
            pos = unitEnd;
        }
    }

    const WideNumber unit = static_cast<WideNumber>(1) << shift;
    const WideNumber value = mantissa * unit / scale;
    if (value > UINT64_MAX / 2)
        return std::nullopt;

    PrintedSize size;
    size.length = pos;
    if (bound) {
        // "<1k" is below the number, down to nothing.
        size.range = {0, value == 0 ? 0 : static_cast<std::uint64_t>(value - 1)};
        return size;
    }
    size.bytes = static_cast<std::uint64_t>(value);
    if (shift == 0 && scale == 1) {
        size.range = {size.bytes.value(), size.bytes.value()};
    } else {
        // Half a step of the last printed digit either way: "1.2G" is 1.15G to 1.25G.
        const WideNumber twice = 2 * mantissa;
        const WideNumber low = twice == 0 ? 0 : (twice - 1) * unit / (2 * scale);
        const WideNumber high = (twice + 1) * unit / (2 * scale);
        size.range = {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high)};
    }
    return size;
}

} // namespace packhound
