// The main window on the offscreen platform: its start state, layout, keys and the way it closes,
// with the IRC client played by the peer program on the test's session bus.

#include "catalogue/catalogue.h"
#include "clientlink/ircclient.h"
#include "mainwindow/activitylog.h"
#include "mainwindow/finddialog.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/printers.h"
#include "tests/support/signalwaiter.h"
#include "widgets/aboutbox.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace packhound;
using packhound::test::PeerProcess;
using packhound::test::WindowFixture;

namespace {

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, StartsWithTheTemplatesControlsAndStates) {
    const auto window = startWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Packhound"));
    // Each button is looked up by number and again by name, and both must lead to the same widget.
    // Join, Ask and Get start disabled; the other buttons in the table can be used at once.
    struct Expected {
        int id;
        const char* name;
        const char* text;
        bool enabled;
    } controls[] = {
        {1019, "join", "&Join", false},  {1020, "sweep", "S&weep", true}, {1083, "find", "&Find", true},
        {1086, "clear", "&Clear", true}, {1084, "load", "&Load", true},   {1085, "save", "&Save", true},
        {1021, "ask", "&Ask", false},    {1022, "get", "&Get", false},    {1018, "prefs", "&Prefs", true},
        {1089, "exit", "E&xit", true},   {1037, "about", "A&bout", true},
    };
    for (const auto& c : controls) {
        auto* button = findControl<QAbstractButton>(window.get(), c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(control<QAbstractButton>(*window, c.name), button) << "found by its name as by its number";
        EXPECT_EQ(button->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.text;
    }
    EXPECT_TRUE(control(*window, "expandAll")->isVisible());
    EXPECT_FALSE(control(*window, "collapseAll")->isVisible());
    EXPECT_EQ(window->log().text(), "Packhound is ready for action!\r\n");
    EXPECT_EQ(control<QTreeView>(*window, "botTree")->model()->rowCount(), 0);
    EXPECT_EQ(control<QProgressBar>(*window, "progress")->value(), 0);
    EXPECT_EQ(window->listenStart(), 1000);

    // Applying the tree state saved every setting once, so an empty store now holds the defaults.
    QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Preferences/DDE Server")).toString(), QStringLiteral("mIRC"));
    EXPECT_EQ(written.value(QStringLiteral("Preferences/Auto Expand")).toInt(), 0);
}

// A newcomer can hover over anything to learn what it is, and Ctrl+F opens Find as "&Find" does.
TEST_F(MainWindowTest, EveryButtonAndStatusPictureSaysWhatItIsAndCtrlFOpensFind) {
    const auto window = startWindow();
    // Only buttons placed directly on the main window are checked; those inside its panes are left
    // out.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    for (const char* picture : {"serverPicture", "linkPicture"}) {
        EXPECT_FALSE(control(*window, picture)->toolTip().isEmpty()) << picture;
    }
    // There must be no Find window beforehand, so that the one counted afterwards can only come
    // from the shortcut.
    EXPECT_TRUE(window->findChildren<FindDialog*>().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->findChildren<FindDialog*>().size(), 1);
}

// Nobody answers on the bus: the first poll says so, with what to do, and later polls stay quiet.
TEST_F(MainWindowTest, WithoutAClientTheFirstPollSaysWhatToDoOnce) {
    const auto window = startWindow();
    // Each round waits until the client link is idle, so the next tick starts a new poll instead
    // of meeting one still under way. A message repeated at every poll would then appear three
    // times in the log.
    for (int i = 0; i < 3; ++i) {
        window->tick();
        ASSERT_TRUE(test::waitUntil([&] { return window->client()->isIdle(); }, 15000));
    }
    EXPECT_EQ(window->log().text(),
              "Packhound is ready for action!\r\n"
              "No IRC client answers as \"mIRC\" on the session bus. Start your IRC client "
              "with its Packhound bridge, or clientsim for the demo (./run.sh in a source "
              "checkout).\r\n");
}

// The window opens where the user left it, in a group of the settings file apart from the
// preferences.
TEST_F(MainWindowTest, SizeAndPlaceComeBackAfterExit) {
    QRect left;
    {
        // The inner block destroys the window before the file is read, so the checks see what a
        // finished run leaves behind.
        const auto window = startWindow();
        window->setGeometry(QRect(window->pos() + QPoint(30, 20), window->size() + QSize(120, 80)));
        // Pending resize and move events are handled first, and the geometry is then read back, so
        // the test compares with what the window really got and not with what was asked for.
        QCoreApplication::processEvents();
        left = window->geometry();
        // The answer is queued beforehand because requestClose() asks its question before it
        // returns.
        scripted.queueAnswer(Prompter::Answer::Yes);
        window->requestClose();
    }
    const QSettings file(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.childGroups(), (QStringList{QStringLiteral("Preferences"), QStringLiteral("Window")}));
    EXPECT_EQ(file.allKeys().filter(QStringLiteral("Preferences/")).size(), 21)
        << "the window adds no preference";

    const auto again = startWindow();
    EXPECT_EQ(again->geometry(), left);
    EXPECT_EQ(control(*again, "panes")->width(), control(*again, "activityLog")->width())
        << "the layout followed";
}

// A hand-set number stays the user's: outside the dialog's range it is kept, used and written back
// as it is, and only a value that would cause a fault is bounded where it is used, said once.
TEST_F(MainWindowTest, AStoredNumberIsKeptAndBoundedOnlyWhereItWouldCauseAFault) {
    // The values are stored before the window is made, since it reads its settings at the start.
    // The 90 is used as it is and draws no message; 0 becomes 1 for the delay, and -1 becomes 0
    // for the retries.
    store(QStringLiteral("Timeout"), 90);
    store(QStringLiteral("Nag Delay"), 0);
    store(QStringLiteral("Nag Retries"), -1);
    const auto window = startWindow();
    EXPECT_EQ(window->log().text(),
              "Packhound is ready for action!\r\n"
              "The stored \"Nag Delay\" of 0 cannot be used as it is; 1 is used instead.\r\n"
              "The stored \"Nag Retries\" of -1 cannot be used as it is; 0 is used instead.\r\n");
    // The plain members keep the stored numbers, while the functions ending in InUse give the
    // bounded ones. Code that acts on a setting needs the latter.
    EXPECT_EQ(window->settings().timeoutMinutes, 90);
    EXPECT_EQ(window->settings().timeoutInUse(), 90);
    EXPECT_EQ(window->settings().nagDelayMinutes, 0);
    EXPECT_EQ(window->settings().nagDelayInUse(), 1);

    // Saving must write the plain members. If it wrote the bounded values, the delay would come
    // back as 1 and the user's 0 would be lost.
    window->settings().save();
    const QSettings file(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Preferences/Timeout")).toInt(), 90)
        << "the user's value is not lost";
    EXPECT_EQ(file.value(QStringLiteral("Preferences/Nag Delay")).toInt(), 0);
}

// Just one of the two buttons is visible at a time, and a click swaps them.
TEST_F(MainWindowTest, StoredTreeStateChoosesTheExpandButton) {
    store(QStringLiteral("Auto Expand"), 1);
    const auto window = startWindow();
    EXPECT_FALSE(control(*window, "expandAll")->isVisible());
    EXPECT_TRUE(control(*window, "collapseAll")->isVisible());

    QTest::mouseClick(control<QPushButton>(*window, "collapseAll"), Qt::LeftButton);
    EXPECT_TRUE(control(*window, "expandAll")->isVisible());
    EXPECT_FALSE(control(*window, "collapseAll")->isVisible());
    EXPECT_EQ(window->settings().autoExpand, 0);
    // The file is read while the window is still open, so the click itself must have saved the
    // setting and not the closing.
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat)
                  .value(QStringLiteral("Preferences/Auto Expand"))
                  .toInt(),
              0);
}

