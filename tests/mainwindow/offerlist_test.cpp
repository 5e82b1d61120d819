// "&Save" and "&Load" in the real main window: the file chooser, the files on disk, the messages,
// and what happens to the catalogue.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/printers.h"
#include "widgets/controlid.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace packhound;

namespace {

// Clicks "save" and "load" in a started window and checks the outcome at both ends: the bytes on
// disk and the rows in the tree. `scripted` takes the user's place: a test queues the path that
// the file chooser will return, clicks, then reads the recorded proposals and messages. Bots enter
// through the catalogue and the session, and the model has to publish before the tree shows them.
constexpr const char* kFilters = "Offerlist Files (*.pax);;Text Files (*.txt);;All Files (*)";

class OfferListTest : public test::StartedWindowFixture {
protected:
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    /// A named pipe that nobody writes to.
    std::string fifo() const {
        // mkfifo() fails when the name is already taken, so this succeeds once per directory; the
        // table that uses it calls it once, while it is being built.
        const std::string made = path("pipe.pax");
        EXPECT_EQ(::mkfifo(made.c_str(), 0600), 0);
        return made;
    }
    void press(const char* name) { QTest::mouseClick(control<QPushButton>(*window, name), Qt::LeftButton); }
    // The path has to be queued before the click, because the chooser asks for it while the click
    // is still being handled. When press() returns, the file has been written or a message
    // recorded.
    void save(const std::string& file) {
        scripted.queueFile(file);
        press("save");
    }
    void load(const std::string& file) {
        scripted.queueFile(file);
        press("load");
    }
    static QByteArray contents(const std::string& file) {
        QFile f(QString::fromStdString(file));
        // "(missing)" keeps a file that cannot be opened apart from an empty one; without it, the
        // check that an empty catalogue saves zero bytes would pass with no file at all.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    static void write(const std::string& file, const QByteArray& bytes) {
        // The file is closed and its buffer flushed when `f` goes out of scope, so the bytes are
        // in place before the next click. A failing ASSERT leaves only this helper, not the test.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The bot has to exist before its lines are fed in by nick, as channel text would arrive.
    // Publishing at once puts the rows in the tree without waiting for the model.
    Bot& bot(const std::string& nick, const std::vector<std::string>& lines) {
        Bot& added = window->catalogue().addBot("#chan", nick);
        for (const auto& line : lines)
            window->session().catalogue().onChannelText(nick, line);
        window->model().publishNow();
        return added;
    }
    // Reads the tree's model rather than the catalogue, so it also shows that a change was
    // published.
    QStringList topLevel() const {
        QStringList nicks;
        for (int i = 0; i < tree->model()->rowCount(); ++i)
            nicks.append(tree->model()->index(i, 0).data().toString());
        return nicks;
    }
};

TEST_F(OfferListTest, BothChoosersProposeTheNameAndFiltersAndCancellingDoesNothing) {
    bot("Zed|dcc", {"#1 5x [1.1M] a.zip"});
    press("save");
    press("load");
    // No file is queued, so both choosers are cancelled. The count comes first because the loop
    // would pass without comparing anything if there were no proposals.
    ASSERT_EQ(scripted.proposals.size(), 2u);
    for (const auto& [name, filters] : scripted.proposals) {
        EXPECT_EQ(name, "PakHnd.pax");
        EXPECT_EQ(filters, kFilters);
    }
    EXPECT_TRUE(scripted.shown.empty());
    EXPECT_EQ(topLevel(), QStringList{QStringLiteral("Zed|dcc")});
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pax")}).isEmpty());
}

TEST_F(OfferListTest, SaveWritesTheRecordsAndLeavesTheCatalogueWorking) {
    Bot& zed = bot("Zed|dcc", {"** 3 packs ** 1 of 2 slots open", "#1 5x [1.1M] a.zip"});
    // The user marks the bot with a double-click.
    const QPoint at = tree->visualRect(window->model().indexOf(zed)).center();
    tree->setCurrentIndex(window->model().indexOf(zed));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    bot("amy-mp3", {});

    save(path("PakHnd.pax"));
    // A record is three CRLF lines: event, nick, data. A join carries ^HIGHLIGHT^ for the marked
    // bot and UNKNOWN for the other. A text carries the pack's number and then the line as
    // received: -2 for the header line, and "#1 #1 5x" for pack 1, whose own text already begins
    // with "#1".
    const QByteArray expected = "IRCJOIN\r\nZed|dcc\r\n^HIGHLIGHT^\r\n"
                                "IRCTEXT\r\nZed|dcc\r\n#-2 ** 3 packs ** 1 of 2 slots open\r\n"
                                "IRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] a.zip\r\n"
                                "IRCJOIN\r\namy-mp3\r\nUNKNOWN\r\n";
    EXPECT_EQ(contents(path("PakHnd.pax")), expected);
    EXPECT_TRUE(scripted.shown.empty());

    // Saving again over the file gives the same bytes, and the bots still take their lines.
    write(path("again.pax"), QByteArray(10000, 'x'));
    // The 10000 bytes already there are longer than the new contents, so a save that did not
    // truncate would leave a tail of x's.
    save(path("again.pax"));
    EXPECT_EQ(contents(path("again.pax")), expected);
    window->session().catalogue().onChannelText("Zed|dcc", "#2 1x [1M] b.zip");
    // The header line counts as a pack too: header, #1 and the new #2 make three, and the tree has
    // a row for each.
    EXPECT_EQ(zed.packs().size(), 3u);
    window->model().publishNow();
    EXPECT_EQ(tree->model()->rowCount(window->model().indexOf(zed)), 3);

    window->catalogue().clear();
    save(path("empty.pax"));
    EXPECT_EQ(contents(path("empty.pax")), QByteArray());
}

// Through the window's own joining: the "Bot List" in force decides which bots come back, and
// those that do come back as they were saved.
TEST_F(OfferListTest, LoadBringsBackTheSavedBotsThatTheBotListTakes) {
    Bot& zed = bot("Zed|dcc", {"** 2 packs ** 1 of 2 slots open", "#1 5x [1.1M] a.zip", "^- the first file",
                               "-= welcome =-", "Total Offered: 3.1 MB"});
    zed.setMarked(true);
    bot("amy-mp3", {"#7 1x [2M] song.mp3"});
    bot("plainnick", {"#1 1x [1M] x.zip"});
    // find() gives null for a nick the catalogue does not hold and the result is used unchecked,
    // so call this only for bots that are present.
    const auto packsOf = [this](const std::string& nick) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& p : window->catalogue().find(nick)->packs())
            out.emplace_back(p->number, p->text);
        return out;
    };
    // Copied before the load, which replaces the bots in the catalogue; after it, look them up
    // again by nick instead of using `zed`.
    const auto zedPacks = packsOf("Zed|dcc");
    const auto picture = [this] {
        QStringList rows;
        const QAbstractItemModel& model = *tree->model();
        // A std::function, because a lambda declared with auto cannot call itself by name. It
        // walks depth first and indents two spaces per level, so the description below pack #1
        // ends up at four.
        const std::function<void(const QModelIndex&, const QString&)> add = [&](const QModelIndex& parent,
                                                                                const QString& indent) {
            for (int i = 0; i < model.rowCount(parent); ++i) {
                const QModelIndex index = model.index(i, 0, parent);
                QString row = indent + index.data().toString();
                if (index.data(Qt::FontRole).value<QFont>().bold())
                    row += QStringLiteral(" (bold)");
                rows.append(row);
                add(index, indent + QStringLiteral("  "));
            }
        };
        add(QModelIndex(), QString());
        return rows;
    };
    save(path("PakHnd.pax"));

