// The search's results as views use them: they follow the catalogue through the tree model's
// publications without a reset, a row the user holds stays on its offer, copies group under their
// file with the best bot first, and the columns sort as numbers where they are numbers.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// Feeds bot lines into a catalogue, publishes them through the tree model and checks what the
// results model then shows for a query. The chain runs one way: the catalogue takes the lines, the
// tree turns them into rows, and the results filter, sort and group those rows. New lines
// therefore need a publish before a test reads the results, while removing a bot or clearing the
// catalogue shows through without one. Rows are compared as short strings, and persistent indexes
// check that a held offer keeps its place as other rows come and go.
class SearchResultsModelTest : public ::testing::Test {
protected:
    // A known nick is not added a second time, so a later call updates the bot's existing lines.
    // That is how a test changes pack #1 in place.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        if (catalogue.find(nick) == nullptr)
            catalogue.addBot("#chan", nick);
        for (const auto& line : lines)
            catalogue.onChannelText(nick, line);
    }
    void publish() { tree.publishNow(); }

    /// Each row as "bot #pack name", in the order shown.
    std::vector<std::string> rows(const QModelIndex& parent = {}) const {
        std::vector<std::string> out;
        for (int row = 0; row < results.rowCount(parent); ++row) {
            const auto cell = [&](int column) {
                return results.index(row, column, parent).data().toString();
            };
            const QString shown = cell(SearchResultsModel::BotColumn) + QLatin1Char(' ') +
                                  cell(SearchResultsModel::PackColumn) + QLatin1Char(' ') +
                                  cell(SearchResultsModel::NameColumn);
            // Trimming drops the joining spaces left at either end when the bot or name cell is
            // empty.
            out.push_back(shown.trimmed().toStdString());
        }
        return out;
    }

    // The order of these members matters: each one refers to the one before it, and destruction
    // runs in reverse, so no model outlives what it reads.
    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1000}; }};
    CatalogueModel tree{catalogue};
    SearchResultsModel results{tree};
    QAbstractItemModelTester tester{&results, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(SearchResultsModelTest, ResultsFollowTheCatalogueAndAHeldRowStaysOnItsOffer) {
    say("Amy|dcc", {"#1 5x [700M] Show.S01E01.mkv", "#2 1x [10K] readme.txt"});
    publish();
    results.setQuery(QStringLiteral("show"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"Amy|dcc #1 Show.S01E01.mkv"}));

    QItemSelectionModel selection(&results);
    selection.setCurrentIndex(results.index(0, SearchResultsModel::NameColumn),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex held = selection.currentIndex();
    // The spy starts after setQuery, so a reset made by the query itself would not be counted.
    QSignalSpy resets(&results, &QAbstractItemModel::modelReset);

    // A hundred publications of other bots' lists, matching ones sorting before and after it.
    for (int bot = 0; bot < 100; ++bot) {
        // Even numbers give "a.show" names and odd ones "z.show", fifty of each, so rows are
        // inserted on both sides of the held one.
        const std::string nick = "Bot" + std::to_string(bot) + "|dcc";
        say(nick,
            {"#1 1x [1M] " + std::string(bot % 2 == 0 ? "a" : "z") + ".show." + std::to_string(bot) + ".mkv",
             "#2 1x [1M] other.bin"});
        publish();
    }
    EXPECT_EQ(resets.count(), 0) << "publications insert rows; they never reset";
    // Amy's one match and one from each of the hundred bots make 101; readme.txt and the other.bin
    // lines do not contain "show".
    EXPECT_EQ(results.resultCount(), 101);
    EXPECT_EQ(results.botCount(), 101);
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(results.entryAt(held)->name, QStringLiteral("Show.S01E01.mkv"));
    // value(0) gives an invalid index with row -1 when nothing is selected, so a lost selection
    // fails here without reading past the list.
    EXPECT_EQ(selection.selectedRows().value(0).row(), held.row());

    // A changed line updates in place; a line that stops matching leaves; a bot that goes takes
    // its rows along.
    say("Amy|dcc", {"#1 6x [700M] Show.S01E01.mkv"});
    publish();
    EXPECT_EQ(results.index(held.row(), SearchResultsModel::GetsColumn).data().toString(),
              QStringLiteral("6"));
    // No publish follows the removal: the row is gone at once. Bot0 had one matching row, so 101
    // becomes 100.
    catalogue.removeBot("Bot0|dcc");
    EXPECT_EQ(results.resultCount(), 100);
    EXPECT_EQ(results.entryAt(held)->name, QStringLiteral("Show.S01E01.mkv"));
    catalogue.clear();
    EXPECT_EQ(results.rowCount(), 0);
    EXPECT_FALSE(held.isValid());
}

TEST_F(SearchResultsModelTest, AnEmptyBoxShowsNothingAndABadExpressionSaysWhy) {
    say("Amy|dcc", {"#1 5x [700M] Show.S01E01.mkv"});
    publish();
    results.setQuery(QString());
    EXPECT_EQ(results.rowCount(), 0);
    EXPECT_TRUE(results.error().isEmpty());
    // Slashes mark the query as a regular expression, and the open parenthesis makes this one
    // invalid. The rows stay empty and the error text is set.
    results.setQuery(QStringLiteral("/show(/"));
    EXPECT_EQ(results.rowCount(), 0);
    EXPECT_FALSE(results.error().isEmpty());
    // The lower-case pattern finds "S01E01", so expressions ignore case too. A valid query also
    // clears the error of the one before.
    results.setQuery(QStringLiteral("/s01e0[12]/"));
    EXPECT_EQ(results.rowCount(), 1);
    EXPECT_TRUE(results.error().isEmpty());
}

TEST_F(SearchResultsModelTest, NumbersSortAsNumbersAndTiesGoByBotAndPack) {
    say("Amy|dcc", {"#9 9x [1.5G] b.show.mkv", "#10 10x [700M] a.show.mkv", "#11 0x [2K] c.show.nfo"});
    say("Bob|dcc", {"#3 10x [700M] a.show.mkv"});
    publish();
    results.setQuery(QStringLiteral("show"));
    // The two a.show.mkv rows are equal in name and size, so the bot decides: Amy's #10 comes
    // before Bob's #3 although its pack number is higher.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Amy|dcc #10 a.show.mkv", "Bob|dcc #3 a.show.mkv",
                                                "Amy|dcc #9 b.show.mkv", "Amy|dcc #11 c.show.nfo"}))
        << "by name, then size";
    // Descending order turns the tie around as well, which puts Bob above Amy at 10 gets each.
    // Compared as text, "9" would have come above "10".
    results.sort(SearchResultsModel::GetsColumn, Qt::DescendingOrder);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob|dcc #3 a.show.mkv", "Amy|dcc #10 a.show.mkv",
                                                "Amy|dcc #9 b.show.mkv", "Amy|dcc #11 c.show.nfo"}))
        << "10 above 9";
    // Sizes compare by their bytes: 2K, 700M twice, then 1.5G. As text, "1.5G" would come first.
    results.sort(SearchResultsModel::SizeColumn, Qt::AscendingOrder);
    EXPECT_EQ(rows().front(), "Amy|dcc #11 c.show.nfo");
    EXPECT_EQ(rows().back(), "Amy|dcc #9 b.show.mkv");

    // A row that arrives later takes its sorted place.
    say("Cat|dcc", {"#1 0x [1.2G] d.show.mkv"});
    publish();
    // The size order is still in force, and 1.2G falls between the two 700M rows and 1.5G, which
    // is row 3 counted from zero.
    EXPECT_EQ(rows()[3], "Cat|dcc #1 d.show.mkv");
}

