// Find in the real main window: the walk over the bot tree, and the Find windows that "&Find"
// opens.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/finddialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowlayout.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/printers.h"
#include "widgets/controlid.h"
#include "widgets/dialogunits.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace packhound;
using namespace Qt::Literals::StringLiterals;

namespace {

// Adds a small tree of known order to the started window, with helpers that read the tree view
// back as text. The tests search through window->findItem or a Find window's button and then look
// at the view's selection, so the expected strings are the entries exactly as they are displayed.
class FindTest : public test::StartedWindowFixture {
protected:
    // In pre-order:
    //   Zed|dcc
    //     ** 2 packs **
    //     #1 5x [1.1M] Movie.avi
    //       ^- the first movie
    //     #2 3x [2.0M] b.zip
    //       ^- the last one of zed
    //   Amy-MP3
    //     #3 1x [4.0M] amy-mp3 mix.mp3
    void fillTree() {
        say("Zed|dcc", {"** 2 packs **", "#1 5x [1.1M] Movie.avi", "^- the first movie", "#2 3x [2.0M] b.zip",
                        "^- the last one of zed"});
        say("Amy-MP3", {"#3 1x [4.0M] amy-mp3 mix.mp3"});
    }
    // The order of the lines matters: a line starting with "^-" ends up below the pack line said
    // just before it, so moving a line changes the tree that the tests walk.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        window->catalogue().addBot("#chan", nick);
        for (const auto& line : lines)
            window->session().catalogue().onChannelText(nick, line);
    }

    // Publishing first brings the model up to date with what say() put into the catalogue; a
    // lookup before that could miss new entries. The search goes into children and stops at the
    // first exact match. When nothing matches, value(0) gives an invalid index instead of failing.
    QModelIndex item(const QString& text) const {
        window->model().publishNow();
        const auto found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
        return found.value(0);
    }
    // With nothing selected, value(0) is an invalid index whose data is empty, so "" stands for
    // "no selection" in the tables below.
    QString selected() const { return tree->selectionModel()->selectedIndexes().value(0).data().toString(); }
    bool isSelected(const QModelIndex& entry) const { return tree->selectionModel()->isSelected(entry); }
    // An empty text clears the selection but leaves the view's current index where it was. The
    // tables rely on this: their second row starts with no selection while "** 2 packs **" is
    // still current, and expects that same entry again, so a search has to start from the
    // selection and not from the current index.
    void select(const QString& text) {
        if (text.isEmpty())
            tree->clearSelection();
        else
            tree->setCurrentIndex(item(text));
    }
    // An entry counts as shown when every ancestor is expanded and its rectangle overlaps the
    // viewport, even partly. The ancestors are checked first, because an entry inside a collapsed
    // bot has no place on the screen to compare.
    bool shown(const QModelIndex& entry) const {
        for (QModelIndex up = entry.parent(); up.isValid(); up = up.parent()) {
            if (!tree->isExpanded(up))
                return false;
        }
        return tree->viewport()->rect().intersects(tree->visualRect(entry));
    }
    // A closed Find window is deleted a little later, so it can still be a child of the main
    // window for a while. The visibility check leaves such windows out of the count.
    std::vector<FindDialog*> findWindows() const {
        std::vector<FindDialog*> open;
        for (FindDialog* find : window->findChildren<FindDialog*>()) {
            if (find->isVisible())
                open.push_back(find);
        }
        return open;
    }
};