    load(path("PakHnd.pax"));
    EXPECT_TRUE(scripted.shown.empty());
    // Rows follow the tree's order, not the order of arrival: "-= welcome =-" came after #1 but
    // stands above it.
    EXPECT_EQ(
        picture(),
        (QStringList{QStringLiteral("Zed|dcc (bold)"), QStringLiteral("  ** 2 packs ** 1 of 2 slots open"),
                     QStringLiteral("  -= welcome =-"), QStringLiteral("  #1 5x [1.1M] a.zip"),
                     QStringLiteral("    ^- the first file"), QStringLiteral("  Total Offered: 3.1 MB"),
                     QStringLiteral("amy-mp3"), QStringLiteral("  #7 1x [2M] song.mp3")}));
    // Also compares the pack numbers, which the rows do not show for lines such as the header.
    EXPECT_EQ(packsOf("Zed|dcc"), zedPacks);
    EXPECT_EQ(window->catalogue().find("plainnick"), nullptr);

    // The same file now gives another result: "-mp3" fits amy-mp3 but not Zed|dcc, so the list is
    // applied at load time.
    window->settings().botList = {QStringLiteral("-mp3")};
    load(path("PakHnd.pax"));
    EXPECT_EQ(topLevel(), QStringList{QStringLiteral("amy-mp3")});
}

