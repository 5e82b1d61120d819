// Asking bots and getting packs from the tree: the command lines the client receives, the log
// lines, and when "&Ask" and "&Get" can be used. The peer program plays the IRC client.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "clientlink/ircclient.h"
#include "mainwindow/activitylog.h"
#include "mainwindow/bottree.h"
#include "mainwindow/requests.h"
#include "settings/settings.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/fakeircclient.h"
#include "tests/support/signalwaiter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QTreeView>

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// Fills bots with offer lines, picks entries in the window's tree, presses Ask, Get or Enter, and
// compares what reached the client, what the log gained and which buttons are enabled. A test gets
// its bot from offeringBot, which also publishes the model, because the indexes passed to select
// must already exist. The client at the other end is a separate peer process where the raw message
// matters and an in-process fake where the command is enough. Waiting times pass only when a test
// moves the fixture's clock.
const std::vector<std::string> kOfferLines = {
    "** 2 packs ** 1 of 2 slots open",
    "-= Welcome =-",
    "#5 3x [1.1M] e.zip",
    "#12 1x [10K] readme.txt",
    "Total Offered: 1.1 MB Total Transferred: 3.3 MB",
};

class RequestsTest : public WindowFixture {
protected:
    // Object names by which control() finds the two buttons in the window.
    static constexpr const char* AskId = "ask";
    static constexpr const char* GetId = "get";

    /// A bot of the window with the offer lines above, its entry expanded so its lines show.
    Bot& offeringBot(MainWindow& window, const std::string& nick = "Zed|dcc") {
        // The bot has to exist first: the lines that follow are matched to it by nick alone,
        // without the channel.
        Bot& bot = window.catalogue().addBot("#chan", nick);
        for (const std::string& line : kOfferLines)
            window.session().catalogue().onChannelText(nick, line);
        bot.setExpanded(true);
        // Callers ask for indexes of the bot and its lines as soon as this returns, so the model
        // is brought up to date here.
        window.model().publishNow();
        return bot;
    }

