// Joining channels: the Join dialog, and what the client's join and quit events do to the bots.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/joindialog.h"
#include "tests/mainwindow/windowfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// The button has to follow the text after every edit, whether typed, cleared or deleted, and not
// just when the dialog opens.
TEST(JoinDialogTest, JoinIsEnabledOnlyForAChannelName) {
    JoinDialog dialog;
    dialog.show();
    auto* edit = findControl<QLineEdit>(&dialog, JoinDialog::ChannelId);
    auto* join = findControl<QPushButton>(&dialog, JoinDialog::JoinId);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Join"));
    EXPECT_EQ(join->text(), QStringLiteral("&Join"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(join->isEnabled());

    // The steps run in order on one field, each starting from the text the last one left, so they
    // cannot be reordered. The text goes "x", "x#", "", "#x", "#", "", "&x", "x". Only the first
    // character decides: "x#" is refused although it contains "#", while "#" alone is enough.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    } steps[] = {
        {"x", [&] { QTest::keyClicks(edit, QStringLiteral("x")); }, false},
        {"x#", [&] { QTest::keyClicks(edit, QStringLiteral("#")); }, false},
        {"cleared", [&] { edit->clear(); }, false},
        {"#x", [&] { QTest::keyClicks(edit, QStringLiteral("#x")); }, true},
        {"# alone", [&] { QTest::keyClick(edit, Qt::Key_Backspace); }, true},
        {"deleted", [&] { QTest::keyClick(edit, Qt::Key_Backspace); }, false},
        {"&x", [&] { QTest::keyClicks(edit, QStringLiteral("&x")); }, true},
        {"&x with the & deleted",
         [&] {
             // Home moves the cursor in front of the "&", so Delete removes that character and
             // leaves "x".
             QTest::keyClick(edit, Qt::Key_Home);
             QTest::keyClick(edit, Qt::Key_Delete);
         },
         false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(join->isEnabled(), step.enabled) << step.what;
    }
}

TEST(JoinDialogTest, TakesAtMost32Characters) {
    JoinDialog dialog;
    dialog.show();
    auto* edit = findControl<QLineEdit>(&dialog, JoinDialog::ChannelId);
    // Types 1 + 40 = 41 characters. The limit of 32 counts the "#", so 31 letters remain and the
    // surplus is dropped, with no effect on what is already there.
    QTest::keyClicks(edit, QLatin1Char('#') + QString(40, QLatin1Char('a')));
    EXPECT_EQ(edit->text(), QLatin1Char('#') + QString(31, QLatin1Char('a')));
    EXPECT_EQ(dialog.channel(), "#" + std::string(31, 'a'));
}

TEST(JoinDialogTest, EnterConfirmsOnlyAValidNameAndEscapeCancels) {
    JoinDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = findControl<QLineEdit>(&dialog, JoinDialog::ChannelId);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("chan"));
    // Without a valid name Enter must do nothing at all: the dialog neither accepts nor closes, so
    // the user can correct the name.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "no \"#\" or \"&\" yet";
    edit->setText(QStringLiteral("#chan"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    // The result and the channel are read after the dialog has closed, so both must outlast its
    // being hidden.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.channel(), "#chan");

    // A second dialog is used because the first has already finished. It holds a valid name, so
    // the rejection can only come from Escape.
    JoinDialog other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyClicks(findControl<QLineEdit>(&other, JoinDialog::ChannelId), QStringLiteral("#chan"));
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

// Gives the event tests a suite name of their own and adds nothing to the fixture; the window is
// made inside the test, once per row.
class JoinEventsTest : public WindowFixture {};

// The bots of the tree in display order: nick, "*" when bold, and how many lines it has.
std::string treePicture(const MainWindow& window) {
    // Changes reach the tree model only when they are published, so this comes before counting
    // rows; otherwise the picture could show an older state.
    window.model().publishNow();
    const QAbstractItemModel& model = *window.findChild<QTreeView*>(QStringLiteral("botTree"))->model();
    std::string picture;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex item = model.index(i, 0);
        picture += item.data().toString().toStdString() +
                   (item.data(Qt::FontRole).value<QFont>().bold() ? "*" : "") + '/' +
                   std::to_string(model.rowCount(item)) + ' ';
    }
    return picture;
}

// Every row starts from a window that knows Zed|dcc with two offer lines.
TEST_F(JoinEventsTest, JoinsAddBotNicksAndQuitsRemoveThem) {
    // A quit concerns no single channel, so its rows leave the channel empty and the loop ignores
    // it.
    struct Event {
        bool join;
        std::string channel, nick;
    };
    // The highlight mark makes a bot bold only if it comes with the join that adds the bot:
    // New|dcc joins #a first and stays plain. Nicks are compared with case, so ZED|dcc and zed|DCC
    // become bots beside Zed|dcc, and the quit of ZED|dcc removes just that one.
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string picture;
    } cases[] = {
        {"a bot nick joins: added at the end, unsorted", {{true, "#new", "Abc|dcc"}}, "Zed|dcc/2 Abc|dcc/0 "},
        {"a second join in another channel changes nothing",
         {{true, "#a", "New|dcc"}, {true, "^HIGHLIGHT^", "New|dcc"}},
         "Zed|dcc/2 New|dcc/0 "},
        {"a known bot joins again", {{true, "#b", "Zed|dcc"}}, "Zed|dcc/2 "},
        {"the highlight mark of offer list files", {{true, "^HIGHLIGHT^", "Hi|dcc"}}, "Zed|dcc/2 Hi|dcc*/0 "},
        {"a nick that is no bot", {{true, "#a", "someone"}}, "Zed|dcc/2 "},
        {"a nick with \"#\"", {{true, "#a", "Ev#l|dcc"}}, "Zed|dcc/2 "},
        {"a nick with a space", {{true, "#a", "Evil |dcc"}}, "Zed|dcc/2 "},
        {"a bot quits with its lines", {{false, "", "Zed|dcc"}}, ""},
        {"an unknown nick quits", {{false, "", "Nobody|dcc"}}, "Zed|dcc/2 "},
        {"quits compare case", {{false, "", "ZED|dcc"}}, "Zed|dcc/2 "},
        {"two nicks that differ in case are two bots, and only one quits",
         {{true, "#a", "ZED|dcc"}, {true, "#a", "zed|DCC"}, {false, "", "ZED|dcc"}},
         "Zed|dcc/2 zed|DCC/0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto window = startWindow();
        window->catalogue().addBot("#chan", "Zed|dcc");
        // These two lines account for the "/2" in the pictures. The row where Zed|dcc joins again
        // shows that they survive a repeated join.
        window->session().catalogue().onChannelText("Zed|dcc", "#1 5x [1.1M] a.zip");
        window->session().catalogue().onChannelText("Zed|dcc", "#2 0x [12K] b.txt");
        for (const Event& e : c.events) {
            if (e.join)
                window->session().catalogue().onUserJoined(e.channel, e.nick);
            else
                window->session().catalogue().onUserQuit(e.nick);
        }
        EXPECT_EQ(treePicture(*window), c.picture);
        // The number of bots and the list are asked for separately, and they must still agree
        // after refused joins and quits of unknown nicks.
        EXPECT_EQ(static_cast<std::size_t>(window->catalogue().botCount()),
                  window->catalogue().bots().size());
    }
}

} // namespace
