// The search beside the tree, as a user drives it: a query typed key by key, a click on a column's
// header, Enter on the top result, the keys that reach the box, and what the box says of a bad
// expression. The fake IRC client records the command a Get sends.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"
#include "mainwindow/searchpanel.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/fakeircclient.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeView>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// Types queries into the search box and checks the rows, counts, messages and commands that
// follow. SetUp shows a window on a fake IRC client and gives the catalogue three bots with five
// packs, then publishes once. The tests read results through the view's own model, so they compare
// rows in the order shown. Lists added later through say reach the results after another
// publishNow.
class SearchTest : public WindowFixture {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp only returns from that function; the macro makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        window = std::make_unique<MainWindow>(windowOptions(client));
        window->start();
        window->show();
        // The tests send keys and check the focus, which needs a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        query = control<QLineEdit>(*window, "searchQuery");
        results = control<QTreeView>(*window, "searchResults");
        ASSERT_NE(query, nullptr);
        ASSERT_NE(results, nullptr);
        // Alpha's #1 and Gamma's #2 have the same size and names that differ only in case, so they
        // count as copies of one file; Beta's two files stand alone.
        say("Alpha|dcc", {"** 2 packs ** 0 of 1 slot open, Queue: 3/10", "#1 5x [700M] Show.S01E01.mkv",
                          "#2 1x [4K] readme.txt"});
        say("Beta|dcc", {"** 2 packs ** 1 of 2 slots open", "#4 2x [1.2G] Show.S01E01.1080p.mkv",
                         "#7 0x [350M] Show.S01E02.mkv"});
        say("Gamma|dcc", {"#2 9x [700M] show.s01e01.MKV"});
        window->model().publishNow();
    }

    // Adds the bot before feeding its lines, which are matched by nick. It does not publish, so
    // that a test can add several bots and publish them together.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        window->catalogue().addBot("#chan", nick);
        for (const auto& line : lines)
            window->session().catalogue().onChannelText(nick, line);
    }
    // The text as displayed. The row is the position on screen, so it names a different pack after
    // a re-sort.
    QString cell(int row, int column) const { return results->model()->index(row, column).data().toString(); }
    QString counts() const { return control<QLabel>(*window, "searchCounts")->text(); }

    std::unique_ptr<MainWindow> window;
    FakeIrcClient* client = nullptr;
    QLineEdit* query = nullptr;
    QTreeView* results = nullptr;
};

TEST_F(SearchTest, ATypedQuerySortedBySizeGetsItsTopResultWithEnter) {
    EXPECT_GT(control(*window, "panes")->width(), control(*window, "botTree")->width())
        << "the search stands beside the tree";
    // Sent to the window, not to the box, because the shortcut has to work from elsewhere.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(query->hasFocus()) << "Ctrl+K puts the keyboard in the box";
    // Words must be found and a leading minus excludes: of five packs the readme lacks "show" and
    // Beta's #7 contains "e02", which leaves three.
    QTest::keyClicks(query, QStringLiteral("show s01 -e02"));
    ASSERT_EQ(results->model()->rowCount(), 3);
    EXPECT_EQ(counts(), QStringLiteral("3 results from 3 bots"));
    // By name, then size: Beta's 1080p first, then Alpha's file and Gamma's copy of it.
    EXPECT_EQ(cell(1, SearchResultsModel::BotColumn), QStringLiteral("Alpha|dcc"));
    // Copies are counted but not merged: both rows stay in the list, and each tells how many bots
    // have the file.
    EXPECT_EQ(cell(1, SearchResultsModel::CopiesColumn), QStringLiteral("2 bots"))
        << "Alpha's and Gamma's copies";
    EXPECT_EQ(cell(1, SearchResultsModel::StateColumn), QStringLiteral("0/1 slots free, 3/10 queued"));
    EXPECT_EQ(cell(0, SearchResultsModel::CopiesColumn), QStringLiteral("1 bot"));

    // Two clicks on Size: ascending, then the biggest first.
    QHeaderView* header = results->header();
    // Aims at the middle of the column's section, in viewport coordinates so that scrolling
    // sideways would not matter.
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    clickHeader(SearchResultsModel::SizeColumn);
    clickHeader(SearchResultsModel::SizeColumn);
    ASSERT_EQ(header->sortIndicatorSection(), SearchResultsModel::SizeColumn);
    // 1.2G is ahead of the two 700M files, so the second click did turn the order round.
    EXPECT_EQ(cell(0, SearchResultsModel::NameColumn), QStringLiteral("Show.S01E01.1080p.mkv"));

    results->setFocus();
    results->setCurrentIndex(results->model()->index(0, 0));
    QTest::keyClick(results, Qt::Key_Return);
    ASSERT_NE(client, nullptr);
    ASSERT_FALSE(client->commands.empty());
    // rfind at position 0 tests the beginning of the line; the nag numbers after the pack are left
    // open.
    EXPECT_EQ(client->commands.back().rfind("/pknag Beta|dcc #4 ", 0), 0u) << client->commands.back();

    // Esc in the box clears it, and "/" anywhere else comes back to it.
    query->setFocus();
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_TRUE(query->text().isEmpty());
    EXPECT_EQ(results->model()->rowCount(), 0);
    // The focus must leave the box first, since a slash typed in the box is part of the query.
    control<QTreeView>(*window, "botTree")->setFocus();
    QTest::keyClick(control(*window, "botTree"), Qt::Key_Slash);
    EXPECT_TRUE(query->hasFocus());
}