// One press from a given selection; an empty result means the selection did not change.
TEST_F(FindTest, OnePressSelectsTheNextQualifyingEntryInPreOrder) {
    // Each row sets its own selection, so the rows do not depend on one another. The walk tests
    // the entry after the selected one first and the selected one last, and an empty text matches
    // anything. From "^- the last one of zed" with an empty text and no nicks, it reaches Amy-MP3,
    // skips it as a bot, and stops at "#3 1x [4.0M] amy-mp3 mix.mp3".
    struct Case {
        const char* what;
        const char* selectedBefore;
        const char* text;
        bool nicks;
        const char* selectedAfter;
    } cases[] = {
        {"no selection: the second entry is tested first", "", "", false, "** 2 packs **"},
        {"even when bots count", "", "", true, "** 2 packs **"},
        {"no selection: the first bot is tested last", "", "zed|dcc", true, "Zed|dcc"},
        {"capitals find small letters inside a word", "", "MOVIE", false, "#1 5x [1.1M] Movie.avi"},
        {"small letters find capitals", "", "movie.AVI", false, "#1 5x [1.1M] Movie.avi"},
        {"a continuation comes after its pack", "#1 5x [1.1M] Movie.avi", "", false, "^- the first movie"},
        {"and its pack's next sibling after it", "^- the first movie", "", false, "#2 3x [2.0M] b.zip"},
        {"after the last continuation of a bot: the next bot", "^- the last one of zed", "", true, "Amy-MP3"},
        {"or without nicks the entry below it", "^- the last one of zed", "", false,
         "#3 1x [4.0M] amy-mp3 mix.mp3"},
        {"the walk wraps from the last entry", "#3 1x [4.0M] amy-mp3 mix.mp3", "zip", false,
         "#2 3x [2.0M] b.zip"},
        {"a bot's nick without nicks: the bot is skipped", "Zed|dcc", "Amy-MP3", false,
         "#3 1x [4.0M] amy-mp3 mix.mp3"},
        {"a bot's nick with nicks: the bot is found", "^- the last one of zed", "Amy-MP3", true, "Amy-MP3"},
        {"the only match stays selected", "#2 3x [2.0M] b.zip", "b.zip", false, "#2 3x [2.0M] b.zip"},
        {"no match changes nothing", "^- the first movie", "nothing like it", true, "^- the first movie"},
        {"no match and no selection", "", "nothing like it", true, ""},
    };
    fillTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(QString::fromLatin1(c.selectedBefore));
        window->findItem(QString::fromLatin1(c.text), c.nicks);
        EXPECT_EQ(selected(), QString::fromLatin1(c.selectedAfter));
    }
}

// Names beyond ASCII are found as they show, whatever the bytes the bot sent: UTF-8 or Latin-1.
TEST_F(FindTest, NamesBeyondAsciiAreFoundAsTheyShow) {
    // The first two names are valid UTF-8. In the third, the byte E9 is followed directly by a
    // full stop, which UTF-8 does not allow, so it has to be read as Latin-1 to show as an e with
    // an acute accent.
    say("Zed|dcc", {"#1 1x [700M] \xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv",
                    "#2 1x [350M] \xe9\x80\xb2\xe6\x92\x83 - 01.mkv", "#3 1x [1M] Caf\xe9.avi"});
    // The first and third texts differ in case from the names they must find, so ignoring case has
    // to work for Cyrillic and accented letters too, not only for a to z.
    struct Case {
        QString text;
        QString selectedAfter;
    } cases[] = {
        {u"\u0440\u0415\u041c"_s, u"#1 1x [700M] \u0420\u0435\u043c\u0430\u0441\u0442\u0435\u0440.mkv"_s},
        {u"\u9032\u6483"_s, u"#2 1x [350M] \u9032\u6483 - 01.mkv"_s},
        {u"caf\u00c9"_s, u"#3 1x [1M] Caf\u00e9.avi"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        tree->clearSelection();
        window->findItem(c.text, false);
        EXPECT_EQ(selected(), c.selectedAfter);
    }
}

// "ZED" occurs in the bot's nick and in its last continuation. Without a selection the walk starts
// just after Zed|dcc, so the continuation comes first; the next press passes Amy-MP3 and her pack,
// wraps, and lands on Zed|dcc. Five presses go round this cycle twice and begin it again.
TEST_F(FindTest, RepeatedPressesVisitTheMatchesInTreeOrderAndWrap) {
    fillTree();
    QStringList visited;
    for (int press = 0; press < 5; ++press) {
        window->findItem(QStringLiteral("ZED"), true);
        visited.append(selected());
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("^- the last one of zed"), QStringLiteral("Zed|dcc"),
                                    QStringLiteral("^- the last one of zed"), QStringLiteral("Zed|dcc"),
                                    QStringLiteral("^- the last one of zed")}));
}

TEST_F(FindTest, AMatchInACollapsedBotIsOpenedScrolledToAndSelectedLikeAClick) {
    // Forty bots make the list long enough for the last one to lie outside the view. Only one
    // entry contains "file39", so both presses below must land on the same entry.
    for (int bot = 0; bot < 40; ++bot)
        say("bot" + std::to_string(bot) + "|dcc", {"#1 1x [1M] file" + std::to_string(bot) + ".zip"});
    const QModelIndex target = item(QStringLiteral("#1 1x [1M] file39.zip"));
    ASSERT_TRUE(target.isValid());
    // The bot has to be closed at this point, otherwise the search would have nothing to open and
    // the later checks would prove little.
    ASSERT_FALSE(tree->isExpanded(target.parent()));
    Bot* owner = window->catalogue().find("bot39|dcc");
    QSignalSpy selectionChanged(tree->selectionModel(), &QItemSelectionModel::selectionChanged);

    window->findItem(QStringLiteral("FILE39"), false);
    EXPECT_TRUE(isSelected(target));
    EXPECT_EQ(tree->currentIndex(), target);
    EXPECT_TRUE(shown(target));
    // Opening the bot, scrolling and selecting must together change the selection once, as a
    // single click would; listeners should see no steps in between.
    EXPECT_EQ(selectionChanged.count(), 1);
    EXPECT_TRUE(owner->isExpanded()) << "the bot learns of its opening as from the user";

    // Scrolled away, the only match is brought back into view by the next press.
    tree->scrollToTop();
    // Makes sure that scrolling up really took the entry out of view. The next press finds the
    // entry that is already selected, so it must scroll even though the selection does not change.
    ASSERT_FALSE(shown(target));
    window->findItem(QStringLiteral("file39"), false);
    EXPECT_TRUE(shown(target));
    EXPECT_TRUE(isSelected(target));
}

