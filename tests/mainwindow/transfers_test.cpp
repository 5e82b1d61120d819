// The transfers beside the search, as a user sees and drives them: each request a row that
// follows what the bot answers, and the buttons that cancel, send again or move a request.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/transfersmodel.h"
#include "mainwindow/transferspanel.h"
#include "session/requestengine.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/fakeircclient.h"

#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

// Plays both sides of a transfer against a real main window: a test files requests with the
// engine, speaks as the bots, and reads the outcome from the list's cells and the commands the
// fake client collected. A request shows as a row at once, but is sent only by a later tick, so a
// bot's answer has to come after that tick. Time stands still unless a test moves the clock. The
// window, its client and its view are replaced together on each run, so pointers taken from an
// earlier run are dead.
class TransfersTest : public WindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(run());
    }
    /// Starts a window, in place of the one running, keeping its requests in `requestStore`.
    void run(const QString& requestStore = QString()) {
        // The old window is destroyed before the next is built, so two never hold the same
        // settings file and request store at once.
        window.reset();
        // The options keep a reference to the member, so it is refilled with the new window's
        // client; nothing may use it between the reset and the start.
        MainWindowOptions options = windowOptions(client);
        options.requestStore = requestStore;
        window = std::make_unique<MainWindow>(options);
        window->start();
        client->poll();
        view = control<QTreeView>(*window, "transfersView");
        ASSERT_NE(view, nullptr);
    }

    RequestEngine& engine() const { return window->session().requests(); }
    void say(const std::string& nick, const std::string& text) {
        // The length counts the terminating NUL. The event goes straight to the session's
        // dispatcher, so its effect can be checked on the next line.
        window->session().events().dispatch(makeClientEvent("IRCTEXT", nick, text.c_str(), text.size() + 1));
    }
    QString cell(int row, int column) const { return view->model()->index(row, column).data().toString(); }
    QPushButton* button(const char* name) const { return control<QPushButton>(*window, name); }
    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        // Swapping empties the client's list, so each call returns only what was sent since the
        // one before; a bare call discards it.
        lines.swap(client->commands);
        return lines;
    }

    // Being a member of the derived class, the window is destroyed before the fixture's folder,
    // prompter and clock, which it uses.
    std::unique_ptr<MainWindow> window;
    // Not owned: the window holds the client.
    FakeIrcClient* client = nullptr;
    QTreeView* view = nullptr;
};

TEST_F(TransfersTest, ARowFollowsItsRequestFromWaitingToQueuedToFailed) {
    const std::int64_t id = engine().get("Alpha|dcc", 5, "Film.mkv", std::nullopt);
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, TransfersModel::File), QStringLiteral("Film.mkv"));
    EXPECT_EQ(cell(0, TransfersModel::Bot), QStringLiteral("Alpha|dcc #5"));
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("waiting"));

    engine().tick();
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("asked"));
    say("Alpha|dcc",
        "** All Slots Full, Added you to the main queue for pack 5 (\"Film.mkv\") in position 3. To "
        "Remove yourself at a later time type \"/MSG Alpha|dcc XDCC REMOVE 5\".");
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("queued"));
    EXPECT_EQ(cell(0, TransfersModel::Position), QStringLiteral("3"));
    // This notice gives the queue's length too, so the cell changes from "3" to "2 of 4"; once
    // sending starts it is emptied.
    say("Alpha|dcc", "Queued 0h12m for \"Film.mkv\", in position 2 of 4. 0h30m or 1.2GB remaining.");
    EXPECT_EQ(cell(0, TransfersModel::Position), QStringLiteral("2 of 4"));
    say("Alpha|dcc", "** Sending you queued pack #5 (\"Film.mkv\"), which is 1.2GB. (resume supported)");
    EXPECT_EQ(cell(0, TransfersModel::Position), QString());
    say("Alpha|dcc", "** Closing Connection: DCC Timeout (180 Sec Timeout)");
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("failed"));
    EXPECT_EQ(cell(0, TransfersModel::Why), QStringLiteral("DCC Timeout (180 Sec Timeout)"));

    // A second request goes below the first.
    const std::int64_t second = engine().get("Beta|dcc", 1, "", std::nullopt);
    ASSERT_EQ(view->model()->rowCount(), 2);
    // With no file name given, the row shows the pack number instead.
    EXPECT_EQ(cell(1, TransfersModel::File), QStringLiteral("#1"));
    EXPECT_EQ(window->transfers().model().rowOf(id), 0);
    EXPECT_EQ(window->transfers().model().rowOf(second), 1);
}

TEST_F(TransfersTest, TheButtonsActOnTheChosenRequestAndOnlyWhereTheyCan) {
    const std::int64_t id = engine().get("Alpha|dcc", 5, "Film.mkv", std::nullopt);
    engine().tick();
    say("Alpha|dcc",
        "** You can only have 1 transfer at a time, Added you to the main queue in position 1. To "
        "Remove youself at a later time type \"/msg Alpha|dcc xdcc remove\".");
    // Drops the first send command, so that the next check sees only what the cancel button sends.
    sent();
    QPushButton* cancel = button("transfersCancel");
    QPushButton* retry = button("transfersRetry");
    QPushButton* another = button("transfersAnotherCopy");
    ASSERT_TRUE(cancel && retry && another);
    EXPECT_FALSE(cancel->isEnabled()) << "nothing chosen";

    window->transfers().choose(id);
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(retry->isEnabled()) << "a queued request is not sent again";
    cancel->click();
    // The bot's notice named no pack; the number in the command comes from the request.
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Alpha|dcc xdcc remove #5"});
    // Cancelling takes effect at the click, with no tick and no answer from the bot.
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("given-up"));
    EXPECT_EQ(cell(0, TransfersModel::Why), QStringLiteral("cancelled"));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(another->isEnabled());
    EXPECT_TRUE(retry->isEnabled());

    retry->click();
    clock += 2;
    engine().tick();
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Alpha|dcc xdcc send #5"});
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("asked"));
}

