// The catalogue's model as views use it: every change reaches them in a form Qt's views accept,
// what a view holds on to follows its record, and each entry shows as the catalogue says.

#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/offerlistfile.h"
#include "cataloguemodel/cataloguemodel.h"
#include "tests/support/printers.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>
#include <sstream>

using namespace packhound;

namespace {

class CatalogueModelTest : public ::testing::Test {
protected:
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            catalogue.onChannelText(nick, line);
    }
    QString text(const QModelIndex& index) const { return index.data().toString(); }

    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1000}; }};
    CatalogueModel model{catalogue};
};

// Qt's own model tester checks each signal against the rows before and after it; a wrong row, a
// missing "about to" or a parent that does not know its child stops the test.
TEST_F(CatalogueModelTest, EveryKindOfChangeIsOneThatViewsAccept) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    QObject::connect(&model, &CatalogueModel::expansionRequested,
                     [&view](const QModelIndex& bot, bool on) { view.setExpanded(bot, on); });
    view.show();

    catalogue.setAutoExpand([] { return true; });
    catalogue.addBot("#chan", "zed|dcc");
    catalogue.addBot("^HIGHLIGHT^", "Amy|dcc");
    // A header that goes before a note, packs out of order with continuations, merges, a reply that
    // goes to the log and a summary that goes last.
    say("zed|dcc", {"-= hi =-", "** 2 packs **", "x^ on the header", "#7 1x [1M] g.zip", "^- seven's note",
                    "#2 1x [1M] b.zip", "** Sending you pack #2", "Total Offered: 2 MB", "#2 2x [1M] b.zip"});
    say("Amy|dcc", {"#1 1x [1M] a.zip", "thanks"});
    catalogue.find("Amy|dcc")->setMarked(false);
    catalogue.sortBotsByNick();
    catalogue.find("zed|dcc")->setExpanded(false);
    catalogue.removeBot("Amy|dcc");

    std::ostringstream saved;
    writeOfferList(saved, catalogue);
    catalogue.setBotTest([](std::string_view) { return true; });
    ClientEventDispatcher events;
    events.subscribe(catalogue);
    std::istringstream file(saved.str() +
                            "IRCJOIN\r\nBob|dcc\r\nUNKNOWN\r\nIRCTEXT\r\nBob|dcc\r\n#1 #1 1x a\r\n");
    readOfferList(file, events, catalogue);
    EXPECT_EQ(model.rowCount(), 2);
    catalogue.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(CatalogueModelTest, RowsCarryTheirRecordsAndIndexesFindTheirRows) {
    Bot& zed = catalogue.addBot("#chan", "Zed|dcc");
    say("Zed|dcc", {"#1 5x [1.1M] a.zip", "^- the first file"});
    model.publishNow();
    const QModelIndex bot = model.index(0, 0);
    const QModelIndex pack = model.index(0, 0, bot);
    const QModelIndex note = model.index(0, 0, pack);
    EXPECT_EQ(model.botAt(bot), &zed);
    EXPECT_EQ(model.packAt(pack), zed.packs()[0].get());
    EXPECT_EQ(model.packAt(note), zed.packs()[1].get());
    EXPECT_EQ(model.botAt(pack), nullptr);
    EXPECT_EQ(model.packAt(bot), nullptr);
    EXPECT_EQ(model.parent(note), pack);
    EXPECT_EQ(model.parent(pack), bot);
    EXPECT_EQ(model.indexOf(*zed.packs()[1]), note);
    EXPECT_EQ(model.entryAt(note), (CatalogueEntry{&zed, zed.packs()[1].get()}));
    EXPECT_EQ(model.entryAt(QModelIndex()), CatalogueEntry());
}