// Covers an empty text, which would match anything in a filled tree, and an ordinary one. With no
// entry to start from, the search must neither fail nor raise a box.
TEST_F(FindTest, AnEmptyTreeIsLeftAlone) {
    window->findItem(QString(), true);
    window->findItem(QStringLiteral("x"), false);
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_TRUE(scripted.shown.empty());
}

TEST_F(FindTest, TheFindWindowHasTheTemplatesControls) {
    QTest::mouseClick(control<QPushButton>(*window, "find"), Qt::LeftButton);
    const auto open = findWindows();
    ASSERT_EQ(open.size(), 1u);
    FindDialog* find = open.front();
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(find->parent(), window.get()) << "owned by the main window";
    EXPECT_FALSE(find->isModal());
    // The expected sizes are converted with the dialog's own font, so the checks hold whatever
    // font the platform supplies.
    const DialogUnits units(find->font());
    EXPECT_EQ(find->size(), units.size(186, 86));

    EXPECT_EQ(find->findChild<QLabel*>()->text(), QStringLiteral("Text to find"));
    EXPECT_EQ(findControl<QLineEdit>(find, 1080)->geometry(), units.rect(10, 15, 165, 15));
    EXPECT_TRUE(findControl<QLineEdit>(find, 1080)->text().isEmpty());
    auto* nicks = findControl<QCheckBox>(find, 1087);
    EXPECT_EQ(nicks->text(), QStringLiteral("Include nicks"));
    EXPECT_FALSE(nicks->isChecked());
    EXPECT_EQ(findControl<QPushButton>(find, 1079)->text(), QStringLiteral("Find Next >>"));
    // Close is the default button, which is why Enter in the text field closes the window instead
    // of searching. The next test depends on that.
    auto* close = findControl<QPushButton>(find, 1);
    EXPECT_EQ(close->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(close->isDefault());
    EXPECT_EQ(close->geometry(), units.rect(130, 65, 50, 14));
}

TEST_F(FindTest, FindNextSearchesAndStaysOpenWhileEnterAndEscapeCloseWithoutSearching) {
    fillTree();
    // Each key gets a Find window of its own. The check for exactly one open window at the start
    // of the second pass also shows that the first one is no longer open.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        tree->clearSelection();
        QTest::mouseClick(control<QPushButton>(*window, "find"), Qt::LeftButton);
        ASSERT_EQ(findWindows().size(), 1u);
        // A QPointer becomes null when its dialog is deleted, which lets the end of the loop check
        // for deletion without touching a dead object.
        QPointer<FindDialog> find = findWindows().front();
        QLineEdit* text = findControl<QLineEdit>(find, 1080);
        QTest::keyClicks(text, QStringLiteral("zed"));
        QTest::mouseClick(findControl<QCheckBox>(find, 1087), Qt::LeftButton);
        QTest::mouseClick(findControl<QPushButton>(find, 1079), Qt::LeftButton);
        // Nicks are included here, yet the continuation is found and not Zed|dcc, because with no
        // selection the first bot is tested last.
        EXPECT_EQ(selected(), QStringLiteral("^- the last one of zed"));
        EXPECT_TRUE(find->isVisible());
        EXPECT_EQ(text->text(), QStringLiteral("zed")) << "the search works on a copy";

        QTest::keyClick(text, static_cast<Qt::Key>(key));
        EXPECT_EQ(selected(), QStringLiteral("^- the last one of zed"));
        // The deletion of a closed window is deferred, and the test does not return to an event
        // loop that would carry it out. Sending the pending deletes by hand makes it happen before
        // the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(find.isNull()) << "a closed Find window is gone";
    }
}

