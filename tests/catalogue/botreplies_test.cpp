// A bot's header lines against its replies to requests: real exchanges (fixtures/bot-exchanges.txt)
// played through the catalogue line by line, the offer list file saved from them, and the same
// replies to the bots loaded back from that file.

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/offerlistfile.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace packhound;

namespace {

// One record of the fixture. The word picks the check made in expectWhereItWent, and the line
// number is kept so that a failure points to the record it came from.
struct Step {
    std::string what; // ask, header, pack, note, summary or log
    std::string raw;  // the bytes the bot said
    int line;         // in the fixture file
};

// All that one bot said and was asked, in fixture order. The order matters, because an "ask" step
// changes where the lines after it go.
struct Exchange {
    std::string nick;
    std::vector<Step> steps;
};

// Turns each "\xHH" of the fixture into the byte it names and copies the rest. For "\x02**" it
// reads "02" as hexadecimal, pushes byte 2, and goes on at the first star. A "\x" with fewer than
// two characters left is copied as it stands; two characters that don't begin with a hex digit
// make std::stoi throw.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\\x" && i + 4 <= text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16)));
            // Three here and one from the loop step over the four characters of the escape.
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Groups the records by bot: a "bot" record opens a new exchange, and each later record becomes a
// step of the last one opened. A step with no bot above it fails the test instead of being
// dropped.
std::vector<Exchange> readExchanges() {
    std::ifstream in(std::string(PACKHOUND_FIXTURES) + "/bot-exchanges.txt", std::ios::binary);
    EXPECT_TRUE(in.is_open());
    std::vector<Exchange> exchanges;
    std::string record;
    for (int number = 1; std::getline(in, record); ++number) {
        // Blank and comment lines are skipped but still counted, so the numbers stay those of the
        // file.
        if (record.empty() || record[0] == '#')
            continue;
        const std::size_t tab = record.find('\t');
        const std::string what = record.substr(0, tab);
        // A record without a tab is all keyword, such as a bare "ask", and its text is empty.
        const std::string rest = tab == std::string::npos ? "" : unescape(record.substr(tab + 1));
        if (what == "bot")
            exchanges.push_back({rest, {}});
        else if (!exchanges.empty())
            exchanges.back().steps.push_back({what, rest, number});
        else
            ADD_FAILURE() << "line " << number << " comes before any bot";
    }
    return exchanges;
}

// A catalogue with its host and dispatcher, wired as the tests need them. The members are built in
// the order they stand: the catalogue takes the host by reference, so the host must come first.
// The lambdas hold "this", so a World must stay where it was made.
struct World {
    World() {
        // Every nick passes as a bot, so the results don't hang on the patterns of a bot list.
        catalogue.setBotTest([](std::string_view) { return true; });
        events.subscribe(catalogue);
    }

    // Copies numbers and texts, so a snapshot taken before a line is still the old state after the
    // bot has changed.
    std::vector<std::pair<int, std::string>> packs(const Bot& bot) const {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& p : bot.packs())
            out.emplace_back(p->number, p->text);
        return out;
    }
    std::string save() const {
        std::ostringstream out;
        writeOfferList(out, catalogue);
        return out.str();
    }
    // Loading needs both the dispatcher and the catalogue, so what the file holds meets the same
    // subscriber as live text.
    void load(const std::string& file) {
        std::istringstream in(file);
        readOfferList(in, events, catalogue);
    }

    std::int64_t clock = 1000;
    HeadlessHost host;
    Catalogue catalogue{host, [this] { return clock; }};
    ClientEventDispatcher events{[this](std::string_view text) { host.appendLog(text); }};
};

