// What only the QTreeWidget tree can get wrong: scrolling, user expansion reports, the greyed and
// bold looks as drawn, and bytes shown as Latin-1.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "mainwindow/qtbottree.h"
#include "tests/support/printers.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

// Runs a Catalogue against a real QTreeWidget and checks how the widget responds. Catalogue calls
// go through QtBotTree to the view's items, and key presses in the view come back as
// userExpansionChanged. Tests of scrolling and keys call fill() first, which also shows the view;
// row n then holds bot 100 + n, so row 20 is bot120.
class QtBotTreeTest : public ::testing::Test {
protected:
    QtBotTreeTest() {
        view.setHeaderHidden(true);
        view.resize(240, 160);
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // One plain red icon for each image index is enough to tell that an icon is set.
        tree.setImages(QList<QIcon>(TreeImage::Count, QIcon(red)));
    }

    // Forty bots with three lines each, so that the view has to scroll.
    void fill() {
        for (int i = 0; i < 40; ++i) {
            Bot& bot = catalogue.addBot("#chan", "bot" + std::to_string(100 + i));
            for (int pack = 1; pack <= 3; ++pack)
                catalogue.onChannelText(bot.nick, "#" + std::to_string(pack) + " 1x [1M] f.zip");
        }
        view.show();
        // Scroll positions and itemAt() depend on a view that is shown and laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QString firstVisibleText() const {
        QTreeWidgetItem* item = view.itemAt(0, 0);
        return item == nullptr ? QString() : item->text(0);
    }

    // The order of these members matters: `tree` takes the view's address and `catalogue` takes
    // `tree` and `host`, so each is built after what it uses and destroyed before it.
    QTreeWidget view;
    QtBotTree tree{&view};
    HeadlessHost host;
    Catalogue catalogue{tree, host};
};

TEST_F(QtBotTreeTest, ExpandingOrCollapsingAboveTheViewDoesNotScroll) {
    fill();
    view.scrollToItem(view.topLevelItem(20), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(firstVisibleText(), QStringLiteral("bot120"));

    // Three pack rows appear above bot120, which stays on top only if the scroll position moves
    // along with them.
    catalogue.find("bot105")->setExpanded(true);
    EXPECT_TRUE(view.topLevelItem(5)->isExpanded());
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));

    catalogue.find("bot105")->setExpanded(false);
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));
}

TEST_F(QtBotTreeTest, CollapsingTheBotWhosePackIsOnTopNeitherReexpandsNorJumps) {
    fill();
    Bot& bot = *catalogue.find("bot120");
    bot.setExpanded(true);
    // Child 1 is pack #2. Collapsing hides it, so its bot has to take over the top row.
    view.scrollToItem(view.topLevelItem(20)->child(1), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(firstVisibleText(), QStringLiteral("#2 1x [1M] f.zip"));

    bot.setExpanded(false);
    EXPECT_FALSE(view.topLevelItem(20)->isExpanded());
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));
}

TEST_F(QtBotTreeTest, OnlyTheUsersExpansionOfABotIsReported) {
    fill();
    QSignalSpy reports(&tree, &QtBotTree::userExpansionChanged);
    Bot& bot = *catalogue.find("bot100");
    bot.setExpanded(true);
    bot.setExpanded(false);
    EXPECT_EQ(reports.count(), 0) << "the program's own expansion is not the user's";

    view.setCurrentItem(view.topLevelItem(0));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Right);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(std::get<Bot*>(reports[0][0].value<RecordRef>()), &bot);
    EXPECT_TRUE(reports[0][1].toBool());

    view.setCurrentItem(view.topLevelItem(0)->child(0));
    // The first Left moves from the pack to its bot and the second collapses the bot, so the two
    // keys add one report.
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Left);
    ASSERT_EQ(reports.count(), 2) << "pack entries have nothing to expand; the bot collapses";
    EXPECT_FALSE(reports[1][1].toBool());
}

TEST_F(QtBotTreeTest, DimmedBoldAndLatin1Text) {
    // The byte \xe9 is é in Latin-1 but would be invalid as UTF-8 here.
    Bot& bot = catalogue.addBot("^HIGHLIGHT^", "caf\xe9|dcc");
    QTreeWidgetItem* item = view.topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("café|dcc"));
    EXPECT_TRUE(item->font(0).bold());
    EXPECT_EQ(item->foreground(0).color(), view.palette().color(QPalette::Disabled, QPalette::Text));

    catalogue.onChannelText(bot.nick, "#1 5x [1.1M] a.zip");
    // An empty QVariant means that the item sets no colour of its own, so the palette's normal one
    // applies.
    EXPECT_EQ(item->data(0, Qt::ForegroundRole), QVariant()) << "an answering bot is drawn normally";
    EXPECT_FALSE(item->icon(0).isNull());
}

} // namespace
