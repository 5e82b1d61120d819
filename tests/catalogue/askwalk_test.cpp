// The asking walk over the bot collection, with bots removed and added while it is under way.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// Runs orders on a collection of a|dcc, b|dcc and c|dcc and tells what each step yielded ("-" for
// none) and whether a walk is still under way at the end.
std::string run(const std::vector<std::string>& orders) {
    // The host is declared ahead of the catalogue built on it, so it is destroyed after it.
    HeadlessHost host;
    Catalogue catalogue(host);
    for (const char* nick : {"a|dcc", "b|dcc", "c|dcc"})
        catalogue.addBot("#chan", nick);
    std::string trace;
    for (const std::string& order : orders) {
        // An order without a nick leaves `nick` empty, and a verb that matches no branch is
        // skipped silently, so a misspelled order shows up only as a wrong trace.
        std::istringstream words(order);
        std::string verb, nick;
        words >> verb >> nick;
        if (verb == "start") {
            catalogue.startWalk();
        } else if (verb == "step") {
            const Bot* bot = catalogue.walkStep();
            // The nick is copied into the trace at once, because a later order may remove the bot
            // that the pointer refers to.
            trace += (bot != nullptr ? bot->nick : std::string("-")) + ' ';
        } else if (verb == "remove") {
            catalogue.removeBot(nick);
        } else if (verb == "add") {
            catalogue.addBot("#chan", nick);
        } else if (verb == "clear") {
            catalogue.clear();
        } else if (verb == "end") {
            catalogue.endWalk();
        }
    }
    return trace + (catalogue.isWalking() ? "walking" : "ended");
}

// The walk stands on the bot it will yield next. After two steps it has yielded a|dcc and b|dcc
// and stands on c|dcc, so removing c|dcc leaves the third step nothing but "-". A step that yields
// the last bot already ends the walk, without a further empty step. The added c-dcc comes before
// c|dcc because '-' sorts below '|', so the walk is still under way after yielding it.
TEST(AskWalk, NeverStandsOnARemovedBot) {
    struct Case {
        const char* what;
        std::vector<std::string> orders;
        std::string trace;
    } cases[] = {
        {"visits every bot once, then ends",
         {"start", "step", "step", "step", "step"},
         "a|dcc b|dcc c|dcc - ended"},
        {"the last step ends the walk", {"start", "step", "step", "step"}, "a|dcc b|dcc c|dcc ended"},
        {"no walk, no step", {"step"}, "- ended"},
        {"the bot under the walk goes: on to the next",
         {"start", "step", "remove b|dcc", "step"},
         "a|dcc c|dcc ended"},
        {"the last bot goes while the walk stands on it",
         {"start", "step", "step", "remove c|dcc", "step"},
         "a|dcc b|dcc - ended"},
        {"the first bot goes before the first step", {"start", "remove a|dcc", "step"}, "b|dcc walking"},
        {"a bot already visited goes", {"start", "step", "remove a|dcc", "step"}, "a|dcc b|dcc walking"},
        {"a bot ahead goes", {"start", "step", "remove c|dcc", "step"}, "a|dcc b|dcc ended"},
        {"every bot goes one by one",
         {"start", "remove a|dcc", "remove b|dcc", "remove c|dcc", "step"},
         "- ended"},
        {"clearing ends the walk for good", {"start", "step", "clear", "add b|dcc", "step"}, "a|dcc - ended"},
        {"a bot added ahead is visited",
         {"start", "step", "add c-dcc", "step", "step"},
         "a|dcc b|dcc c-dcc walking"},
        {"ended by hand", {"start", "end", "step"}, "- ended"},
        {"a new walk starts from the first bot",
         {"start", "step", "step", "start", "step"},
         "a|dcc b|dcc a|dcc walking"},
        {"an empty collection has no walk", {"clear", "start"}, "ended"},
    };
    // Each case gets a host and a catalogue of its own from `run`, so no walk carries over.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.orders), c.trace) << c.what;
}

} // namespace