// Where one line went: the kind of pack that holds its text now, or the log.
void expectWhereItWent(const World& world, const Bot& bot, const Step& step,
                       const std::vector<std::pair<int, std::string>>& packsBefore, std::size_t logBefore) {
    const std::string line = normaliseLine(step.raw);
    const auto& log = world.host.log();
    if (step.what == "log") {
        // The assertion leaves this function when it fails, so back() is not called on an empty
        // log.
        ASSERT_EQ(log.size(), logBefore + 1);
        EXPECT_EQ(log.back(), "<" + bot.nick + "> " + line + "\r\n");
        EXPECT_EQ(world.packs(bot), packsBefore) << "a reply changes no pack";
        return;
    }
    EXPECT_EQ(log.size(), logBefore) << "logged: " << (log.size() > logBefore ? log.back() : "");
    int holding = 0;
    int headers = 0;
    for (const auto& p : bot.packs()) {
        headers += p->isHeader() ? 1 : 0;
        // Any word other than the three named here is checked as a summary.
        const bool kindMatches = step.what == "header" ? p->isHeader()
                                 : step.what == "pack" ? p->isNumbered()
                                 : step.what == "note" ? p->isNote()
                                                       : p->isSummary();
        holding += kindMatches && p->text == line ? 1 : 0;
    }
    // None would mean the line was lost or took another kind; two would mean it was added beside
    // an equal line.
    EXPECT_EQ(holding, 1) << "one " << step.what << " holds \"" << line << "\"";
    if (step.what == "header") {
        EXPECT_EQ(headers, 1) << "a list has one header pack";
    }
}

// The header the bot's last list left: what its last header step said, as the intake keeps it.
std::string lastHeader(const Exchange& exchange) {
    std::string header;
    for (const Step& step : exchange.steps) {
        if (step.what == "header")
            header = normaliseLine(step.raw);
    }
    return header;
}

TEST(BotRepliesTest, RealExchangesKeepTheListsHeaderAndLogTheReplies) {
    const std::vector<Exchange> exchanges = readExchanges();
    // Without this count, a fixture that is missing or cut short would let the loop below pass
    // with nothing checked.
    ASSERT_EQ(exchanges.size(), 5u);
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE(exchange.nick);
        World world;
        Bot& bot = world.catalogue.addBot("#packs", exchange.nick);
        for (const Step& step : exchange.steps) {
            SCOPED_TRACE("fixture line " + std::to_string(step.line));
            // Each step gets a later time than the one before it, so a request and the line that
            // answers it never share a time.
            ++world.clock;
            if (step.what == "ask") {
                bot.markAsked(world.clock);
                continue;
            }
            const auto packsBefore = world.packs(bot);
            const std::size_t logBefore = world.host.log().size();
            world.catalogue.onChannelText(exchange.nick, step.raw);
            expectWhereItWent(world, bot, step, packsBefore, logBefore);
        }

        // The file keeps the header the list gave and none of the replies.
        const std::string file = world.save();
        const std::string header = lastHeader(exchange);
        if (!header.empty()) {
            // The header is saved under number -2, in a record of three lines: event name, nick,
            // then number and text.
            const std::string record = "IRCTEXT\r\n" + exchange.nick + "\r\n#-2 " + header + "\r\n";
            EXPECT_NE(file.find(record), std::string::npos) << file;
        }
        for (const Step& step : exchange.steps) {
            if (step.what == "log") {
                EXPECT_EQ(file.find(normaliseLine(step.raw)), std::string::npos) << file;
            }
        }

        // Loaded back, the bot holds a whole list: what it says next answers requests, until it is
        // asked again.
        World loaded;
        // This world never calls markAsked, so the loaded packs alone must make the catalogue
        // treat the list as complete.
        loaded.load(file);
        Bot* again = loaded.catalogue.find(exchange.nick);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(loaded.packs(*again), world.packs(bot));
        for (const Step& step : exchange.steps) {
            if (step.what != "log")
                continue;
            SCOPED_TRACE("after loading, fixture line " + std::to_string(step.line));
            const auto packsBefore = loaded.packs(*again);
            const std::size_t logBefore = loaded.host.log().size();
            loaded.catalogue.onChannelText(exchange.nick, step.raw);
            expectWhereItWent(loaded, *again, step, packsBefore, logBefore);
        }
        // The replayed replies must leave no trace: saving again gives the same bytes as the file
        // that was loaded.
        EXPECT_EQ(loaded.save(), file);
    }
}

} // namespace