    // The two short overloads look the index up at the moment of selecting, so a bot or line that
    // has moved since is still found.
    static void select(MainWindow& window, const Bot& bot) { select(window, window.model().indexOf(bot)); }
    static void select(MainWindow& window, const Pack& line) { select(window, window.model().indexOf(line)); }
    static void select(MainWindow& window, const QModelIndex& item) {
        QTreeView* tree = control<QTreeView>(window, "botTree");
        // With the selection emptied first, choosing the entry that is already selected still
        // passes through "nothing selected" and so counts as a change.
        tree->clearSelection();
        tree->setCurrentIndex(item);
    }
    static const Pack& packNumbered(const Bot& bot, int number) {
        // Searches by the number in the line, not by position: "#5" is the third line of the bot
        // but is found with 5.
        for (const auto& pack : bot.packs()) {
            if (pack->number == number)
                return *pack;
        }
        // The result is a reference, so there is no null to return; the exception makes the
        // running test fail instead.
        throw std::logic_error("no such pack");
    }
    // Sends a mouse press and release to the middle of the button. A disabled button ignores them
    // without any error, so a test has to check an effect to know that the click counted.
    static void click(MainWindow& window, const char* name) {
        auto* button = control<QAbstractButton>(window, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    static bool enabled(MainWindow& window, const char* name) { return control(window, name)->isEnabled(); }
};

// Each row starts a window on its settings, clicks one button for the selected entry and looks at
// what the client received and what the log says.
TEST_F(RequestsTest, ButtonsSendTheLinesTheSettingsMake) {
    // The process id in the name keeps test programs that run at the same time from talking to
    // each other's peer.
    const std::string service = "client-" + std::to_string(QCoreApplication::applicationPid());
    PeerProcess client({QStringLiteral("--service"), QString::fromStdString(service)});
    ASSERT_TRUE(client.isReady());
    // The defaults describe an ask with nags on and ten retries; a row names just what differs.
    // Designated initializers must follow the order of these members.
    struct Case {
        const char* what;
        QString listCommand = QStringLiteral("/msg %bot% xdcc list");
        QString getCommand = QStringLiteral("/msg %bot% xdcc send #%pack%");
        int enableNags = 1;
        int nagRetries = 10;
        std::optional<int> pack = std::nullopt; // none: the bot itself is selected
        std::string line;
        std::string logged;
    };
    // The size has to match the slots filled below: one left blank would run as an ask that
    // expects an empty line.
    std::vector<Case> cases(7);
    cases[0] = {.what = "ask by default",
                .line = "/msg Zed|dcc xdcc list",
                .logged = "Asking Zed|dcc for a packlist.\r\n"};
    // The placeholder becomes nothing but the space before it stays, hence the blank at the end of
    // the expected line.
    cases[1] = {.what = "\"%pack%\" in the list command is left empty",
                .listCommand = QStringLiteral("/msg %bot% xdcc list %pack%"),
                .line = "/msg Zed|dcc xdcc list ",
                .logged = "Asking Zed|dcc for a packlist.\r\n"};
    // The 10 is the default of nagRetries in this table; the 180 is not set by any row and is the
    // same wherever nags are used.
    cases[2] = {.what = "get with nags",
                .pack = 5,
                .line = "/pknag Zed|dcc #5 10 180",
                .logged = "Getting pack #5 from Zed|dcc.\r\n"};
    // Enable Nags counts as on for 2 as well as for 1. A get command that no one would mistake
    // shows that it plays no part here.
    cases[3] = {.what = "nags on whatever the number, get command unused",
                .getCommand = QStringLiteral("/nothing"),
                .enableNags = 2,
                .pack = 12,
                .line = "/pknag Zed|dcc #12 10 180",
                .logged = "Getting pack #12 from Zed|dcc.\r\n"};
    cases[4] = {.what = "get without nags",
                .enableNags = 0,
                .pack = 5,
                .line = "/msg Zed|dcc xdcc send #5",
                .logged = "Getting pack #5 from Zed|dcc.\r\n"};
    // The pack number is not appended when the command has no place for it, yet the log still
    // names pack #12.
    cases[5] = {.what = "get command without \"%pack%\"",
                .getCommand = QStringLiteral("/msg %bot% xdcc send"),
                .enableNags = 0,
                .pack = 12,
                .line = "/msg Zed|dcc xdcc send",
                .logged = "Getting pack #12 from Zed|dcc.\r\n"};
    // Zero retries outweigh Enable Nags being on, so the line is the same as in the row with nags
    // off.
    cases[6] = {.what = "nags on without retries: the get command",
                .nagRetries = 0,
                .pack = 5,
                .line = "/msg Zed|dcc xdcc send #5",
                .logged = "Getting pack #5 from Zed|dcc.\r\n"};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings go in before the window starts on them. Each row writes the same five keys,
        // so nothing is left over from the row before.
        store(QStringLiteral("DDE Server"), QString::fromStdString(service));
        store(QStringLiteral("List Command"), c.listCommand);
        store(QStringLiteral("Get Command"), c.getCommand);
        store(QStringLiteral("Enable Nags"), c.enableNags);
        store(QStringLiteral("Nag Retries"), c.nagRetries);
        const auto window = startWindow();
        Bot& bot = offeringBot(*window);
        // Starting the window logs a line of its own; remembering the length lets the comparison
        // below see only what the click added.
        const std::size_t logBefore = window->log().text().size();
        // One peer serves all seven rows and its count keeps growing, so the expectation is
        // relative to this value.
        const int received = client.received();

        select(*window,
               c.pack ? window->model().indexOf(packNumbered(bot, *c.pack)) : window->model().indexOf(bot));
        click(*window, c.pack ? GetId : AskId);

        // Commands go to the client from the link's own thread, so the click does not wait for them.
        ASSERT_TRUE(waitUntil([&] { return window->client()->isIdle(); }, 15000));
        // Fatal on purpose: without a new message, last() below would be the line of the previous
        // row. It also rules out a click that sends twice.
        ASSERT_EQ(client.received(), received + 1);
        // The command travels with its terminating zero byte as part of the data, which the rows
        // leave out of their expected text.
        EXPECT_EQ(client.pokes().last(), (PeerPoke{"COMMAND", "item", c.line + '\0'}));
        EXPECT_EQ(window->log().text().substr(logBefore), c.logged);
        // An ask stamps the bot with the current clock; getting a pack leaves the stamp at 0, so
        // it does not start the waiting time for asking.
        EXPECT_EQ(bot.askedAt(), c.pack ? 0 : clock);
    }
}

TEST_F(RequestsTest, GetIsEnabledForNumberedPacksOnly) {
    const auto window = startWindow();
    Bot& bot = offeringBot(*window);
    // Five lines must have become five entries, in order, before positions 0, 1 and the last can
    // stand for header, note and summary.
    ASSERT_EQ(bot.packs().size(), kOfferLines.size());
    struct Case {
        const char* what;
        QModelIndex item;
        bool ask, get;
    } cases[] = {
        {"header", window->model().indexOf(*bot.packs()[0]), false, false},
        {"note", window->model().indexOf(*bot.packs()[1]), false, false},
        {"pack 5", window->model().indexOf(packNumbered(bot, 5)), false, true},
        {"pack 12", window->model().indexOf(packNumbered(bot, 12)), false, true},
        {"summary", window->model().indexOf(*bot.packs().back()), false, false},
        {"the bot", window->model().indexOf(bot), true, false},
    };
    for (const Case& c : cases) {
        select(*window, c.item);
        EXPECT_EQ(enabled(*window, AskId), c.ask) << c.what;
        EXPECT_EQ(enabled(*window, GetId), c.get) << c.what;
    }
    // Clearing the selection does not clear the tree's current index, so this shows that the
    // buttons go by what is selected.
    control<QTreeView>(*window, "botTree")->clearSelection();
    EXPECT_FALSE(enabled(*window, AskId));
    EXPECT_FALSE(enabled(*window, GetId));
}

TEST_F(RequestsTest, ABotCanBeAskedByHandOnceIn120SecondsAndAfterANewSelection) {
    const auto window = startWindow();
    Bot& bot = offeringBot(*window);
    const Pack& line = *bot.packs()[0];

    // The wait must be longer than 120 seconds: at 100 seconds there are 21 left, since 120 is
    // still too soon and 121 is enough. That is where the "21 s" of the tip comes from.
    bot.markAsked(clock - 100);
    select(*window, bot);
    EXPECT_FALSE(enabled(*window, AskId)) << "asked 100 seconds ago";
    // Greyed, it says when it comes back.
    EXPECT_EQ(control(*window, AskId)->toolTip(),
              QStringLiteral(
                  "Zed|dcc was asked a moment ago; it can be asked again in 21 s, once it is selected anew"));

    // The button is not re-evaluated as time passes, only when the selection changes, so the 121st
    // second alone does not enable it.
    clock += 21;
    EXPECT_FALSE(enabled(*window, AskId)) << "time alone changes nothing";
    // Going to a pack line and back is what makes the bot a new selection.
    select(*window, line);
    select(*window, bot);
    EXPECT_TRUE(enabled(*window, AskId)) << "asked 121 seconds ago";
    EXPECT_EQ(control(*window, AskId)->toolTip(), QString::fromLatin1(Requests::kAskTip));

    click(*window, AskId);
    // No waiting for the client here: the stamp is set within the click, before the command has
    // been delivered.
    EXPECT_EQ(bot.askedAt(), clock);
    EXPECT_FALSE(enabled(*window, AskId)) << "asked just now";
    // After a click the tip names no seconds, unlike the tip of a bot that was selected too early.
    EXPECT_EQ(control(*window, AskId)->toolTip(),
              QStringLiteral("Asked; select the bot anew to ask it again"));
    clock += 500;
    EXPECT_FALSE(enabled(*window, AskId)) << "until the selection changes";
    select(*window, line);
    select(*window, bot);
    EXPECT_TRUE(enabled(*window, AskId));
}

// A sweep puts the bots in order; that is no new selection, and "&Ask" must not come back by itself.
TEST_F(RequestsTest, ReSortingTheTreeKeepsTheSelectionAndLeavesTheButtonsAlone) {
    const auto window = startWindow();
    auto* tree = control<QTreeView>(*window, "botTree");
    Bot& zed = offeringBot(*window);
    select(*window, zed);
    click(*window, AskId);
    ASSERT_FALSE(enabled(*window, AskId));
    // Well past the 120 seconds, so an accidental reselection during the sort would enable the
    // button and be caught below.
    clock += 500;
    // "Amy" sorts before "Zed", which pushes the selected bot from row 0 to row 1.
    offeringBot(*window, "Amy|dcc");
    window->botTree().sortBots();
    window->model().publishNow();
    // Guards the checks that follow; if nothing had moved they would pass without proving
    // anything.
    ASSERT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("Amy|dcc")) << "the bots moved";
    EXPECT_FALSE(enabled(*window, AskId)) << "asked, and the user has not chosen again";
    EXPECT_EQ(tree->currentIndex(), window->model().indexOf(zed));
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList{window->model().indexOf(zed)});

    // A pack line of a bot that moves stays selected with its button, and nothing is selected
    // that was not.
    const Pack& pack = packNumbered(zed, 5);
    select(*window, pack);
    // "Bob" lands between "Amy" and "Zed", so Zed moves once more, this time with one of its child
    // lines selected.
    window->catalogue().addBot("#chan", "Bob|dcc");
    window->botTree().sortBots();
    window->model().publishNow();
    // The index is looked up again after the move, because a plain QModelIndex taken earlier would
    // hold the old position.
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList{window->model().indexOf(pack)});
    EXPECT_TRUE(enabled(*window, GetId));
    tree->clearSelection();
    window->catalogue().addBot("#chan", "Abe|dcc");
    window->botTree().sortBots();
    window->model().publishNow();
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(enabled(*window, GetId));
}

