// The catalogue kept from one run to the next in the real main window: brought back at start,
// written when the window closes through "E&xit", a broken file put aside, and a write that fails
// leaving the file kept before.

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/offerlistfile.h"
#include "mainwindow/activitylog.h"
#include "mainwindow/mainwindow.h"
#include "session/session.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/printers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace packhound;

namespace {

constexpr const char* kReady = "Packhound is ready for action!\r\n";

// Two bots and a nick that the default "Bot List" does not take, as a file written at an exit.
const QByteArray kKept = "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n"
                         "IRCTEXT\r\nAmy|dcc\r\n#2 #2 1x [1M] b.zip\r\n"
                         "IRCJOIN\r\nchatterbox\r\nUNKNOWN\r\n"
                         "IRCTEXT\r\nchatterbox\r\n#1 #1 9x [9M] not.zip\r\n"
                         "IRCJOIN\r\nZed|dcc\r\n^HIGHLIGHT^\r\n"
                         "IRCTEXT\r\nZed|dcc\r\n#-2 ** 3 packs ** 1 of 2 slots open\r\n"
                         "IRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] a.zip\r\n";

class CatalogueStoreTest : public test::WindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        // A folder that does not exist yet, as the user's data folder at the first start.
        catalogueStore = dir.filePath(QStringLiteral("data/packhound/catalogue.pax"));
    }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    static void write(const QString& file, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QStringList filesBeside(const QString& file) {
        return QFileInfo(file).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QByteArray saved(const MainWindow& window) {
        std::ostringstream out;
        writeOfferList(out, window.catalogue());
        return QByteArray::fromStdString(out.str());
    }
    static std::vector<std::pair<int, std::string>> packs(const MainWindow& window, const std::string& nick) {
        std::vector<std::pair<int, std::string>> out;
        if (const Bot* bot = window.catalogue().find(nick)) {
            for (const auto& p : bot->packs())
                out.emplace_back(p->number, p->text);
        }
        return out;
    }
    static std::vector<std::string> nicks(const MainWindow& window) {
        std::vector<std::string> out;
        for (const auto& [nick, bot] : window.catalogue().bots())
            out.push_back(nick);
        return out;
    }
    /// A bot found in a channel that answers with its list.
    static void answer(MainWindow& window, const std::string& nick, const std::vector<std::string>& lines) {
        window.session().catalogue().onUserJoined("#chan", nick);
        for (const auto& line : lines)
            window.session().catalogue().onChannelText(nick, line);
    }
    void pressExit(MainWindow& window) {
        QTest::mouseClick(control<QAbstractButton>(window, "exit"), Qt::LeftButton, {},
                          control(window, "exit")->rect().center());
    }
};

TEST_F(CatalogueStoreTest, AtStartTheKeptBotsComeBackByLoadsRulesAndTheLogSaysHowMany) {
    struct Case {
        const char* what;
        std::optional<QByteArray> file;
        std::vector<std::string> nicks;
        std::string logged;
    } cases[] = {
        {"bots of the Bot List only",
         kKept,
         {"Amy|dcc", "Zed|dcc"},
         "Restored 2 bots from the catalogue kept at the last exit.\r\n"},
        {"one bot",
         "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n",
         {"Amy|dcc"},
         "Restored 1 bot from the catalogue kept at the last exit.\r\n"},
        {"an empty catalogue",
         QByteArray(),
         {},
         "Restored no bots from the catalogue kept at the last exit.\r\n"},
        {"the first start", std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(catalogueStore);
        if (c.file) {
            ASSERT_NO_FATAL_FAILURE(write(catalogueStore, *c.file));
        }
        const auto window = startWindow();
        EXPECT_EQ(nicks(*window), c.nicks);
        EXPECT_EQ(window->log().text(), kReady + c.logged) << "the ready line comes first";
        EXPECT_EQ(contents(catalogueStore), c.file.value_or("(missing)")) << "the start only reads";
    }
}

TEST_F(CatalogueStoreTest, ExitKeepsTheCatalogueAndTheNextStartBringsItBack) {
    {
        const auto window = startWindow();
        answer(*window, "Zed|dcc",
               {"** 3 packs ** 1 of 2 slots open", "#1 5x [1.1M] a.zip", "^- the first file",
                "Total Offered: 1 MB", "** Sending you pack #1 (\"a.zip\"), which is on its way."});
        answer(*window, "Amy|dcc", {"#2 1x [1M] b.zip"});

        scripted.queueAnswer(Prompter::Answer::No);
        pressExit(*window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(contents(catalogueStore), "(missing)") << "nothing is written while the window stays";

        const QByteArray expected = saved(*window);
        scripted.queueAnswer(Prompter::Answer::Yes);
        pressExit(*window);
        EXPECT_FALSE(window->isVisible());
        ASSERT_EQ(scripted.shown.size(), 2u) << "no question but the close question";
        EXPECT_EQ(scripted.shown[1].text, "Exit Packhound?");
        EXPECT_EQ(contents(catalogueStore), expected);
        EXPECT_EQ(filesBeside(catalogueStore), QStringList{QStringLiteral("catalogue.pax")});
    }

    const auto again = startWindow();
    EXPECT_EQ(nicks(*again), (std::vector<std::string>{"Amy|dcc", "Zed|dcc"}));
    EXPECT_EQ(packs(*again, "Zed|dcc"),
              (std::vector<std::pair<int, std::string>>{{-2, "** 3 packs ** 1 of 2 slots open"},
                                                        {1, "#1 5x [1.1M] a.zip"},
                                                        {-1, "^- the first file"},
                                                        {-3, "Total Offered: 1 MB"}}));
    EXPECT_EQ(again->log().text(),
              std::string(kReady) + "Restored 2 bots from the catalogue kept at the last exit.\r\n");
}

TEST_F(CatalogueStoreTest, ABrokenFileIsMovedAsideAndTheCatalogueStartsEmpty) {
    const QString aside = catalogueStore + QStringLiteral(".broken");
    const auto message = [this](const QString& to) {
        return "The catalogue kept at the last exit, \"" + catalogueStore.toStdString() +
               "\", cannot be read as an offer list; it was moved aside to \"" + to.toStdString() +
               "\", and the catalogue starts empty.\r\n";
    };
    struct Case {
        const char* what;
        QByteArray bytes; // a folder where there are none
    } cases[] = {
        {"text that names no client event", "my notes\nabout bots\n\n"},
        {"binary bytes", QByteArray("\x7f"
                                    "ELF\x02\x01\x01\x00\x00\xff\xfe\r\n\x00",
                                    14)},
        {"a folder", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).removeRecursively());
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(catalogueStore));
        } else {
            ASSERT_NO_FATAL_FAILURE(write(catalogueStore, c.bytes));
        }

        const auto window = startWindow();
        EXPECT_TRUE(window->catalogue().bots().empty());
        EXPECT_EQ(window->log().text(), kReady + message(aside));
        EXPECT_EQ(QFileInfo(aside).isDir(), c.bytes.isEmpty());
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(contents(aside), c.bytes);
        }

        // The next exit writes a new file and leaves the broken one where it was put.
        answer(*window, "Zed|dcc", {"#1 5x [1.1M] a.zip"});
        scripted.queueAnswer(Prompter::Answer::Yes);
        window->requestClose();
        EXPECT_EQ(contents(catalogueStore),
                  "IRCJOIN\r\nZed|dcc\r\nUNKNOWN\r\nIRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] a.zip\r\n");
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(contents(aside), c.bytes);
        }
    }

    // A second broken file does not take the place of the first.
    ASSERT_NO_FATAL_FAILURE(write(catalogueStore, "still no list\n"));
    const auto window = startWindow();
    const QString second = catalogueStore + QStringLiteral(".broken-2");
    EXPECT_EQ(window->log().text(), kReady + message(second));
    EXPECT_EQ(contents(second), "still no list\n");
    EXPECT_TRUE(QFileInfo(aside).isDir());
}