TEST_F(MainWindowTest, GrowingTheWindowGivesTheTreeAndTheSearchAllTheRoom) {
    const auto window = startWindow();
    QWidget* tree = control(*window, "panes");
    QWidget* log = control(*window, "activityLog");
    QWidget* progress = control(*window, "progress");
    QWidget* animation = control(*window, "busyAnimation");
    QWidget* join = control(*window, "join");
    // The places are noted before the window grows, so each check below is a difference and holds
    // for any font or starting size.
    const QRect tree0 = tree->geometry(), log0 = log->geometry(), progress0 = progress->geometry(),
                animation0 = animation->geometry(), join0 = join->geometry();

    // With 100 more each way, the tree takes all the new height and width. The log keeps its
    // height, moves down by 100 and widens, the progress bar only widens, the animation keeps to
    // the right edge, and Join does not move at all.
    window->resize(window->size() + QSize(100, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->geometry(), tree0.adjusted(0, 0, 100, 100));
    EXPECT_EQ(log->geometry(), log0.translated(0, 100).adjusted(0, 0, 100, 0));
    EXPECT_EQ(progress->geometry(), progress0.adjusted(0, 0, 100, 0));
    EXPECT_EQ(animation->geometry(), animation0.translated(100, 0));
    EXPECT_EQ(join->geometry(), join0);
}

// The window opens wider than its template by the room the search takes, and cannot be made
// smaller than the template.
TEST_F(MainWindowTest, OpensWithRoomForTheSearchAndCannotBeMadeSmallerThanItsTemplate) {
    const auto window = startWindow();
    const QSize opened = window->size();
    const QSize smallest = window->minimumSize();
    // The extra room is in the width alone, so the opening height is already the smallest one
    // allowed.
    EXPECT_EQ(smallest.height(), opened.height());
    EXPECT_GT(opened.width(), smallest.width());
    // The product is formed before the integer division: panes 1000 wide ask for a search of at
    // least 400.
    EXPECT_GE(control(*window, "search")->width(), control(*window, "panes")->width() * 2 / 5)
        << "the search has room beside the tree";
    // A resize below the minimum is not refused but bounded, so the window ends up exactly at its
    // smallest size.
    window->resize(smallest - QSize(50, 50));
    EXPECT_EQ(window->size(), smallest);
}

TEST_F(MainWindowTest, EnterAndEscapeDoNotClose) {
    const auto window = startWindow();
    window->setFocus();
    // Return and the keypad's Enter are different keys to Qt, so both are tried. An Escape passed
    // on to closing would show up as a question in the prompter.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(window.get(), key);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    EXPECT_TRUE(scripted.shown.empty()) << "not even the close question";
}

// Closing, with the peer program standing in for the IRC client and recording its commands.
struct CloseCase {
    // This becomes part of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int partOnQuit;
    int unloadOnQuit;
    std::vector<std::string> commands;
    std::string logged;
};

// Runs one closing scenario per CloseCase, on the same fixture as the other window tests.
class MainWindowClose : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowClose, YesSendsThePartsThenTidiesTheClient) {
    // The peer has to be ready before the window closes, because it records the commands that are
    // compared at the end.
    PeerProcess client({QStringLiteral("--service"), QStringLiteral("mIRC")});
    ASSERT_TRUE(client.isReady());
    store(QStringLiteral("Join List"), QStringLiteral("#one #two"));
    store(QStringLiteral("Part On Quit"), GetParam().partOnQuit);
    store(QStringLiteral("Unload On Quit"), GetParam().unloadOnQuit);
    const auto window = startWindow();

