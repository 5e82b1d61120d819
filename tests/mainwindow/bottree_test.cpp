// The bot tree as the user sees and works it, in the real main window.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/bottree.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowhost.h"
#include "resources/pictures.h"
#include "settings/settings.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/catalogueview.h"
#include "tests/support/printers.h"
#include "widgets/controlid.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

class BotTreeTest : public test::StartedWindowFixture {
protected:
    Bot& bot(const std::string& nick) { return window->catalogue().addBot("#chan", nick); }
    void say(const std::string& nick, const std::string& line) {
        window->session().catalogue().onChannelText(nick, line);
    }

    QModelIndex itemOf(const std::string& nick) { return test::rowOf(window->model(), nick); }

    void doubleClick(const QModelIndex& item, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = tree->visualRect(item).center();
        QTest::mouseClick(tree->viewport(), button, {}, at);
        if (button == Qt::LeftButton)
            tree->setCurrentIndex(item);
        QTest::mouseDClick(tree->viewport(), button, {}, at);
    }
};

TEST_F(BotTreeTest, DoubleClickTogglesTheBoldMarkOfABotWithoutExpandingIt) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    const QModelIndex item = itemOf("Zed|dcc");
    doubleClick(item);
    EXPECT_TRUE(test::isBold(item));
    EXPECT_FALSE(tree->isExpanded(item));
    doubleClick(item);
    EXPECT_FALSE(test::isBold(item));
    EXPECT_FALSE(tree->isExpanded(item));

    doubleClick(item, Qt::RightButton);
    tree->setCurrentIndex(item);
    doubleClick(item, Qt::RightButton);
    EXPECT_FALSE(test::isBold(item)) << "two right double-clicks toggle twice";
}

TEST_F(BotTreeTest, TheRightButtonMarksTheSelectedBotAndLeavesTheSelectionAlone) {
    bot("Amy|dcc");
    bot("Zed|dcc");
    const QModelIndex selected = itemOf("Amy|dcc");
    const QModelIndex pointed = itemOf("Zed|dcc");
    tree->setCurrentIndex(selected);
    doubleClick(pointed, Qt::RightButton);
    EXPECT_TRUE(test::isBold(selected));
    EXPECT_FALSE(test::isBold(pointed));
    EXPECT_EQ(tree->currentIndex(), selected);
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList{selected});

    tree->clearSelection();
    doubleClick(pointed, Qt::RightButton);
    EXPECT_FALSE(test::isBold(pointed)) << "with nothing selected nothing is marked";
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(BotTreeTest, DoubleClickOnAPackLineChangesNothing) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    window->catalogue().find("Zed|dcc")->setExpanded(true);
    const QModelIndex pack = window->model().index(0, 0, itemOf("Zed|dcc"));
    doubleClick(pack);
    EXPECT_FALSE(test::isBold(pack));
    EXPECT_FALSE(test::isBold(itemOf("Zed|dcc")));
    EXPECT_TRUE(tree->isExpanded(itemOf("Zed|dcc")));
}

TEST_F(BotTreeTest, NewsShowsUntilTheUserExpandsTheBot) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    say("Zed|dcc", "#2 5x [1.1M] b.zip");
    const QList<QIcon> icons = treeIcons(0);
    EXPECT_EQ(test::shownIcon(itemOf("Zed|dcc")), icons[TreeImage::BotWithNews].pixmap(16).toImage());
    tree->setCurrentIndex(itemOf("Zed|dcc"));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(itemOf("Zed|dcc")));
    EXPECT_EQ(test::shownIcon(itemOf("Zed|dcc")), icons[TreeImage::AnsweredBot].pixmap(16).toImage());
}

TEST_F(BotTreeTest, ExpandAllExpandsEveryBotAndLaterAnswersExpandThemselves) {
    for (const char* nick : {"a|dcc", "b|dcc"}) {
        bot(nick);
        say(nick, "#1 5x [1.1M] a.zip");
    }
    QTest::mouseClick(control<QPushButton>(*window, "expandAll"), Qt::LeftButton);
    EXPECT_TRUE(tree->isExpanded(itemOf("a|dcc")));
    EXPECT_TRUE(tree->isExpanded(itemOf("b|dcc")));
    EXPECT_TRUE(control<QWidget>(*window, "collapseAll")->isVisible());
    EXPECT_EQ(window->settings().autoExpand, 1);

    bot("c|dcc");
    say("c|dcc", "#1 5x [1.1M] a.zip");
    EXPECT_TRUE(tree->isExpanded(itemOf("c|dcc")));
}

