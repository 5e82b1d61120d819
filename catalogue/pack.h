#pragma once

#include "catalogue/catalogueobserver.h"

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

class Bot;

/// One line of a bot's offer list: a numbered pack, or a note, header or summary line.
class Pack {
public:
    /// A line of that number or kind; `continues` is the pack it hangs below as a continuation,
    /// null for the bot's direct lines. Its bot places it.
    Pack(Bot& owner, int number, std::string_view line, Pack* continues);
    ~Pack() = default;
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    bool isNote() const;
    bool isHeader() const;
    bool isSummary() const;
    bool isNumbered() const { return number >= 0; }
    /// The picture it shows with (TreeImage).
    int image() const { return isNumbered() ? TreeImage::NumberedPack : TreeImage::TextLine; }

    std::string text;
    const int number;
    Bot& owner;
    /// The pack whose entry this continuation note hangs below; null for the bot's direct lines.
    Pack* const continues;
    /// The notes that continue this line, in order of arrival.
    std::vector<Pack*> continuations;
    /// Where it stands among its siblings as shown: the bot's direct lines, or the continuations
    /// of the line it continues.
    int row = 0;
};

/// The order of a bot's direct entries: headers, notes, numbered packs by number, summaries.
bool packLess(const Pack& a, const Pack& b);

} // namespace packhound
