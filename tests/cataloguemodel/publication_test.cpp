// The model's publications: whatever the catalogue does between two of them, the rows a view
// knows after each are the catalogue's, reached by insertions, changes and moves that Qt's views
// accept, so that a view's selection and open bots live through any number of them.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/headlesshost.h"
#include "cataloguemodel/cataloguemodel.h"
#include "tests/support/printers.h"
#include "tests/support/signalwaiter.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// One line per row: its depth and the record it stands for, as the catalogue or the model has it.
std::vector<std::pair<int, CatalogueEntry>> catalogueRows(const Catalogue& catalogue) {
    std::vector<std::pair<int, CatalogueEntry>> rows;
    walkCatalogue(catalogue, [&rows](CatalogueEntry entry, int depth) { rows.emplace_back(depth, entry); });
    return rows;
}

void addModelRows(const CatalogueModel& model, const QModelIndex& parent, int depth,
                  std::vector<std::pair<int, CatalogueEntry>>& rows) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows.emplace_back(depth, model.entryAt(index));
        addModelRows(model, index, depth + 1, rows);
    }
}

std::vector<std::pair<int, CatalogueEntry>> modelRows(const CatalogueModel& model) {
    std::vector<std::pair<int, CatalogueEntry>> rows;
    addModelRows(model, {}, 0, rows);
    return rows;
}

std::vector<const Bot*> shownOrder(const Catalogue& catalogue, const std::set<const Bot*>& bots) {
    std::vector<const Bot*> ordered;
    for (const Bot* bot : catalogue.shown()) {
        if (bots.count(bot) != 0)
            ordered.push_back(bot);
    }
    return ordered;
}

class PublicationTest : public ::testing::Test {
protected:
    PublicationTest() {
        catalogue.setAutoExpand([] { return true; });
        view.setModel(&model);
        QObject::connect(&model, &CatalogueModel::expansionRequested,
                         [this](const QModelIndex& bot, bool on) { view.setExpanded(bot, on); });
        QObject::connect(&model, &CatalogueModel::published,
                         [this](const CatalogueBatch& batch) { batches.push_back(batch); });
    }
    Bot& bot(int n) { return catalogue.addBot("#chan", "bot" + std::to_string(n)); }
    void say(int n, const std::string& line) { catalogue.onChannelText(bot(n).nick, line); }

    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1000}; }};
    CatalogueModel model{catalogue};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QTreeView view;
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    std::vector<CatalogueBatch> batches;
};

// A long run of mixed batches: a flood of lines from many bots (new packs in the middle of lists,
// continuations, merges, status lines), bots joining and quitting, bots re-sorted, and one clear.
TEST_F(PublicationTest, AfterEveryPublicationTheRowsAreTheCatalogues) {
    view.show();
    std::mt19937 random(28);
    const auto pick = [&random](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    int nextBot = 0;
    for (int b = 0; b < 8; ++b)
        bot(nextBot++);
    model.publishNow();
    ASSERT_EQ(resets.count(), 1) << "the first fill";
    // Only a model without rows may be filled anew; any other reset would lose a view's state.
    int resetsOfRows = 0;
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (model.rowCount() > 0)
            ++resetsOfRows;
    });

    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::set<const Bot*> touched;
        if (round == 70) {
            catalogue.clear();
            EXPECT_EQ(model.rowCount(), 0) << "a clear reaches the views at once";
            EXPECT_EQ(resetsOfRows, 1);
            resetsOfRows = 0;
        }
        const int changes = 1 + pick(40);
        for (int c = 0; c < changes; ++c) {
            if (catalogue.shown().empty() || pick(15) == 0) {
                touched.insert(&bot(nextBot++));
                continue;
            }
            Bot& b =
                *catalogue
                     .shown()[static_cast<std::size_t>(pick(static_cast<int>(catalogue.shown().size())))];
            switch (pick(10)) {
            case 0:
                catalogue.onChannelText(b.nick, "** " + std::to_string(pick(9)) + " packs ** " +
                                                    std::to_string(pick(3)) + " of 2 slots open");
                break;
            case 1:
                catalogue.onChannelText(b.nick, "^- note " + std::to_string(pick(1000)));
                break;
            case 2:
                catalogue.onChannelText(b.nick, "Total Offered: " + std::to_string(pick(99)) + " MB");
                break;
            case 3:
                touched.erase(&b);
                catalogue.removeBot(b.nick);
                continue;
            case 4:
                catalogue.sortBotsByNick();
                continue;
            default:
                catalogue.onChannelText(b.nick, "#" + std::to_string(1 + pick(60)) + " " +
                                                    std::to_string(pick(9)) + "x [1M] f" +
                                                    std::to_string(pick(5)) + ".zip");
                break;
            }
            touched.insert(&b);
        }
        batches.clear();
        model.publishNow();
        ASSERT_EQ(modelRows(model), catalogueRows(catalogue));
        // A round of removals alone leaves nothing to publish.
        ASSERT_LE(batches.size(), 1u);
        EXPECT_EQ(batches.empty() ? std::vector<const Bot*>() : batches[0].bots,
                  shownOrder(catalogue, touched))
            << "each touched bot once, as shown";
        for (const Bot* b : catalogue.shown()) {
            if (!b->packs().empty()) {
                EXPECT_TRUE(view.isExpanded(model.indexOf(*b))) << "auto expand reaches " << b->nick;
            }
        }
    }
    EXPECT_EQ(resetsOfRows, 0);
}