TEST_F(SearchTest, ABadExpressionSaysWhyAndShowsNothingAndTheMenuActsOnTheResult) {
    QLabel* error = control<QLabel>(*window, "searchError");
    // The slashes make the text an expression, and the open bracket without its partner makes it
    // an invalid one.
    query->setText(QStringLiteral("/show(/"));
    EXPECT_TRUE(error->isVisibleTo(window.get()));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(results->model()->rowCount(), 0);
    // Matches #7 alone, "Show.S01E02.mkv", which also shows that an expression ignores case.
    query->setText(QStringLiteral("/e0[2]/"));
    EXPECT_FALSE(error->isVisibleTo(window.get()));
    ASSERT_EQ(results->model()->rowCount(), 1);

    SearchPanel& panel = window->search();
    results->setCurrentIndex(results->model()->index(0, 0));
    panel.copyChosenLine();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#7 0x [350M] Show.S01E02.mkv"));
    // Emits the panel's signal by hand, so what is tested is the window's reaction: the tree moves
    // to that very line.
    Q_EMIT panel.showInTree(*panel.results().entryAt(results->currentIndex())->line);
    auto* tree = control<QTreeView>(*window, "botTree");
    EXPECT_EQ(window->model().packAt(tree->currentIndex())->shownText(), "#7 0x [350M] Show.S01E02.mkv");
    panel.askChosenBot();
    ASSERT_FALSE(client->commands.empty());
    EXPECT_NE(client->commands.back().find("Beta|dcc"), std::string::npos) << client->commands.back();
}

} // namespace

namespace {

// Lists that arrive while the user looks at the middle of the results insert rows above it: the
// row at the top and the selected one stay where they are.
TEST_F(SearchTest, TheRowAtTheTopAndTheSelectionStayWhileListsArrive) {
    // "m.show" sorts before "Show", so these sixty rows come first and the four from SetUp follow,
    // 64 in all.
    for (int bot = 0; bot < 60; ++bot)
        say("M" + std::to_string(bot) + "|dcc", {"#1 1x [1M] m.show." + std::to_string(bot) + ".mkv"});
    window->model().publishNow();
    query->setText(QStringLiteral("show"));
    ASSERT_GT(results->model()->rowCount(), 60);
    const QModelIndex middle = results->model()->index(30, 0);
    results->scrollTo(middle, QAbstractItemView::PositionAtTop);
    // Two rows below the top one, so that keeping the scroll position and keeping the selection
    // are checked separately.
    results->setCurrentIndex(results->model()->index(32, 0));
    // Persistent indexes are moved along by the model when rows are inserted, so they still name
    // the same packs afterwards.
    const QPersistentModelIndex top = results->indexAt(QPoint(0, 0));
    const QPersistentModelIndex chosen = results->currentIndex();
    ASSERT_EQ(top.row(), 30);

    for (int bot = 0; bot < 20; ++bot) {
        say("A" + std::to_string(bot) + "|dcc", {"#1 1x [1M] a.show." + std::to_string(bot) + ".mkv"});
        // Publishing inside the loop makes twenty separate insertions, so a drift of even one row
        // per insertion would add up.
        window->model().publishNow();
    }
    // "a.show" sorts before "m.show", so the new rows all land above: 30 + 20 = 50.
    EXPECT_EQ(top.row(), 50) << "twenty rows came above it";
    EXPECT_EQ(results->indexAt(QPoint(0, 0)), QModelIndex(top));
    EXPECT_EQ(results->currentIndex(), QModelIndex(chosen));
    EXPECT_TRUE(results->selectionModel()->isRowSelected(chosen.row(), QModelIndex()));
}

} // namespace