TEST_F(CatalogueStoreTest, AWriteThatFailsKeepsTheFileKeptBeforeAndAsksBeforeExiting) {
    const QByteArray before = "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n";
    ASSERT_NO_FATAL_FAILURE(write(catalogueStore, before));
    const auto window = startWindow();
    std::vector<std::string> lines;
    for (int n = 1; n <= 40; ++n)
        lines.push_back("#" + std::to_string(n) + " 1x [1M] file-number-" + std::to_string(n) + ".zip");
    answer(*window, "Zed|dcc", lines);
    const std::string question =
        "Unable to keep the catalogue in \"" + catalogueStore.toStdString() +
        "\" for the next start; the one kept before stays as it was. Make sure nothing "
        "is write protected and the disk isn't full. Exit anyway?";

    // No keeps the window open, so the user can save the catalogue elsewhere; Yes closes it all the
    // same. Either way the file kept before stays whole, with no piece of the new one beside it.
    for (const Prompter::Answer anyway : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        SCOPED_TRACE(anyway == Prompter::Answer::Yes ? "exit anyway" : "stay");
        scripted.shown.clear();
        scripted.queueAnswer(Prompter::Answer::Yes);
        scripted.queueAnswer(anyway);
        {
            const test::FileSizeLimit full(static_cast<rlim_t>(before.size() + 100));
            pressExit(*window);
        }
        ASSERT_EQ(scripted.shown.size(), 2u);
        EXPECT_EQ(scripted.shown[1].text, question);
        EXPECT_EQ(scripted.shown[1].caption, "Packhound");
        EXPECT_EQ(scripted.shown[1].icon, Prompter::Icon::Warning);
        EXPECT_EQ(scripted.shown[1].buttons, Prompter::Buttons::YesNo);
        EXPECT_EQ(window->isVisible(), anyway == Prompter::Answer::No);
        EXPECT_EQ(contents(catalogueStore), before);
        EXPECT_EQ(filesBeside(catalogueStore), QStringList{QStringLiteral("catalogue.pax")});
    }
}

