/*
 * Finds the request's bot and pack in the catalogue, takes the index entry of that pack, and turns
 * the other entries grouped with it into candidates the request can move to; a step that finds
 * nothing gives an empty list.
 */
#include "session/requestcopies.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/pack.h"
#include "query/offerindex.h"

namespace packhound {

std::vector<RequestCopy> requestCopies(const OfferIndex& index, const Catalogue& catalogue,
                                       const Request& request) {
    std::vector<RequestCopy> copies;
    const Bot* bot = catalogue.find(request.bot);
    if (bot == nullptr)
        return copies;
    const OfferEntry* entry = nullptr;
    for (const auto& line : bot->packs()) {
        // The sign is checked first: cast to unsigned, -1 would become 4294967295 and could match
        // a pack.
        if (line->number >= 0 && static_cast<std::uint32_t>(line->number) == request.pack) {
            entry = index.entryOf(*line);
            break;
        }
    }
    if (entry == nullptr)
        return copies;
    for (const OfferEntry* copy : index.copiesOf(*entry)) {
        // An entry without a bot or pack number cannot be asked for.
        if (copy == entry || copy->bot == nullptr || !copy->pack)
            continue;
        RequestCopy made;
        made.bot = copy->bot->nick;
        made.pack = *copy->pack;
        made.name = copy->name.toStdString();
        made.bytes = copy->range;
        if (const auto& status = copy->bot->status()) {
            made.freeSlots = status->slots;
            made.queue = status->queue;
        }
        made.gets = copy->gets.value_or(0);
        copies.push_back(std::move(made));
    }
    return copies;
}

} // namespace packhound
