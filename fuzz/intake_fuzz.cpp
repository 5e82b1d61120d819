// Bot text is outside input: any bytes, any number of lines, from any number of nicks. The
// catalogue must take all of it without a fault and keep its shown entries and records in step.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    HeadlessHost host;
    Catalogue catalogue(host, [] { return std::int64_t{1}; });
    catalogue.setAutoExpand([size] { return size % 2 == 1; });
    const std::string_view nicks[] = {"a|dcc", "b|dcc", "c|dcc"};
    for (auto nick : nicks)
        catalogue.addBot("#chan", nick);

    std::size_t start = 0;
    int which = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == input.npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        classifyLine(line); // the classifier must also take raw, unnormalised bytes
        // A line starting with DEL switches the speaker, so one input drives several bots.
        if (!line.empty() && line[0] == '\x7f')
            which = (which + 1) % 3;
        catalogue.onChannelText(nicks[which], line);
        start = end + 1;
    }

    std::size_t packs = 0;
    for (const auto& [nick, bot] : catalogue.bots()) {
        if (bot->packs().size() > Bot::kMaxPacks)
            std::abort();
        packs += bot->packs().size();
    }
    if (countEntries(catalogue) != packs + catalogue.bots().size())
        std::abort();
    catalogue.removeBot("b|dcc");
    catalogue.clear();
    if (countEntries(catalogue) != 0 || host.progress().maximum() != 0)
        std::abort();
    return 0;
}