TEST_F(BotTreeTest, ChangingTheIconSetKeepsEveryIndex) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    window->catalogue().find("Zed|dcc")->setExpanded(true);
    window->settings().visual = 1;
    window->settings().save();
    const QList<QIcon> second = treeIcons(1);
    EXPECT_EQ(test::shownIcon(itemOf("Zed|dcc")), second[TreeImage::AnsweredBot].pixmap(16).toImage());
    EXPECT_EQ(test::shownIcon(window->model().index(0, 0, itemOf("Zed|dcc"))),
              second[TreeImage::NumberedPack].pixmap(16).toImage());
}

TEST_F(BotTreeTest, ProgressCountsAnsweringBotsAndClearEmptiesEverything) {
    for (const char* nick : {"a|dcc", "b|dcc", "c|dcc"})
        bot(nick);
    say("b|dcc", "#1 5x [1.1M] a.zip");
    window->model().publishNow();
    auto* progress = control<QProgressBar>(*window, "progress");
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(progress->value(), 1);

    // A catalogue with offers is cleared only on Yes.
    QTest::mouseClick(control<QPushButton>(*window, "clear"), Qt::LeftButton);
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(scripted.shown[0].text,
              "Clear the catalogue? What the bots offered is lost unless it was saved.");
    EXPECT_EQ(scripted.shown[0].buttons, Prompter::Buttons::YesNo);
    EXPECT_EQ(tree->model()->rowCount(), 3) << "No keeps everything";
    scripted.queueAnswer(Prompter::Answer::Yes);
    QTest::mouseClick(control<QPushButton>(*window, "clear"), Qt::LeftButton);
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_TRUE(window->catalogue().bots().empty());
    EXPECT_EQ(window->host().progress().maximum(), 0);
    EXPECT_EQ(progress->value(), 0);

    QTest::mouseClick(control<QPushButton>(*window, "clear"), Qt::LeftButton);
    EXPECT_EQ(tree->model()->rowCount(), 0) << "clearing an empty tree does nothing";
    EXPECT_EQ(scripted.shown.size(), 2u) << "and asks nothing";
}

TEST_F(BotTreeTest, SortingOrdersBotsByNickIgnoringCase) {
    for (const char* nick : {"zed", "Amy", "bob", "Carl"})
        bot(nick);
    window->botTree().sortBots();
    window->model().publishNow();
    QStringList order;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        order << test::textOf(tree->model()->index(i, 0));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Amy"), QStringLiteral("bob"), QStringLiteral("Carl"),
                                  QStringLiteral("zed")}));
}

// Forty bots with three lines each, so that the view has to scroll.
class BotTreeScrollTest : public BotTreeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BotTreeTest::SetUp());
        for (int i = 0; i < 40; ++i) {
            const std::string nick = "bot" + std::to_string(100 + i);
            bot(nick);
            for (int pack = 1; pack <= 3; ++pack)
                say(nick, "#" + std::to_string(pack) + " 1x [1M] f.zip");
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QString firstVisibleText() const { return test::textOf(tree->indexAt(QPoint(0, 0))); }
};

TEST_F(BotTreeScrollTest, TheProgramOpeningOrClosingABotAboveTheViewDoesNotScroll) {
    tree->scrollTo(itemOf("bot120"), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(firstVisibleText(), QStringLiteral("bot120"));

    window->catalogue().find("bot105")->setExpanded(true);
    EXPECT_TRUE(tree->isExpanded(itemOf("bot105")));
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));

    window->catalogue().find("bot105")->setExpanded(false);
    EXPECT_FALSE(tree->isExpanded(itemOf("bot105")));
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));
}

TEST_F(BotTreeScrollTest, ClosingTheBotWhoseLineIsOnTopNeitherReopensNorJumps) {
    Bot& shown = *window->catalogue().find("bot120");
    shown.setExpanded(true);
    tree->scrollTo(window->model().index(1, 0, itemOf("bot120")), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(firstVisibleText(), QStringLiteral("#2 1x [1M] f.zip"));

    shown.setExpanded(false);
    EXPECT_FALSE(tree->isExpanded(itemOf("bot120")));
    EXPECT_FALSE(shown.isExpanded());
    EXPECT_EQ(firstVisibleText(), QStringLiteral("bot120"));
}

} // namespace
