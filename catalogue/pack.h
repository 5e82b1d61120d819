#pragma once

#include "catalogue/bottree.h"

#include <string>
#include <string_view>

namespace packhound {

class Bot;

/// One line of a bot's offer list: a numbered pack, or a note, header or summary line.
class Pack {
public:
    /// Classifies the normalised line and inserts the entry, placed after the anchor where the
    /// line's kind asks for it.
    Pack(Bot& owner, std::string_view line, const Pack* anchor);
    /// A pack whose number is already known, as an offer list file keeps it; placed by the same
    /// rules as a line that classifies to that number.
    Pack(Bot& owner, int number, std::string_view line, const Pack* anchor);
    ~Pack() = default;
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    /// Replaces the text; the number, the place in the list and the entry's position stay.
    void update(std::string_view line);

    bool isNote() const;
    bool isHeader() const;
    bool isSummary() const;
    bool isNumbered() const { return number >= 0; }

    std::string text;
    const int number;
    Bot& owner;
    TreeItem treeItem = TreeItem::None;
    /// The pack whose entry this continuation note hangs below; null for the bot's direct entries.
    const Pack* continues = nullptr;
};

/// The order of a bot's direct entries: headers, notes, numbered packs by number, summaries.
bool packLess(const Pack& a, const Pack& b);

} // namespace packhound