// A style that says what a desktop with single-click activation says.
class SingleClickActivation final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only this one hint is answered here; the rest go to the proxied style, so the tree
        // otherwise looks and behaves as before.
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Enter on a pack requests it as "&Get" does; on any other entry, and a click or a double-click
// anywhere, requests nothing.
TEST_F(RequestsTest, EnterOnAPackGetsItAndNothingElseDoes) {
    // The window owns the fake; this pointer only looks at it and is valid while the window lives.
    test::FakeIrcClient* client = nullptr;
    MainWindowOptions options = windowOptions();
    // Replaces the making of the real client. The pointer is taken before the ownership is handed
    // over, and the lambda refers to the local variable, which is declared before the window and
    // so outlives it.
    options.makeClient = [&client](const Settings&, IrcClient::Log, ClientTimeouts) {
        auto fake = std::make_unique<test::FakeIrcClient>();
        client = fake.get();
        return fake;
    };
    MainWindow window(options);
    window.start();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Bot& bot = offeringBot(window);
    auto* tree = control<QTreeView>(window, "botTree");
    tree->setFocus();
    const auto enter = [&](const QModelIndex& row) {
        select(window, row);
        QTest::keyClick(tree, Qt::Key_Return);
    };

    enter(window.model().indexOf(packNumbered(bot, 5)));
    // This test stores no nag settings, so 10 and 180 come from the defaults.
    EXPECT_EQ(client->commands, std::vector<std::string>{"/pknag Zed|dcc #5 10 180"});
    enter(window.model().indexOf(*bot.packs()[0]));
    enter(window.model().indexOf(bot));
    const QModelIndex twelve = window.model().indexOf(packNumbered(bot, 12));
    select(window, twelve);
    // Mouse events of an item view go to its viewport, and visualRect is in viewport coordinates,
    // so the two belong together.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(twelve).center());
    EXPECT_EQ(client->commands.size(), 1u) << "a header, the bot and a double-click request nothing";
    EXPECT_TRUE(window.isVisible()) << "Enter does not close the window";

    // A desktop that activates items on a single click (a KDE setting): a click only selects.
    SingleClickActivation singleClick;
    tree->setStyle(&singleClick);
    // Makes sure the tree really reports the hint, otherwise the click below would pass for the
    // wrong reason.
    ASSERT_TRUE(tree->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, tree));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(twelve).center());
    EXPECT_EQ(tree->selectionModel()->selectedIndexes().value(0), twelve);
    EXPECT_EQ(client->commands.size(), 1u) << "a single click requests nothing";
    // The keypad key is Key_Enter, a different code from Key_Return, and pack 12 is still selected
    // from the click.
    QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(client->commands.back(), "/pknag Zed|dcc #12 10 180") << "the keypad's Enter gets it";
    // setStyle does not take ownership, and the style object is destroyed before the window, so
    // the tree has to let go of it here.
    tree->setStyle(nullptr);
}