TEST_F(OfferListTest, FilesThatCannotBeWrittenOrReadAreReportedWithTheirFullPath) {
    // Added once, ahead of the loop, since each case has to leave it in place for the next.
    bot("Zed|dcc", {"#1 5x [1.1M] a.zip"});
    struct Case {
        const char* button;
        std::string file;
        const char* verb;
    } cases[] = {
        {"save", path("no/such/dir/PakHnd.pax"), "Unable to save offer list to"},
        {"save", dir.path().toStdString(), "Unable to save offer list to"},
        {"load", path("missing.pax"), "Unable to load offer list from"},
        {"load", dir.path().toStdString(), "Unable to load offer list from"},
        // Neither would ever end: a FIFO blocks until a writer comes, a device never runs dry.
        {"load", fifo(), "Unable to load offer list from"},
        {"load", "/dev/zero", "Unable to load offer list from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages from the previous pass would still be counted, and exactly one must be there
        // before `shown[0]` is read.
        scripted.shown.clear();
        scripted.queueFile(c.file);
        press(c.button);
        ASSERT_EQ(scripted.shown.size(), 1u);
        EXPECT_EQ(scripted.shown[0].text, std::string(c.verb) + " \"" + c.file +
                                              "\". Make sure nothing is write protected and the disk isn't "
                                              "full, then try again.");
        EXPECT_EQ(scripted.shown[0].caption, "Error");
        EXPECT_EQ(scripted.shown[0].icon, Prompter::Icon::Stop);
        EXPECT_EQ(scripted.shown[0].buttons, Prompter::Buttons::Ok);
        EXPECT_EQ(topLevel(), QStringList{QStringLiteral("Zed|dcc")}) << "the catalogue is not touched";
        EXPECT_EQ(window->catalogue().find("Zed|dcc")->packs().size(), 1u);
    }
}

// A save that fails half-way, as on a full disk, leaves the file that was there as it was.
TEST_F(OfferListTest, ASaveThatFailsHalfWayKeepsTheEarlierFile) {
    const QByteArray earlier = "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n";
    write(path("PakHnd.pax"), earlier);
    std::vector<std::string> lines;
    for (int n = 1; n <= 40; ++n)
        lines.push_back("#" + std::to_string(n) + " 1x [1M] file-number-" + std::to_string(n) + ".zip");
    bot("Zed|dcc", lines);
    {
        // The limit is 27 + 100 = 127 bytes. The join record takes 27 and the first pack record
        // 51, together 78; the second would end at 129, so the output crosses the limit inside it.
        // The braces confine `full` to the save.
        const test::FileSizeLimit full(static_cast<rlim_t>(earlier.size() + 100));
        save(path("PakHnd.pax"));
    }
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(scripted.shown[0].text, "Unable to save offer list to \"" + path("PakHnd.pax") +
                                          "\". Make sure nothing is write protected and the disk isn't "
                                          "full, then try again.");
    EXPECT_EQ(contents(path("PakHnd.pax")), earlier);
    // The trailing * and the Hidden flag also catch a partial file named after the target that a
    // failed save left behind.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("PakHnd.pax*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("PakHnd.pax")});
}

// A file chosen by mistake would only empty the catalogue: it is refused, naming the file.
TEST_F(OfferListTest, AFileWithoutOneOfferListRecordIsRefusedAndTheCatalogueKept) {
    const QByteArray record = "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n";
    struct Case {
        const char* what;
        // The PNG case states its length of 16 because the zeros in it would end a plain C string
        // after eight bytes.
        QByteArray file;
        /// Zeros after the bytes up to this size, taking no room on the disk; none when 0.
        qint64 size = 0;
    } cases[] = {
        {"a README", "# Packhound\n\nPackhound is a desktop tool for IRC users.\n\n## Set up\n"},
        {"one blank line", "\r\n"},
        {"records of no client event", "IRCPART\r\nZed|dcc\r\n#chan\r\nircjoin\r\nZed|dcc\r\nUNKNOWN\r\n"},
        {"binary bytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        // Reading these through would hold the window for seconds, and the first record made them look
        // like offer lists.
        {"a record, then a line that never ends", record + QByteArray(3 << 20, 'x')},
        {"a record, then gigabytes", record, qint64{4} << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal leaves the bot there, so from the second pass on this repeats a known nick and
        // pack; the checks below still expect one of each.
        bot("Zed|dcc", {"#1 5x [1.1M] a.zip"});
        scripted.shown.clear();
        write(path("README.md"), c.file);
        if (c.size > 0) {
            // Extends the 27-byte record to 4 GiB. That is 2^32, too large for a 32-bit int, hence
            // the qint64 in the table.
            ASSERT_TRUE(QFile::resize(QString::fromStdString(path("README.md")), c.size));
        }
        load(path("README.md"));
        ASSERT_EQ(scripted.shown.size(), 1u);
        EXPECT_EQ(scripted.shown[0].text, "Unable to load offer list from \"" + path("README.md") +
                                              "\". It is not an offer list file; nothing was changed.");
        EXPECT_EQ(scripted.shown[0].caption, "Error");
        EXPECT_EQ(scripted.shown[0].icon, Prompter::Icon::Stop);
        EXPECT_EQ(topLevel(), QStringList{QStringLiteral("Zed|dcc")});
        EXPECT_EQ(window->catalogue().find("Zed|dcc")->packs().size(), 1u);
    }
    // One record of a client event among the rest is enough: the file is played back.
    write(path("mixed.pax"), "notes\r\nabout\r\nthis\r\nIRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n");
    // The last refusal's message is still recorded here.
    scripted.shown.clear();
    load(path("mixed.pax"));
    EXPECT_TRUE(scripted.shown.empty());
    // Zed|dcc is gone, so an accepted file replaces the catalogue instead of adding to it.
    EXPECT_EQ(topLevel(), QStringList{QStringLiteral("Amy|dcc")});
}

TEST_F(OfferListTest, LoadClearsTheCatalogueFirstWhateverTheFileHolds) {
    // These files are accepted yet give no bot. Zero bytes is what saving an empty catalogue
    // writes, unlike the refused blank line; the join is a valid record that the Bot List turns
    // down; text alone counts as a record but does not create its bot.
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"an empty file", ""},
        {"bots the Bot List no longer takes", "IRCJOIN\r\nplainnick\r\nUNKNOWN\r\n"
                                              "IRCTEXT\r\nplainnick\r\n#1 #1 5x a.zip\r\n"},
        {"text of bots that were never joined", "IRCTEXT\r\nZed|dcc\r\n#1 #1 5x a.zip\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both bots are put back for each pass because the load before it removed them.
        bot("Zed|dcc", {"#1 5x [1.1M] a.zip"});
        bot("amy-mp3", {});
        write(path("list.pax"), c.file);
        load(path("list.pax"));
        EXPECT_TRUE(scripted.shown.empty());
        // There is no publishNow() here: the load itself has to bring the tree up to date.
        EXPECT_EQ(tree->model()->rowCount(), 0);
        EXPECT_EQ(window->catalogue().botCount(), 0);
    }
}

} // namespace