    // The question is answered during the click, so the answer must already be waiting.
    scripted.queueAnswer(Prompter::Answer::Yes);
    QTest::mouseClick(control<QAbstractButton>(*window, "exit"), Qt::LeftButton, {},
                      control(*window, "exit")->rect().center());
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(scripted.shown[0].text, "Exit Packhound?");
    EXPECT_EQ(scripted.shown[0].caption, "Packhound");
    EXPECT_EQ(scripted.shown[0].buttons, Prompter::Buttons::YesNo);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->log().text(), "Packhound is ready for action!\r\n" + GetParam().logged);

    // The window is hidden by now, but its commands may still be on their way. Counting before the
    // link is idle could find too few.
    ASSERT_TRUE(test::waitUntil([&] { return window->client()->isIdle(); }, 15000));
    ASSERT_EQ(client.received(), static_cast<int>(GetParam().commands.size()));
    std::vector<std::string> commands;
    for (const auto& poke : client.pokes()) {
        EXPECT_EQ(poke.topic, "COMMAND");
        commands.push_back(poke.data);
    }
    // Every command arrives with a closing zero byte as part of its data, so "/TITLEBAR" is 10
    // bytes long and not 9. The order is compared too: parts first, then the unloads, then the
    // title bar.
    std::vector<std::string> expected;
    for (const auto& c : GetParam().commands)
        expected.push_back(c + '\0');
    EXPECT_EQ(commands, expected);
}

