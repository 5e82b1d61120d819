/*
 * Reads the catalogue in the order shown, in two ways. Counting and formatting use a recursive
 * visit of the whole tree, while Find moves one step at a time and finds its place again from the
 * rows stored in bots and lines. Both take children from the same helper, so they agree on the
 * order. Nothing here changes the catalogue.
 */
#include "catalogue/cataloguewalk.h"

#include "catalogue/ansitext.h"

namespace packhound {

namespace {

// Returns a reference to the live list, so the catalogue must not change while it is in use. The
// entry must not be null.
const std::vector<Pack*>& childrenOf(CatalogueEntry entry) {
    return entry.pack != nullptr ? entry.pack->continuations : entry.bot->shown();
}

} // namespace

CatalogueEntry CatalogueWalk::firstTopLevel() const {
    const auto& bots = m_catalogue.shown();
    return bots.empty() ? CatalogueEntry{} : CatalogueEntry{bots.front(), nullptr};
}

CatalogueEntry CatalogueWalk::firstChild(Item item) const {
    const auto& children = childrenOf(item);
    return children.empty() ? CatalogueEntry{} : CatalogueEntry{item.bot, children.front()};
}

CatalogueEntry CatalogueWalk::nextSibling(Item item) const {
    if (item.pack == nullptr) {
        // The stored row gives the neighbour without a search, which relies on rows matching
        // indexes. For the last of three, row 2 gives 3, which is out of range and yields the null
        // entry.
        const auto next = static_cast<std::size_t>(item.bot->row()) + 1;
        const auto& bots = m_catalogue.shown();
        return next < bots.size() ? CatalogueEntry{bots[next], nullptr} : CatalogueEntry{};
    }
    const auto& siblings = childrenOf(parent(item));
    const auto next = static_cast<std::size_t>(item.pack->row) + 1;
    return next < siblings.size() ? CatalogueEntry{item.bot, siblings[next]} : CatalogueEntry{};
}

CatalogueEntry CatalogueWalk::parent(Item item) const {
    if (item.pack == nullptr)
        return {};
    // For a line that continues nothing the pack is null, which makes this the bot's own entry;
    // climbing therefore goes continuation, pack, bot, null.
    return {item.bot, item.pack->continues};
}

void walkCatalogue(const Catalogue& catalogue, const std::function<void(CatalogueEntry, int)>& visit) {
    // A named std::function, so that the lambda can call itself.
    const std::function<void(CatalogueEntry)> descend = [&](CatalogueEntry entry) {
        for (const Pack* child : childrenOf(entry)) {
            const CatalogueEntry below{entry.bot, child};
            visit(below, below.depth());
            descend(below);
        }
    };
    for (const Bot* bot : catalogue.shown()) {
        visit({bot, nullptr}, 0);
        descend({bot, nullptr});
    }
}

std::size_t countEntries(const Catalogue& catalogue) {
    std::size_t count = 0;
    walkCatalogue(catalogue, [&count](CatalogueEntry, int) { ++count; });
    return count;
}

// A line numbered 7 directly below its bot becomes two spaces, "7", a TAB and its text.
std::string formatEntry(CatalogueEntry entry) {
    std::string out(static_cast<std::size_t>(entry.depth()) * 2, ' ');
    if (entry.pack != nullptr) {
        out += std::to_string(entry.pack->number);
        out += '\t';
    }
    out += entry.text();
    out += '\n';
    return out;
}

std::string formatTree(const Catalogue& catalogue) {
    std::string out;
    walkCatalogue(catalogue, [&out](CatalogueEntry entry, int) { out += formatEntry(entry); });
    return out;
}

CatalogueEntry findNextEntry(const Catalogue& catalogue, CatalogueEntry selected, std::string_view needle,
                             bool includeNicks) {
    const AnsiSearch search(needle);
    // Nicks are turned down here rather than skipped by the walk, which must still pass through
    // bots to reach their lines.
    const auto qualifies = [&](CatalogueEntry entry) {
        return (includeNicks || entry.pack != nullptr) && search.foundIn(entry.text());
    };
    return findNext(CatalogueWalk(catalogue), selected, qualifies);
}

} // namespace packhound