// Clearing or loading forgets the selection without the view saying so; the buttons must follow,
// and a bot that takes the place of the old one is a new choice.
TEST_F(RequestsTest, AnEmptiedCatalogueLeavesNoButtonOnAndTheNextChoiceCounts) {
    const auto window = startWindow();
    select(*window, packNumbered(offeringBot(*window), 5));
    ASSERT_TRUE(enabled(*window, GetId));
    // The buttons are checked straight after, without publishing the model, so they have to follow
    // the clearing itself. The bot and packs used so far are gone from here on.
    window->catalogue().clear();
    EXPECT_FALSE(enabled(*window, GetId));
    EXPECT_FALSE(enabled(*window, AskId));

    clock += 500;
    select(*window, offeringBot(*window));
    EXPECT_TRUE(enabled(*window, AskId));
    window->catalogue().clear();
    EXPECT_FALSE(enabled(*window, AskId));
    select(*window, offeringBot(*window));
    EXPECT_TRUE(enabled(*window, AskId)) << "the same nick anew is a new entry";
}

// Nicks reach the collection from outside; one that would change what the command line does is
// never sent, even when something put it there directly.
TEST_F(RequestsTest, NicksThatAreNoPlainNickAreNotSent) {
    const std::string service = "client-" + std::to_string(QCoreApplication::applicationPid());
    PeerProcess client({QStringLiteral("--service"), QString::fromStdString(service)});
    ASSERT_TRUE(client.isReady());
    store(QStringLiteral("DDE Server"), QString::fromStdString(service));
    const auto window = startWindow();
    // Each nick would alter the command in its own way: extra words, a line break that begins a
    // second command, and a comma that adds a second recipient.
    for (const char* nick : {"Zed|dcc xdcc send #1", "Zed|dcc\r\n/quit", "Zed|dcc,ChanServ"}) {
        Bot& bot = offeringBot(*window, nick);
        select(*window, bot);
        click(*window, AskId);
        select(*window, packNumbered(bot, 5));
        click(*window, GetId);
        // Refusing comes before stamping: a bot whose command was not sent does not count as
        // asked.
        EXPECT_EQ(bot.askedAt(), 0) << nick;
    }
    EXPECT_EQ(client.received(), 0);
    // The log holds the greeting alone, so neither an "Asking" nor a "Getting" line is written for
    // a refused nick.
    EXPECT_EQ(window->log().text(), "Packhound is ready for action!\r\n");
}

} // namespace