// One row has both settings on and the other has both off. "/TITLEBAR" is sent in either case, and
// only the parts are logged.
INSTANTIATE_TEST_SUITE_P(
    Settings, MainWindowClose,
    ::testing::Values(CloseCase{"PartAndUnload",
                                1,
                                1,
                                {"/part #one", "/part #two", "/UNLOAD -rs PakHnd.ini",
                                 "/UNLOAD -a PakHnd.ini", "/TITLEBAR"},
                                "Requesting to part #one.\r\nRequesting to part #two.\r\n"},
                      CloseCase{"Neither", 0, 0, {"/TITLEBAR"}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainWindowTest, NoToTheCloseQuestionChangesNothing) {
    PeerProcess client({QStringLiteral("--service"), QStringLiteral("mIRC")});
    ASSERT_TRUE(client.isReady());
    const auto window = startWindow();
    scripted.queueAnswer(Prompter::Answer::No);
    // Closes through the window itself and not through the Exit button; this way must ask the same
    // question and respect a No.
    window->close();
    EXPECT_EQ(scripted.shown.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    // Nothing may reach the client before the user has agreed, since a part could not be taken
    // back.
    EXPECT_EQ(client.received(), 0);
    EXPECT_EQ(window->log().text(), "Packhound is ready for action!\r\n");
}

TEST_F(MainWindowTest, SettingsHoldTheCurrentValuesAfterTheWindowIsGone) {
    auto window = startWindow();
    // The values are changed without a call to save(), and the window is destroyed without the
    // close question. Its destruction alone must bring the settings into the file.
    window->settings().nagRetries = 42;
    window->settings().ddeServer = QStringLiteral("OtherClient");
    window.reset();
    QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Preferences/Nag Retries")).toInt(), 42);
    EXPECT_EQ(written.value(QStringLiteral("Preferences/DDE Server")).toString(),
              QStringLiteral("OtherClient"));
}

TEST_F(MainWindowTest, AboutOpensTheAboutBoxModallyOverTheWindow) {
    const auto window = startWindow();
    bool opened = false;
    // The click does not return until the modal box is closed, so the code that closes it must be
    // scheduled beforehand. The timer then fires inside the box's own event loop; without it the
    // test would hang.
    QTimer::singleShot(0, [&opened] {
        if (auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget())) {
            opened = true;
            box->close();
        }
    });
    QTest::mouseClick(control<QPushButton>(*window, "about"), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(window->isVisible());
}

// The desktop's notification service, played by the test on its own bus.
class NotificationService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Accepts only the Notify call and returns false for the rest, which leaves those messages
    // unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications") ||
            message.member() != QStringLiteral("Notify"))
            return false;
        // In a Notify call the arguments at positions 3 and 4 are the summary and the body; the
        // others do not matter here.
        const QList<QVariant> arguments = message.arguments();
        shown.append({arguments.value(3).toString(), arguments.value(4).toString()});
        // The reply carries the number of notifications so far as the new one's id. It is taken
        // after the append, so the first id is 1 and never 0.
        connection.send(message.createReply(QVariant::fromValue(uint(shown.size()))));
        return true;
    }
    QList<QPair<QString, QString>> shown;
};