TEST_F(FindTest, SeveralFindWindowsSearchFromTheCurrentSelectionAndCloseApart) {
    fillTree();
    auto* findButton = control<QPushButton>(*window, "find");
    QTest::mouseClick(findButton, Qt::LeftButton);
    QTest::mouseClick(findButton, Qt::LeftButton);
    const auto open = findWindows();
    ASSERT_EQ(open.size(), 2u);
    QPointer<FindDialog> first = open[0];
    QPointer<FindDialog> second = open[1];
    // The texts differ so that each result shows which window did the search. All windows share
    // the tree's selection as their starting point: after the user picks Amy-MP3, the second
    // window's search passes her pack, wraps to the top and stops at "#1 5x [1.1M] Movie.avi".
    first->text()->setText(QStringLiteral("zip"));
    second->text()->setText(QStringLiteral("movie"));

    QTest::mouseClick(first->findNext(), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringLiteral("#2 3x [2.0M] b.zip"));
    // The user's own click moves the start of the next search.
    tree->setCurrentIndex(item(QStringLiteral("Amy-MP3")));
    QTest::mouseClick(second->findNext(), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringLiteral("#1 5x [1.1M] Movie.avi"));

    // Closing one window must delete that one alone. The other then carries on from the current
    // selection, so its next match is the continuation below the movie.
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    QTest::mouseClick(second->findNext(), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringLiteral("^- the first movie"));
    EXPECT_TRUE(window->isEnabled()) << "the main window stays usable";
}

TEST_F(FindTest, FindWindowsOpenBesideTheTreeAndApartFromEachOther) {
    fillTree();
    const QRect screen = window->screen()->availableGeometry();
    // The size is needed before any Find window exists, so it is worked out from the dialog font.
    // The main window starts 10 pixels in and is narrower than the screen by the Find window's
    // width plus 80, which leaves that width plus 70 on its right. On a screen 800 wide with a
    // Find window of 300, it is 420 wide, ends at 430 and leaves 370.
    const QSize findSize = DialogUnits(DialogUnits::dialogFont()).size(186, 86);
    // Room on the right of the main window for the Find windows.
    window->setGeometry(QRect(screen.topLeft() + QPoint(10, 10),
                              QSize(screen.width() - findSize.width() - 80, screen.height() / 2)));
    auto* findButton = control<QPushButton>(*window, "find");
    QTest::mouseClick(findButton, Qt::LeftButton);
    QTest::mouseClick(findButton, Qt::LeftButton);
    const auto open = findWindows();
    ASSERT_EQ(open.size(), 2u);
    // The tree's rectangle is moved to screen coordinates, because the frame geometry of a
    // top-level window is given in those.
    const QRect shown(tree->mapToGlobal(QPoint(0, 0)), tree->size());
    for (const FindDialog* find : open) {
        EXPECT_FALSE(find->frameGeometry().intersects(shown)) << find->frameGeometry() << " over " << shown;
        EXPECT_TRUE(screen.contains(find->frameGeometry())) << find->frameGeometry();
    }
    EXPECT_NE(open[0]->pos(), open[1]->pos()) << "a second Find window hides the first";
}

// Where a new window goes beside its owner on a screen of 1000 by 800, avoiding the owner's tree.
TEST(PlaceBeside, TakesTheFirstSideThatFitsElseCoversTheLeast) {
    // The sides are tried in the order right, left, below, above, with a gap of 8. An owner from
    // 100 to 600 gives x = 600 + 8 = 608. One from 400 to 900 would need 908 + 200 = 1108 on the
    // right, too much for 1000, so the left side gives 400 - 8 - 200 = 192. Each cascade step adds
    // 24 both ways: two steps turn 608, 100 into 656, 148.
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    struct Case {
        const char* what;
        QRect owner;
        int cascade;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 100, 500, 400}, 0, {608, 100}},
        {"the next one further down and right", {100, 100, 500, 400}, 2, {656, 148}},
        {"room only on the left", {400, 100, 500, 400}, 0, {192, 100}},
        {"room only below", {0, 100, 990, 400}, 0, {0, 508}},
        {"room only above", {0, 300, 990, 400}, 0, {0, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree handed in is the owner's rectangle with margins taken off, so it always lies
        // inside the owner, as in the real window.
        EXPECT_EQ(placeBeside(c.owner.adjusted(10, 30, -10, -60), c.owner, size, screen, c.cascade),
                  c.expected);
    }
    // A window that fills the screen: the new one stays on the screen and covers as little of the
    // tree as it can, here nothing, in the strip that the tree leaves free at the bottom.
    const QRect full(0, 0, 1000, 800);
    // No side of the owner has room now. The tree ends at 30 + 640 = 670, which leaves a strip of
    // 130 at the bottom, enough for a window 100 high.
    const QRect tree(10, 30, 980, 640);
    const QPoint at = placeBeside(tree, full, size, screen);
    EXPECT_TRUE(screen.contains(QRect(at, size)));
    EXPECT_TRUE(QRect(at, size).intersected(tree).isEmpty()) << at;
}

} // namespace
