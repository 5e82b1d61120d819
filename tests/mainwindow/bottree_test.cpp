// The bot tree as the user sees and works it, in the real main window.

#include "catalogue/catalogue.h"
#include "mainwindow/bottree.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/qtbottree.h"
#include "mainwindow/windowhost.h"
#include "resources/pictures.h"
#include "settings/settings.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/printers.h"
#include "widgets/controlid.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

class BotTreeTest : public test::WindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        systemClock = true;
        window = startWindow();
        tree = control<QTreeWidget>(*window, 1000);
    }

    Bot& bot(const std::string& nick) { return window->catalogue().addBot("#chan", nick); }
    void say(const std::string& nick, const std::string& line) { window->session().onChannelText(nick, line); }

    QTreeWidgetItem* itemOf(const std::string& nick) {
        return QtBotTree::widgetItem(window->catalogue().find(nick)->treeItem);
    }

    void doubleClick(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), button, {}, at);
        if (button == Qt::LeftButton)
            tree->setCurrentItem(item);
        QTest::mouseDClick(tree->viewport(), button, {}, at);
    }

    QImage shownIcon(QTreeWidgetItem* item) { return item->icon(0).pixmap(16).toImage(); }

    std::unique_ptr<MainWindow> window;
    QTreeWidget* tree = nullptr;
};

TEST_F(BotTreeTest, DoubleClickTogglesTheBoldMarkOfABotWithoutExpandingIt) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    QTreeWidgetItem* item = itemOf("Zed|dcc");
    doubleClick(item);
    EXPECT_TRUE(item->font(0).bold());
    EXPECT_FALSE(item->isExpanded());
    doubleClick(item);
    EXPECT_FALSE(item->font(0).bold());
    EXPECT_FALSE(item->isExpanded());

    doubleClick(item, Qt::RightButton);
    tree->setCurrentItem(item);
    doubleClick(item, Qt::RightButton);
    EXPECT_FALSE(item->font(0).bold()) << "two right double-clicks toggle twice";
}

TEST_F(BotTreeTest, TheRightButtonMarksTheSelectedBotAndLeavesTheSelectionAlone) {
    bot("Amy|dcc");
    bot("Zed|dcc");
    QTreeWidgetItem* selected = itemOf("Amy|dcc");
    QTreeWidgetItem* pointed = itemOf("Zed|dcc");
    tree->setCurrentItem(selected);
    doubleClick(pointed, Qt::RightButton);
    EXPECT_TRUE(selected->font(0).bold());
    EXPECT_FALSE(pointed->font(0).bold());
    EXPECT_EQ(tree->currentItem(), selected);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{selected});

    tree->clearSelection();
    doubleClick(pointed, Qt::RightButton);
    EXPECT_FALSE(pointed->font(0).bold()) << "with nothing selected nothing is marked";
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

TEST_F(BotTreeTest, DoubleClickOnAPackLineChangesNothing) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    window->catalogue().find("Zed|dcc")->setExpanded(true);
    QTreeWidgetItem* pack = itemOf("Zed|dcc")->child(0);
    doubleClick(pack);
    EXPECT_FALSE(pack->font(0).bold());
    EXPECT_FALSE(itemOf("Zed|dcc")->font(0).bold());
    EXPECT_TRUE(itemOf("Zed|dcc")->isExpanded());
}

TEST_F(BotTreeTest, NewsShowsUntilTheUserExpandsTheBot) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    say("Zed|dcc", "#2 5x [1.1M] b.zip");
    const QList<QIcon> icons = treeIcons(0);
    EXPECT_EQ(shownIcon(itemOf("Zed|dcc")), icons[TreeImage::BotWithNews].pixmap(16).toImage());
    tree->setCurrentItem(itemOf("Zed|dcc"));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(itemOf("Zed|dcc")->isExpanded());
    EXPECT_EQ(shownIcon(itemOf("Zed|dcc")), icons[TreeImage::AnsweredBot].pixmap(16).toImage());
}

TEST_F(BotTreeTest, ExpandAllExpandsEveryBotAndLaterAnswersExpandThemselves) {
    for (const char* nick : {"a|dcc", "b|dcc"}) {
        bot(nick);
        say(nick, "#1 5x [1.1M] a.zip");
    }
    QTest::mouseClick(findControl<QPushButton>(window.get(), 1051), Qt::LeftButton);
    EXPECT_TRUE(itemOf("a|dcc")->isExpanded());
    EXPECT_TRUE(itemOf("b|dcc")->isExpanded());
    EXPECT_TRUE(findControl<QWidget>(window.get(), 1053)->isVisible());
    EXPECT_EQ(window->settings().autoExpand, 1);

    bot("c|dcc");
    say("c|dcc", "#1 5x [1.1M] a.zip");
    EXPECT_TRUE(itemOf("c|dcc")->isExpanded());
}

TEST_F(BotTreeTest, ChangingTheIconSetKeepsEveryIndex) {
    bot("Zed|dcc");
    say("Zed|dcc", "#1 5x [1.1M] a.zip");
    window->catalogue().find("Zed|dcc")->setExpanded(true);
    window->settings().visual = 1;
    window->settings().save();
    const QList<QIcon> second = treeIcons(1);
    EXPECT_EQ(shownIcon(itemOf("Zed|dcc")), second[TreeImage::AnsweredBot].pixmap(16).toImage());
    EXPECT_EQ(shownIcon(itemOf("Zed|dcc")->child(0)), second[TreeImage::NumberedPack].pixmap(16).toImage());
}

TEST_F(BotTreeTest, ProgressCountsAnsweringBotsAndClearEmptiesEverything) {
    for (const char* nick : {"a|dcc", "b|dcc", "c|dcc"})
        bot(nick);
    say("b|dcc", "#1 5x [1.1M] a.zip");
    auto* progress = findControl<QProgressBar>(window.get(), 1002);
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(progress->value(), 1);

    // A catalogue with offers is cleared only on Yes.
    QTest::mouseClick(findControl<QPushButton>(window.get(), 1086), Qt::LeftButton);
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(scripted.shown[0].text, "Clear the catalogue? What the bots offered is lost unless it was saved.");
    EXPECT_EQ(scripted.shown[0].buttons, Prompter::Buttons::YesNo);
    EXPECT_EQ(tree->topLevelItemCount(), 3) << "No keeps everything";
    scripted.queueAnswer(Prompter::Answer::Yes);
    QTest::mouseClick(findControl<QPushButton>(window.get(), 1086), Qt::LeftButton);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(window->catalogue().bots().empty());
    EXPECT_EQ(window->host().progress().maximum(), 0);
    EXPECT_EQ(progress->value(), 0);

    QTest::mouseClick(findControl<QPushButton>(window.get(), 1086), Qt::LeftButton);
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "clearing an empty tree does nothing";
    EXPECT_EQ(scripted.shown.size(), 2u) << "and asks nothing";
}

TEST_F(BotTreeTest, SortingOrdersBotsByNickIgnoringCase) {
    for (const char* nick : {"zed", "Amy", "bob", "Carl"})
        bot(nick);
    window->botTree().sortBots();
    QStringList order;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        order << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Amy"), QStringLiteral("bob"), QStringLiteral("Carl"),
                                  QStringLiteral("zed")}));
}

} // namespace