// The kept file is Packhound's own: a link put in its place, by whatever means, is replaced by the
// file at the next exit, never written through into the file it names.
TEST_F(CatalogueStoreTest, ALinkInPlaceOfTheKeptFileIsReplacedAndWhatItNamesLeftAlone) {
    const QString named = dir.filePath(QStringLiteral("elsewhere/notes.txt"));
    const std::optional<QByteArray> cases[] = {QByteArray("my own notes\n"), std::nullopt};
    for (const std::optional<QByteArray>& before : cases) {
        SCOPED_TRACE(before ? "a file of the user's" : "a name that nothing holds");
        ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).removeRecursively());
        QFile::remove(named);
        const auto window = startWindow();
        answer(*window, "Zed|dcc", {"#1 5x [1.1M] a.zip"});
        if (before) {
            ASSERT_NO_FATAL_FAILURE(write(named, *before));
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(catalogueStore).absolutePath()));
        ASSERT_TRUE(QFile::link(named, catalogueStore));

        scripted.queueAnswer(Prompter::Answer::Yes);
        window->requestClose();
        EXPECT_FALSE(QFileInfo(catalogueStore).isSymLink());
        EXPECT_EQ(contents(catalogueStore),
                  "IRCJOIN\r\nZed|dcc\r\nUNKNOWN\r\nIRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] a.zip\r\n");
        EXPECT_EQ(contents(named), before.value_or("(missing)"));
        EXPECT_EQ(filesBeside(catalogueStore), QStringList{QStringLiteral("catalogue.pax")});
    }
}

} // namespace
