/*
 * Turns the name of a sort key into the key, and a list of search results into TAB-separated text
 * lines. The vector of pointers is taken by value, so sorting it here leaves the caller's own
 * order as it was; the entries and the bots they point to only have to live until the call
 * returns.
 */
#include "query/searchlines.h"

#include "catalogue/bot.h"
#include "catalogue/pack.h"

#include <algorithm>
#include <utility>

namespace packhound {

namespace {

template <class Number> void appendOptional(std::string& line, const std::optional<Number>& number) {
    if (number)
        line += std::to_string(*number);
}

} // namespace

std::optional<SortKey> sortKeyFromName(std::string_view name) {
    for (const auto& [text, key] :
         {std::pair{"bot", SortKey::Bot}, std::pair{"pack", SortKey::Pack}, std::pair{"gets", SortKey::Gets},
          std::pair{"size", SortKey::Size}, std::pair{"name", SortKey::Name}}) {
        if (name == text)
            return key;
    }
    return std::nullopt;
}

std::vector<std::string> searchResultLines(std::vector<const OfferEntry*> results, SortKey key) {
    if (key != SortKey::Name) {
        // Stable, so entries that compare equal under the key keep the order they came in.
        std::stable_sort(results.begin(), results.end(),
                         [key](const OfferEntry* a, const OfferEntry* b) { return entryLess(key, *a, *b); });
    }
    std::vector<std::string> lines;
    lines.reserve(results.size());
    for (const OfferEntry* entry : results) {
        std::string line = bytesAsUtf8(entry->bot->nick);
        line += '\t';
        appendOptional(line, entry->pack);
        line += '\t';
        // An absent number adds nothing but its TAB is still written, so the name is the fifth
        // field of every line.
        appendOptional(line, entry->gets);
        line += '\t';
        appendOptional(line, entry->bytes);
        line += '\t';
        line += entry->line->offer()->name;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace packhound
