#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/findwalk.h"

#include <functional>
#include <string>
#include <string_view>

namespace packhound {

/// One entry as shown: a bot, or one of its lines (with its bot).
struct CatalogueEntry {
    const Bot* bot = nullptr;
    const Pack* pack = nullptr;

    explicit operator bool() const { return bot != nullptr; }
    bool operator==(const CatalogueEntry&) const = default;
    /// The text it shows: the nick, or the line as UTF-8 (Pack::shownText).
    const std::string& text() const { return pack != nullptr ? pack->shownText() : bot->nick; }
    /// Levels above it: 0 for a bot, 1 for its lines, 2 for a continuation.
    int depth() const { return pack == nullptr ? 0 : pack->continues == nullptr ? 1 : 2; }
};

/// The catalogue as shown, as Find walks it (catalogue/findwalk.h).
class CatalogueWalk {
public:
    using Item = CatalogueEntry;

    explicit CatalogueWalk(const Catalogue& catalogue) : m_catalogue(catalogue) {}

    Item firstTopLevel() const;
    Item firstChild(Item item) const;
    Item nextSibling(Item item) const;
    Item parent(Item item) const;

private:
    const Catalogue& m_catalogue;
};

/// Visits every entry in the order shown (pre-order), with its depth (0 for the bots).
void walkCatalogue(const Catalogue& catalogue, const std::function<void(CatalogueEntry, int depth)>& visit);

/// How many entries are shown, bots and lines together.
std::size_t countEntries(const Catalogue& catalogue);

/// The catalogue in the command-line tool's format: one line per entry in the order shown, two
/// spaces of indent per level; a bot is its nick, an offer line its number, a TAB and its kept
/// bytes (Pack::kept).
std::string formatTree(const Catalogue& catalogue);
/// One entry's line of that format, with its line feed.
std::string formatEntry(CatalogueEntry entry);

/// One press of "Find Next >>" over the catalogue as shown: from the entry after `selected`, in
/// pre-order and wrapping round, the first entry whose shown text holds `needle` (UTF-8), case ignored
/// as lowerUtf8 ignores it; bots count only with includeNicks. A null entry when none.
CatalogueEntry findNextEntry(const Catalogue& catalogue, CatalogueEntry selected, std::string_view needle,
                             bool includeNicks);

} // namespace packhound
