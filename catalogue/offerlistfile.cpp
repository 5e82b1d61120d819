#include "catalogue/offerlistfile.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/intake.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

namespace packhound {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kUnmarked = "UNKNOWN";

enum class Read { Nothing, Line, Overlong };

// Reads one line into `line`; Nothing when the stream had nothing left. A longer line keeps its
// first kMaxOfferListLine bytes and the rest is skipped up to its LF, so that the records after it
// stay in step; memory stays bounded whatever the file holds, and a line that runs on past
// kMaxOfferListLineSpan is given up on.
Read readLine(std::streambuf& in, std::string& line) {
    line.clear();
    std::size_t length = 0;
    int previous = std::char_traits<char>::eof();
    int c = std::char_traits<char>::eof();
    bool any = false;
    while ((c = in.sbumpc()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n')
            break;
        if (length == kMaxOfferListLineSpan)
            return Read::Overlong;
        if (line.size() <= kMaxOfferListLine)
            line.push_back(static_cast<char>(c));
        ++length;
        previous = c;
    }
    // The CR of a CR LF is still in the kept part when the line is at most one byte too long.
    if (c == '\n' && previous == '\r' && length <= kMaxOfferListLine + 1)
        line.pop_back();
    if (line.size() > kMaxOfferListLine)
        line.resize(kMaxOfferListLine);
    // A line is text: like the data of a poke, it ends at its first NUL.
    if (const auto nul = line.find('\0'); nul != std::string::npos)
        line.resize(nul);
    return any ? Read::Line : Read::Nothing;
}

// Whether every line from here to the end ends within kMaxOfferListLineSpan bytes. Looks for line
// ends a block at a time, many times faster than reading the lines.
bool linesEndInTime(std::streambuf& in) {
    std::array<char, 64 * 1024> block;
    std::size_t run = 0;
    for (std::streamsize got;
         (got = in.sgetn(block.data(), static_cast<std::streamsize>(block.size()))) > 0;) {
        const char* at = block.data();
        const char* const end = at + got;
        while (const auto* lf =
                   static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) {
            if (run + static_cast<std::size_t>(lf - at) > kMaxOfferListLineSpan)
                return false;
            run = 0;
            at = lf + 1;
        }
        run += static_cast<std::size_t>(end - at);
        if (run > kMaxOfferListLineSpan)
            return false;
    }
    return true;
}

// Whether the stream holds more than any offer list; false when its size cannot be told.
bool isTooLarge(std::istream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();
    in.seekg(0);
    return size > 0 && static_cast<std::uintmax_t>(size) > kMaxOfferListFileBytes;
}

// A kept line holds no control bytes; bytes above 127 are names beyond ASCII.
bool isLineByte(char c) {
    return static_cast<unsigned char>(c) >= 32;
}

} // namespace

void writeOfferList(std::ostream& out, const Catalogue& catalogue) {
    for (const auto& [nick, bot] : catalogue.bots()) {
        out << "IRCJOIN" << kEol << nick << kEol << (bot->isMarked() ? Bot::kHighlightChannel : kUnmarked)
            << kEol;
        for (const auto& pack : bot->packs())
            out << "IRCTEXT" << kEol << nick << kEol << '#' << pack->number << ' ' << pack->kept() << kEol;
    }
}

std::optional<SavedPack> parseSavedPack(std::string_view text) {
    if (text.size() < 2 || text[0] != '#')
        return std::nullopt;
    std::size_t at = 1;
    const bool negative = text[at] == '-';
    if (negative)
        ++at;
    const std::size_t digitsStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digitsStart < 5)
        ++at;
    const std::string_view digits = text.substr(digitsStart, at - digitsStart);
    if (digits.empty() || digits.size() > 4 || digits[0] == '0')
        return std::nullopt;
    int number = 0;
    for (const char d : digits)
        number = number * 10 + (d - '0');
    if (negative) {
        if (number > 3)
            return std::nullopt;
        number = -number;
    }
    if (at >= text.size() || text[at] != ' ')
        return std::nullopt;
    const std::string_view saved = text.substr(at + 1);
    if (saved.empty() || !std::all_of(saved.begin(), saved.end(), isLineByte))
        return std::nullopt;
    return SavedPack{number, saved};
}

bool openOfferListFile(const std::string& path, std::ifstream& in) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    in.open(path, std::ios::binary);
    return in.is_open();
}

bool isOfferList(std::istream& in) {
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || isTooLarge(in))
        return false;
    bool empty = true;
    bool found = false;
    bool overlong = false;
    std::string name, other;
    const auto next = [&](std::string& line) {
        const Read read = readLine(*buffer, line);
        overlong = overlong || read == Read::Overlong;
        return read == Read::Line;
    };
    while (!found && !overlong && next(name)) {
        empty = false;
        found = isClientEventName(name);
        next(other);
        next(other);
    }
    // The rest would only be read at the load; a line that never ends there is found now, while
    // the catalogue is still whole.
    if (found && !overlong)
        overlong = !linesEndInTime(*buffer);
    in.clear();
    in.seekg(0);
    return !overlong && (found || empty);
}

std::string notAnOfferListMessage(std::string_view path) {
    return "Unable to load offer list from \"" + std::string(path) +
           "\". It is not an offer list file; nothing was changed.";
}

void readOfferList(std::istream& in, ClientEventDispatcher& events, Catalogue& catalogue) {
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr)
        return;
    const BulkChange bulk(catalogue);
    std::string name, nick, text;
    while (readLine(*buffer, name) == Read::Line) {
        const Read nickRead = readLine(*buffer, nick);
        if (nickRead == Read::Overlong || readLine(*buffer, text) == Read::Overlong)
            break;
        const ClientEvent event = makeClientEvent(name, nick, text.data(), text.size());
        // Classifying a saved pack's line afresh would turn notes, headers and summaries into packs
        // 1 to 3 and put the number in front of a pack's text once more at every load.
        if (event.name == "IRCTEXT") {
            if (const auto saved = parseSavedPack(event.text)) {
                if (Bot* bot = event.nick.empty() ? nullptr : catalogue.find(event.nick))
                    bot->restore(saved->number, saved->text);
                continue;
            }
        }
        events.dispatch(event);
    }
}

} // namespace packhound
