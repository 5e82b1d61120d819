#pragma once

#include "query/offerindex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// The sort key of that name: "bot", "pack", "gets", "size" or "name"; none for any other.
std::optional<SortKey> sortKeyFromName(std::string_view name);

/// The lines `packhound-cli search` prints for a search's results, without their line ends: the
/// results ordered by the key (Name keeps the index's own order), then each as bot, pack, gets,
/// bytes and name, separated by TABs, a number the line does not give left empty. The bot's nick
/// is UTF-8, its bytes that are not read as Latin-1.
std::vector<std::string> searchResultLines(std::vector<const OfferEntry*> results, SortKey key);

} // namespace packhound