// A view keeps its selection and its open bots as persistent indexes; when the catalogue reorders
// lines or bots, or a bot above goes, they must still name the same records.
TEST_F(CatalogueModelTest, WhatAViewHoldsFollowsItsRecordThroughSortsAndRemovals) {
    QTreeView view;
    view.setModel(&model);
    catalogue.addBot("#chan", "zed");
    catalogue.addBot("#chan", "bob");
    catalogue.addBot("#chan", "Amy");
    say("bob", {"#3 1x [1M] c.zip"});
    model.publishNow();
    const Pack& three = *catalogue.find("bob")->packs()[0];
    view.setCurrentIndex(model.indexOf(three));
    view.setExpanded(model.indexOf(*catalogue.find("bob")), true);

    catalogue.find("bob")->markAsked(1000); // asked again: its list comes anew, header and all
    say("bob", {"** 2 packs **", "#1 1x [1M] a.zip", "Total Offered: 2 MB"});
    model.publishNow();
    ASSERT_EQ(three.row, 2) << "the header and pack 1 now stand before pack 3";
    EXPECT_EQ(view.currentIndex(), model.indexOf(three));
    catalogue.sortBotsByNick();
    catalogue.removeBot("Amy");
    model.publishNow();
    EXPECT_EQ(view.currentIndex(), model.indexOf(three));
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{model.indexOf(three)});
    EXPECT_TRUE(view.isExpanded(model.indexOf(*catalogue.find("bob"))));
}

TEST_F(CatalogueModelTest, ABotShowsDimmedUntilItAnswersBoldWhenMarkedAndItsBytesAsLatin1) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    model.setImages(QList<QIcon>(TreeImage::Count, QIcon(red)));
    Bot& bot = catalogue.addBot("^HIGHLIGHT^", "caf\xe9|dcc");
    model.publishNow();
    const QModelIndex row = model.indexOf(bot);
    EXPECT_EQ(text(row), QStringLiteral("café|dcc"));
    EXPECT_TRUE(row.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(row.data(Qt::ForegroundRole).value<QBrush>().color(),
              QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(row.data(CatalogueModel::ImageRole).toInt(), TreeImage::SilentBot);

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    catalogue.onChannelText(bot.nick, "#1 5x [1.1M] a.zip");
    model.publishNow();
    EXPECT_FALSE(changes.isEmpty()) << "the bot's look changed and its views hear of it";
    EXPECT_EQ(row.data(Qt::ForegroundRole), QVariant()) << "an answering bot is drawn normally";
    EXPECT_FALSE(row.data(Qt::DecorationRole).value<QIcon>().isNull());
    bot.setMarked(false);
    EXPECT_FALSE(row.data(Qt::FontRole).value<QFont>().bold());
}

// A line shows its names beyond ASCII: UTF-8 as its characters, other bytes as Latin-1 letters.
TEST_F(CatalogueModelTest, ALineShowsItsNameInUtf8OrElseLatin1) {
    struct Case {
        std::string raw;
        QString shown;
    } cases[] = {
        {"#1 1x [1M] \xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv",
         QStringLiteral("#1 1x [1M] \u0420\u0435\u043c\u0430\u0441\u0442\u0435\u0440.mkv")},
        {"#2 1x [1M] \xe9\x80\xb2\xe6\x92\x83 - 01.mkv", QStringLiteral("#2 1x [1M] \u9032\u6483 - 01.mkv")},
        {"#3 1x [1M] Caf\xe9 Cr\xe8me.avi", QStringLiteral("#3 1x [1M] Caf\u00e9 Cr\u00e8me.avi")},
        {"#4 1x [1M] \x02plain\x02.zip", QStringLiteral("#4 1x [1M] plain.zip")},
    };
    Bot& bot = catalogue.addBot("#chan", "Zed|dcc");
    for (const Case& c : cases)
        say(bot.nick, {c.raw});
    model.publishNow();
    const QModelIndex row = model.indexOf(bot);
    ASSERT_EQ(model.rowCount(row), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(model.index(i, 0, row)), cases[i].shown) << cases[i].raw;
}

// A load is one change for a view, however many lines it brings; afterwards the view learns
// which bots are open from the catalogue.
TEST_F(CatalogueModelTest, ALoadReachesViewsAsOneReset) {
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    catalogue.setBotTest([](std::string_view) { return true; });
    ClientEventDispatcher events;
    events.subscribe(catalogue);
    std::string file;
    for (int bot = 0; bot < 3; ++bot) {
        const std::string nick = "bot" + std::to_string(bot);
        file += "IRCJOIN\r\n" + nick + "\r\nUNKNOWN\r\n";
        for (int pack = 1; pack <= 4; ++pack)
            file += "IRCTEXT\r\n" + nick + "\r\n#" + std::to_string(pack) + " #" + std::to_string(pack) +
                    " 1x f\r\n";
    }
    std::istringstream in(file);
    readOfferList(in, events, catalogue);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 4);
}

} // namespace
