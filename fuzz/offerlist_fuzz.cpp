// An offer list file is outside input: the user may choose any file through "All Files". Loading
// must take any bytes without a fault and keep its records and shown entries in step; saving what it gave
// and loading that again must give the same file, as long as no line of it is longer than the
// loader reads (a pack made from a line of other origin may be, by its "#" and number).

#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/headlesshost.h"
#include "catalogue/offerlistfile.h"
#include "catalogue/wordlist.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using namespace packhound;

struct Loaded {
    std::vector<std::string> patterns = splitWordList(kDefaultBotList);
    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1}; }};
    ClientEventDispatcher events;

    Loaded() {
        catalogue.setBotTest([this](std::string_view nick) { return isBotNick(nick, patterns); });
        events.subscribe(catalogue);
    }

    void load(const std::string& bytes) {
        std::istringstream in(bytes);
        readOfferList(in, events, catalogue);
    }
    std::string save() const {
        std::ostringstream out;
        writeOfferList(out, catalogue);
        return out.str();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Loaded first;
    first.load(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t packs = 0;
    for (const auto& [nick, bot] : first.catalogue.bots()) {
        if (bot->packs().size() > Bot::kMaxPacks)
            std::abort();
        packs += bot->packs().size();
    }
    if (countEntries(first.catalogue) != packs + first.catalogue.bots().size() || first.catalogue.inBulk())
        std::abort();

    const std::string saved = first.save();
    std::size_t lineStart = 0;
    for (std::size_t eol = saved.find("\r\n"); eol != std::string::npos;
         eol = saved.find("\r\n", lineStart)) {
        if (eol - lineStart > kMaxOfferListLine)
            return 0;
        lineStart = eol + 2;
    }
    Loaded second;
    second.load(saved);
    if (second.save() != saved)
        std::abort();
    return 0;
}