// A pack that arrives is said on the desktop too; without a notification service nothing breaks.
TEST_F(MainWindowTest, AnArrivedPackIsSaidOnTheDesktop) {
    PeerProcess client({QStringLiteral("--service"), QStringLiteral("mIRC")});
    ASSERT_TRUE(client.isReady());
    const auto window = startWindow();
    // The event must be acknowledged even though nobody can show the notification yet; a missing
    // service may not turn into an error for the client.
    EXPECT_EQ(client.poke("PakHnd", "FILEDONE", "Zed|dcc", "").returned, 1) << "no service yet";

    NotificationService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the service name, so a caller that sees the name finds
    // something there to answer.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_EQ(client.poke("PakHnd", "FILEDONE", "Zed|dcc", "").returned, 1);
    // The notification travels over the bus and may arrive after the poke has been acknowledged,
    // so the test waits for it.
    EXPECT_TRUE(test::waitUntil([&] { return !service.shown.isEmpty(); }, 15000));
    EXPECT_EQ(service.shown.value(0), qMakePair(QStringLiteral("A pack arrived"),
                                                QStringLiteral("The pack from Zed|dcc is complete.")));
    EXPECT_EQ(client.poke("PakHnd", "FILEFAIL", "Zed|dcc", "").returned, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.shown.size(), 1) << "a failed get is only logged";
    // The service object is local to this test while the bus connection lives on, so the name and
    // the path are given back before it goes.
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

TEST_F(MainWindowTest, ClientEventsAreRefusedUntilTheStartHasFinished) {
    PeerProcess client({QStringLiteral("--service"), QStringLiteral("mIRC")});
    ASSERT_TRUE(client.isReady());
    systemClock = true;
    // The window is built by hand and not with startWindow(), because the test needs the time
    // between construction and start().
    MainWindow window(windowOptions());

    // The peer's pokes are served while the test waits for its answer on this event loop.
    auto pokeFromPeer = [&client](std::string_view data) {
        return client.poke("PakHnd", "IRCTEXT", "Zed|dcc", data);
    };
    EXPECT_EQ(pokeFromPeer("#1 5x [1.1M] a.zip").error, 0x4001u) << "busy before the start";

    window.start();
    // The bot is added first so that the offer line has an owner to be listed under.
    window.catalogue().addBot("#chan", "Zed|dcc");
    // The explicit length keeps the zero byte inside the string: 18 characters of text, the zero
    // and 7 more make 26. The window must cut the data at the zero, so the pack's text below is
    // just the first 18.
    const auto accepted = pokeFromPeer(std::string("#1 5x [1.1M] a.zip\0ignored", 26));
    EXPECT_EQ(accepted.returned, 1);
    EXPECT_EQ(accepted.error, 0u);
    ASSERT_EQ(window.catalogue().find("Zed|dcc")->packs().size(), 1u);
    EXPECT_EQ(window.catalogue().find("Zed|dcc")->packs()[0]->text, "#1 5x [1.1M] a.zip");

    EXPECT_EQ(pokeFromPeer("").returned, 1) << "names the window does not know are acknowledged too";
    EXPECT_EQ(client.poke("PakHnd", "NAGTTL", "Zed|dcc", "").returned, 1);
    // Only the end of the log is compared, as it already holds the lines written since the start.
    EXPECT_TRUE(window.log().text().ends_with("Nags timed out for Zed|dcc\r\n"));
}

} // namespace