// Failover and the search agree on what a copy is: the same name, folded, and a size that can be
// the same; the bot with a free slot comes first.
TEST_F(TransfersTest, ARefusedRequestMovesToTheCopyTheSearchGroupsWithIt) {
    const auto lines = [this](const std::string& nick, const std::vector<std::string>& said) {
        window->catalogue().addBot("#chan", nick);
        for (const auto& line : said)
            window->session().catalogue().onChannelText(nick, line);
    };
    lines("Alpha|dcc", {"** 1 pack ** 0 of 1 slot open", "#1 5x [700M] Show.S01E01.mkv"});
    lines("Beta|dcc", {"** 1 pack ** 0 of 2 slots open, Queue: 3/10", "#4 2x [700M] show.s01e01.MKV"});
    // Pack 9 is the first choice, with the same name and size and a slot open. Pack 10 has the
    // same name, but 1.4G cannot be the 700M file.
    lines("Gamma|dcc", {"** 1 pack ** 1 of 2 slots open", "#9 1x [700M] Show.S01E01.mkv",
                        "#10 1x [1.4G] Show.S01E01.mkv"});
    // Another episode, so never a copy, whatever its size.
    lines("Delta|dcc", {"#2 9x [700M] Show.S01E02.mkv"});
    window->model().publishNow();

    const std::int64_t id = engine().get("Alpha|dcc", 1, "Show.S01E01.mkv", std::nullopt);
    engine().tick();
    // Kept at its bot by hand, the request ends there; let go again, it moves.
    window->transfers().choose(id);
    window->transfers().setFailoverOfChosen(false);
    say("Alpha|dcc", "** Invalid Pack Number, Try Again");
    EXPECT_EQ(engine().find(id)->state, RequestState::Failed);
    // Failover has to be allowed again before the second refusal, since it is at the refusal that
    // the request either ends or moves.
    window->transfers().setFailoverOfChosen(true);
    ASSERT_TRUE(engine().retry(id));
    clock += 2;
    engine().tick();
    say("Alpha|dcc", "** Invalid Pack Number, Try Again");
    // The pointer is read again after later moves, so the test relies on a move changing this
    // request in place, under the same id.
    const Request* request = engine().find(id);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->bot, "Gamma|dcc");
    EXPECT_EQ(request->pack, 9u);
    EXPECT_EQ(cell(0, TransfersModel::Why), QStringLiteral("moved from Alpha|dcc: no such pack"));
    clock += 2;
    engine().tick();
    say("Gamma|dcc", "** Invalid Pack Number, Try Again");
    EXPECT_EQ(request->bot, "Beta|dcc") << "the other copy of the same size, not the bigger file";
    clock += 2;
    engine().tick();
    say("Beta|dcc", "** Invalid Pack Number, Try Again");
    // Alpha, Gamma and Beta have each refused, and what remains differs in size or name, so the
    // request ends here.
    EXPECT_EQ(request->state, RequestState::Failed);
}

// A request outlives the window: the next run shows it again and sends it again, unfinished as it
// was; a finished one stays finished.
TEST_F(TransfersTest, RequestsComeBackInTheNextRunAndUnfinishedOnesAreSentAgain) {
    const QString store = dir.filePath(QStringLiteral("data/packhound/packhound.sqlite"));
    // Replaces the window from set-up, which was given no request store.
    run(store);
    const std::int64_t queued = engine().get("Alpha|dcc", 5, "Фильм.mkv", ByteRange{1, 2});
    const std::int64_t failed = engine().get("Beta|dcc", 1, "b.zip", std::nullopt);
    // Two ticks, with the clock moved between them, so that both requests have been asked before
    // their bots answer.
    engine().tick();
    clock += 2;
    engine().tick();
    say("Alpha|dcc",
        "** You can only have 1 transfer at a time, Added you to the main queue in position 1. To "
        "Remove youself at a later time type \"/msg Alpha|dcc xdcc remove\".");
    say("Beta|dcc", "** Invalid Pack Number, Try Again");

    run(store);
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, TransfersModel::File), QStringLiteral("Фильм.mkv"));
    // A place in the bot's queue is not carried over: the request was queued and comes back
    // waiting, to be asked afresh.
    EXPECT_EQ(cell(0, TransfersModel::State), QStringLiteral("waiting"));
    EXPECT_EQ(cell(1, TransfersModel::State), QStringLiteral("failed"));
    EXPECT_EQ(cell(1, TransfersModel::Why), QStringLiteral("no such pack"));
    sent();
    clock += 2;
    engine().tick();
    // Exactly one command: the failed request to Beta is shown but not sent.
    EXPECT_EQ(sent(), std::vector<std::string>{"/msg Alpha|dcc xdcc send #5"});
    EXPECT_EQ(window->transfers().model().rowOf(queued), 0);
    EXPECT_EQ(window->transfers().model().rowOf(failed), 1);
    // New ids follow the kept ones.
    EXPECT_GT(engine().get("Gamma|dcc", 2, "", std::nullopt), failed);
}

} // namespace