// A selected line and an index held on a continuation name the same records after a hundred
// batches that insert lines above them, add, sort and remove other bots.
TEST_F(PublicationTest, ASelectionLivesThroughAHundredBatches) {
    say(50, "#30 1x [1M] chosen.zip");
    say(50, "^- its note");
    say(51, "#1 1x [1M] other.zip");
    model.publishNow();
    const Pack& chosen = *bot(50).packs()[0];
    const Pack& note = *bot(50).packs()[1];
    QItemSelectionModel selection(&model);
    selection.select(model.indexOf(chosen), QItemSelectionModel::ClearAndSelect);
    const QPersistentModelIndex held(model.indexOf(note));
    resets.clear();

    for (int batch = 0; batch < 100; ++batch) {
        say(50, "#" + std::to_string(batch % 29 + 1) + " 1x [1M] before" + std::to_string(batch) + ".zip");
        say(50, "#" + std::to_string(31 + batch) + " 1x [1M] after.zip");
        say(batch, "#1 1x [1M] x.zip");
        if (batch % 10 == 9)
            catalogue.sortBotsByNick();
        if (batch % 7 == 6)
            catalogue.removeBot(bot(batch - 3).nick);
        model.publishNow();
        ASSERT_EQ(selection.selectedIndexes(), QModelIndexList{model.indexOf(chosen)}) << "batch " << batch;
        ASSERT_EQ(QModelIndex(held), model.indexOf(note)) << "batch " << batch;
    }
    EXPECT_EQ(chosen.row, 29) << "every line before it was published above it";
    EXPECT_EQ(resets.count(), 0);
}

// A bot that goes, goes at once with whatever waited for it, and whoever follows the model hears
// of it while the bot is whole; the same for a clear.
TEST_F(PublicationTest, RemovalsAndClearingReachTheViewsAtOnce) {
    say(1, "#1 1x [1M] a.zip");
    say(2, "#1 1x [1M] b.zip");
    model.publishNow();
    say(1, "#2 1x [1M] c.zip");
    say(1, "^- its note");
    bot(3);
    std::vector<std::string> removed;
    QObject::connect(&model, &CatalogueModel::botAboutToBeRemoved, [&](const Bot& going) {
        removed.push_back(going.nick + " with " + std::to_string(going.packs().size()) + " lines");
    });
    int clears = 0;
    QObject::connect(&model, &CatalogueModel::aboutToClear, [&] {
        EXPECT_EQ(catalogue.shown().size(), 2u) << "the bots are still there";
        ++clears;
    });

    catalogue.removeBot("bot1");
    EXPECT_EQ(removed, std::vector<std::string>{"bot1 with 3 lines"});
    EXPECT_EQ(model.rowCount(), 1) << "bot1 went at once; bot3 is not published yet";
    model.publishNow();
    EXPECT_EQ(modelRows(model), catalogueRows(catalogue));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].bots, std::vector<const Bot*>{&bot(3)}) << "nothing of the gone bot";

    say(2, "#2 1x [1M] d.zip");
    catalogue.clear();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.hasPending());
}

// Changes reach the views by themselves on the event loop; a bot opened before its row is
// published opens once the row, with its lines, is there; a load is one publication.
TEST_F(PublicationTest, ChangesArePublishedOnTheEventLoopAndOpeningsWaitForTheirRows) {
    bot(1);
    model.publishNow();
    int openedWithLines = -1;
    QObject::connect(&model, &CatalogueModel::expansionRequested,
                     [&](const QModelIndex& row, bool) { openedWithLines = model.rowCount(row); });
    QSignalSpy published(&model, &CatalogueModel::published);
    say(1, "#1 1x [1M] a.zip");
    say(1, "#2 1x [1M] b.zip");
    EXPECT_EQ(openedWithLines, -1) << "the lines are not yet published";
    ASSERT_TRUE(test::waitForSignals(published));
    EXPECT_EQ(openedWithLines, 2);
    EXPECT_TRUE(view.isExpanded(model.indexOf(bot(1))));

    // Opened by its first line and closed again before the publication: it shows closed.
    say(7, "#1 1x [1M] a.zip");
    bot(7).setExpanded(false);
    model.publishNow();
    EXPECT_FALSE(view.isExpanded(model.indexOf(bot(7))));

    published.clear();
    const int before = model.rowCount();
    {
        BulkChange load(catalogue);
        for (int b = 2; b < 6; ++b)
            say(b, "#1 1x [1M] a.zip");
        EXPECT_EQ(model.rowCount(), before);
    }
    EXPECT_EQ(published.count(), 1) << "the load's end publishes it";
    EXPECT_EQ(modelRows(model), catalogueRows(catalogue));
    EXPECT_FALSE(batches.back().firstFill);
}

// A status line that no row shows (the bot's list is full and holds none) still changes the bot.
TEST_F(PublicationTest, AStatusLinePutsItsBotInTheBatch) {
    catalogue.setLinesPerBot(Catalogue::kMinLinesPerBot);
    for (std::size_t n = 1; n <= Catalogue::kMinLinesPerBot; ++n)
        say(1, "#" + std::to_string(n) + " 1x [1M] f.zip");
    bot(2);
    model.publishNow();
    batches.clear();
    say(1, "** 52 packs ** 1 of 2 slots open");
    ASSERT_TRUE(bot(1).status().has_value());
    ASSERT_EQ(bot(1).packs().size(), Catalogue::kMinLinesPerBot) << "the list took no line";
    model.publishNow();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].bots, std::vector<const Bot*>{&bot(1)});
}

} // namespace