TEST_F(SearchResultsModelTest, CopiesGroupUnderTheirFileBestBotFirst) {
    // Three copies of one file (names equal once case and accents are folded, sizes within what
    // the printed sizes stand for), and one file of that name but another size.
    say("Full|dcc", {"** 3 packs ** 0 of 2 slots open, Queue: 4/10", "#1 50x [1.2G] Café.mkv"});
    // 1.2G is 1.2 × 1024 = 1228.8M, which prints as 1229M when rounded, so both sizes can stand
    // for the same file. The 350M copy cannot.
    say("Free|dcc", {"** 3 packs ** 1 of 2 slots open", "#4 2x [1229M] cafe.MKV"});
    say("Short|dcc", {"** 3 packs ** 0 of 2 slots open, Queue: 1/10", "#7 9x [1.2G] CAFÉ.mkv"});
    say("Other|dcc", {"#2 1x [350M] cafe.mkv"});
    publish();
    results.setQuery(QStringLiteral("cafe"));
    ASSERT_EQ(results.rowCount(), 4);
    // Looks the row up by bot, so the check does not depend on the sort order; a bot without a row
    // gives an empty string.
    const auto copiesOf = [this](const std::string& bot) {
        for (int row = 0; row < results.rowCount(); ++row) {
            if (results.index(row, SearchResultsModel::BotColumn).data().toString().toStdString() == bot)
                return results.index(row, SearchResultsModel::CopiesColumn).data().toString().toStdString();
        }
        return std::string();
    };
    EXPECT_EQ(copiesOf("Full|dcc"), "3 bots");
    EXPECT_EQ(copiesOf("Other|dcc"), "1 bot");

    results.setGrouped(true);
    ASSERT_EQ(results.rowCount(), 2) << "two files";
    // Picks whichever of the two files has three copies, so the test does not rely on the order of
    // the files.
    int three = results.rowCount(results.index(0, 0)) == 3 ? 0 : 1;
    const QModelIndex file = results.index(three, 0);
    EXPECT_EQ(results.index(three, SearchResultsModel::CopiesColumn).data().toString(),
              QStringLiteral("3 bots"));
    // Free has an open slot; Short and Full have none, with queues of 1 and 4. Full's 50 gets do
    // not lift it.
    EXPECT_EQ(rows(file), (std::vector<std::string>{"Free|dcc #4 cafe.MKV", "Short|dcc #7 CAFÉ.mkv",
                                                    "Full|dcc #1 Café.mkv"}))
        << "a free slot first, then the shortest queue";

    // A held copy stays on its offer when another bot's copy arrives.
    const QPersistentModelIndex held = results.index(1, 0, file);
    // Two free slots beat Free's one, so the new copy goes to the top of the group and the held
    // index has to move down with its offer.
    say("Late|dcc", {"** 3 packs ** 2 of 2 slots open", "#3 5x [1.2G] cafe.mkv"});
    publish();
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(results.entryAt(held)->bot->nick, "Short|dcc");
    // The file is reached through the held index's parent, since its row number may have changed
    // with the publication.
    EXPECT_EQ(results.index(held.parent().row(), SearchResultsModel::CopiesColumn).data().toString(),
              QStringLiteral("4 bots"));
    EXPECT_EQ(results.entryAt(results.index(0, 0, held.parent()))->bot->nick, "Late|dcc");
}

TEST_F(SearchResultsModelTest, BotStateTellsSlotsAndQueueOrWhetherItAnswered) {
    struct Case {
        const char* status;
        const char* shown;
    };
    const Case cases[] = {
        {"** 3 packs ** 1 of 2 slots open", "1/2 slots free"},
        {"** 3 packs ** 0 of 2 slots open, Queue: 4/10", "0/2 slots free, 4/10 queued"},
        {nullptr, "answered"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string nick = "Bot" + std::to_string(n++);
        // A null status leaves out the status line, so the bot has sent a pack line but told
        // nothing about its slots.
        if (c.status != nullptr)
            say(nick, {c.status});
        say(nick, {"#1 1x [1M] f.bin"});
        EXPECT_EQ(SearchResultsModel::botState(*catalogue.find(nick)).toStdString(), c.shown) << nick;
    }
    // This bot is added but sends no line at all, which sets it apart from "answered".
    Bot& silent = catalogue.addBot("#chan", "Quiet");
    EXPECT_EQ(SearchResultsModel::botState(silent).toStdString(), "silent");
}

} // namespace
