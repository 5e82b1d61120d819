// Command lines from templates: which placeholders are filled, how often, and in what order.

#include "catalogue/commandtemplate.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace packhound;

namespace {

// The replacements run one after another over the whole line, with the bot before the pack. A bot
// called "a%pack%" therefore ends as "a5" when the pack is "5", while "a%bot%b" keeps its inner
// "%bot%", because that replacement doesn't go back over what it put in. Names match in lower case
// only, and a lone percent sign stays.
TEST(CommandTemplate, FillsEveryPlaceholderInItsTurn) {
    struct Case {
        const char* what;
        std::string commandTemplate, bot, pack;
        // The delay is multiplied by 60 on its way into the line, so 3 becomes 180. INT_MAX
        // becomes 128849018820, which needs a type wider than a 32-bit int.
        NagValues nag;
        std::string line;
    } cases[] = {
        {"list command", "/msg %bot% xdcc list", "Zed|dcc", "", {}, "/msg Zed|dcc xdcc list"},
        {"\"%pack%\" in the list command",
         "/msg %bot% xdcc list %pack%",
         "Zed|dcc",
         "",
         {},
         "/msg Zed|dcc xdcc list "},
        {"get command", "/msg %bot% xdcc send #%pack%", "Zed|dcc", "5", {}, "/msg Zed|dcc xdcc send #5"},
        {"nag template", std::string(kNagTemplate), "Zed|dcc", "5", {10, 3}, "/pknag Zed|dcc #5 10 180"},
        {"get command without \"%pack%\"",
         "/msg %bot% xdcc send",
         "Zed|dcc",
         "7",
         {},
         "/msg Zed|dcc xdcc send"},
        {"placeholder twice", "%bot% and %bot%", "Zed|dcc", "", {}, "Zed|dcc and Zed|dcc"},
        {"placeholders in capitals",
         "/msg %BOT% %Pack% %RETRIES%",
         "Zed|dcc",
         "5",
         {},
         "/msg %BOT% %Pack% %RETRIES%"},
        {"other percent signs", "100% %bot%% %", "Zed|dcc", "", {}, "100% Zed|dcc% %"},
        {"inserted text is not scanned again by its own replacement", "%bot%", "a%bot%b", "", {}, "a%bot%b"},
        {"a later replacement fills text an earlier one brought in", "%bot%", "a%pack%", "5", {}, "a5"},
        {"retries and delay in any template", "%retries%/%delay%", "", "", {2, 1}, "2/60"},
        {"negative values", "%retries% %delay%", "", "", {-1, -2}, "-1 -120"},
        {"delay beyond int", "%delay%", "", "", {0, INT_MAX}, "128849018820"},
        {"empty template", "", "Zed|dcc", "5", {}, ""},
    };
    // An empty pack leaves the text around its placeholder alone, which is why the list command
    // above ends in a space.
    for (const Case& c : cases)
        EXPECT_EQ(substituteTemplate(c.commandTemplate, c.bot, c.pack, c.nag), c.line) << c.what;
}

} // namespace
