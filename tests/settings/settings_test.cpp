// The settings record against real INI files in temporary directories.

#include "settings/settings.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>

using namespace packhound;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every stored field in the order of the keys, so whole records compare in one assertion.
QVariantList fields(const Settings& s) {
    return {s.joinList,       s.botList,    s.ddeServer,    s.listCommand, s.getCommand,
            s.timeoutMinutes, s.ircClient,  s.autoJoin,     s.autoAsk,     s.autoExpand,
            s.visual,         s.autoPart,   s.purge,        s.enableNags,  s.nagDelayMinutes,
            s.nagRetries,     s.partOnQuit, s.unloadOnQuit, s.linesPerBot, s.transfersAtOnce,
            s.failOver};
}

const QVariantList kDefaults = {
    QStringList{u"#united"_s, u"#freewarez"_s, u"#warez98"_s}, // Join List
    QStringList{u"|dcc"_s, u"-dcc"_s, u"-mp3"_s, u"mp3-"_s},   // Bot List
    u"mIRC"_s,                                                 // DDE Server
    u"/msg %bot% xdcc list"_s,                                 // List Command
    u"/msg %bot% xdcc send #%pack%"_s,                         // Get Command
    10,                                                        // Timeout
    0,                                                         // IRC Client
    1,                                                         // Auto Join
    0,                                                         // Auto Ask
    0,                                                         // Auto Expand
    0,                                                         // Visual
    1,                                                         // Auto Part
    1,                                                         // Purge
    1,                                                         // Enable Nags
    3,                                                         // Nag Delay
    10,                                                        // Nag Retries
    1,                                                         // Part On Quit
    1,                                                         // Unload On Quit
    5000,                                                      // Lines Per Bot
    2,                                                         // Transfers At Once
    1,                                                         // Fail Over
};

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(u"Packhound.conf"_s); }

    void writeConf(const QByteArray& text) const { writeFile(path(), text); }
    static void writeFile(const QString& fileName, const QByteArray& text) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray readConf() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Loads a record from a file holding only the given lines of the group "Preferences". Each call
    // takes a file of its own: the store caches files and tells a rewrite only by size and time, so
    // two same-sized contents written within one tick of the clock would read as one.
    QVariantList loadFrom(const QByteArray& lines) {
        Settings s(caseFile(lines));
        s.load();
        return fields(s);
    }
    /// A file of its own holding the lines in the group "Preferences".
    QString caseFile(const QByteArray& lines) {
        const QString fileName = dir.filePath(u"case-%1.conf"_s.arg(++m_cases));
        writeFile(fileName, "[Preferences]\n" + lines);
        return fileName;
    }

private:
    int m_cases = 0;
};

TEST(SettingsWords, SplitAndJoin) {
    struct Case {
        QString stored;
        QStringList items;
        QString rejoined;
    };
    const Case cases[] = {
        {u"#one #two"_s, {u"#one"_s, u"#two"_s}, u"#one #two"_s},
        {u"#one  #two"_s, {u"#one"_s, QString(), u"#two"_s}, u"#one  #two"_s},
        {u" #one"_s, {QString(), u"#one"_s}, u" #one"_s},
        {u"#one "_s, {u"#one"_s}, u"#one"_s},
        {u"#one  "_s, {u"#one"_s, QString()}, u"#one "_s},
        {u" "_s, {QString()}, QString()},
        {QString(), {}, QString()},
        {u"#a\t#b"_s, {u"#a\t#b"_s}, u"#a\t#b"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(Settings::splitWords(c.stored), c.items);
        EXPECT_EQ(Settings::joinWords(c.items), c.rejoined);
    }
}

TEST(SettingsWords, AnItemHoldingASpaceComesBackAsSeveralItems) {
    const QString stored = Settings::joinWords({u"#a b"_s, u"#c"_s});
    EXPECT_EQ(stored, u"#a b #c"_s);
    EXPECT_EQ(Settings::splitWords(stored), (QStringList{u"#a"_s, u"b"_s, u"#c"_s}));
}

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaultsAndLoadingWritesNothing) {
    Settings fresh(path());
    EXPECT_EQ(fields(fresh), kDefaults) << "a record holds the defaults before any load";
    fresh.visual = 1;
    fresh.load();
    EXPECT_EQ(fields(fresh), kDefaults);
    EXPECT_EQ(fresh.appliedVisual, 0);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsTest, MissingKeysReadAsDefaultsBesideStoredOnes) {
    QVariantList expected = kDefaults;
    expected[5] = 25;
    expected[2] = u"Other"_s;
    EXPECT_EQ(loadFrom("Timeout=25\nDDE%20Server=Other\n"), expected);
    EXPECT_EQ(loadFrom("Timeout=25\n[General]\nVisual=1\n")[10], 0) << "only the group Preferences counts";
}

TEST_F(SettingsTest, EveryKeyRoundTripsThroughTheFile) {
    Settings written(path());
    written.joinList = {u"#a"_s, u"&b"_s, u"#c,d"_s};
    written.botList = {u"[bot]"_s, u"\u00e9t\u00e9"_s};
    written.ddeServer = u"  mIRC32 "_s;
    written.listCommand = u"/msg %bot% xdcc list, please"_s;
    written.getCommand = u"@\"x\" \\ ;#"_s;
    written.timeoutMinutes = INT_MAX;
    written.ircClient = 7;
    written.autoJoin = 0;
    written.autoAsk = 1;
    written.autoExpand = 1;
    written.visual = 1;
    written.autoPart = 0;
    written.purge = 0;
    written.enableNags = 0;
    written.nagDelayMinutes = INT_MIN;
    written.nagRetries = 250;
    written.partOnQuit = 0;
    written.unloadOnQuit = -1;
    written.linesPerBot = 12345;
    written.transfersAtOnce = 7;
    written.failOver = 0;
    written.save();

    const QList<std::pair<QString, QString>> stored = {
        {u"Join List"_s, u"#a &b #c,d"_s},
        {u"Bot List"_s, u"[bot] \u00e9t\u00e9"_s},
        {u"DDE Server"_s, u"  mIRC32 "_s},
        {u"List Command"_s, u"/msg %bot% xdcc list, please"_s},
        {u"Get Command"_s, u"@\"x\" \\ ;#"_s},
        {u"Timeout"_s, u"2147483647"_s},
        {u"IRC Client"_s, u"7"_s},
        {u"Auto Join"_s, u"0"_s},
        {u"Auto Ask"_s, u"1"_s},
        {u"Auto Expand"_s, u"1"_s},
        {u"Visual"_s, u"1"_s},
        {u"Auto Part"_s, u"0"_s},
        {u"Purge"_s, u"0"_s},
        {u"Enable Nags"_s, u"0"_s},
        {u"Nag Delay"_s, u"-2147483648"_s},
        {u"Nag Retries"_s, u"250"_s},
        {u"Part On Quit"_s, u"0"_s},
        {u"Unload On Quit"_s, u"-1"_s},
        {u"Lines Per Bot"_s, u"12345"_s},
        {u"Transfers At Once"_s, u"7"_s},
        {u"Fail Over"_s, u"0"_s},
    };
    // Read back from a copy: the store caches the file it wrote, a new path makes it read the disk.
    const QString copy = dir.filePath(u"copy.conf"_s);
    ASSERT_TRUE(QFile::copy(path(), copy));
    QSettings raw(copy, QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{u"Preferences"_s});
    EXPECT_TRUE(raw.childKeys().isEmpty());
    raw.beginGroup(u"Preferences"_s);
    QStringList keys;
    for (const auto& [key, text] : stored) {
        keys << key;
        EXPECT_EQ(raw.value(key).toString(), text) << key.toStdString();
    }
    QStringList found = raw.childKeys();
    keys.sort();
    found.sort();
    EXPECT_EQ(found, keys);
    EXPECT_TRUE(readConf().contains("\nTimeout=2147483647\n")) << "integers are stored as plain numbers";

    // The file keeps any 32-bit number, and reads it back as it is; only the unusable delay is named.
    Settings back(copy);
    EXPECT_EQ(back.load(), (QList<Settings::Bounded>{{u"Nag Delay"_s, INT_MIN, 1}}));
    EXPECT_EQ(fields(back), fields(written));
    EXPECT_EQ(back.appliedVisual, 1);
}

TEST_F(SettingsTest, SavingTwiceWithoutChangesWritesTheSameFile) {
    Settings s(path());
    s.load();
    s.save();
    const QByteArray first = readConf();
    ASSERT_FALSE(first.isEmpty());
    s.save();
    EXPECT_EQ(readConf(), first);
}

TEST_F(SettingsTest, IconsReloadOnlyWhenVisualChanged) {
    writeConf("[Preferences]\nVisual=1\n");
    Settings s(path());
    int reloads = 0;
    int visualSeen = -1;
    s.setIconReload([&] {
        ++reloads;
        visualSeen = s.visual;
    });
    s.load();
    EXPECT_EQ(s.appliedVisual, 1) << "loading takes the stored set as applied";
    s.save();
    EXPECT_EQ(reloads, 0);

    s.visual = 0;
    s.save();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(visualSeen, 0);
    EXPECT_EQ(s.appliedVisual, 0);
    EXPECT_EQ(QSettings(path(), QSettings::IniFormat).value(u"Preferences/Visual"_s).toInt(), 0)
        << "the new value is in the store before the icons reload";
    s.save();
    EXPECT_EQ(reloads, 1);

    s.visual = 5;
    s.save();
    EXPECT_EQ(reloads, 2);
    s.visual = 0;
    s.load();
    EXPECT_EQ(s.appliedVisual, 5);
    s.save();
    EXPECT_EQ(reloads, 2);
}

TEST_F(SettingsTest, AChangedVisualIsAppliedEvenWithoutAReloadCallback) {
    Settings s(path());
    s.visual = 1;
    s.save();
    EXPECT_EQ(s.appliedVisual, 1);
}

// A hand-edited number is the user's and stays as stored, inside the dialog's ranges or not. Only
// where a value would make the program misbehave ("Nag Delay=0" re-requests without pause,
// "Timeout=-5" parts at once, a delay past the seconds an int holds overflows) is it bounded where
// it is used, and named with the number used, so the window can say so.
TEST_F(SettingsTest, NumbersStayAsStoredAndOnlyUnusableOnesAreBoundedWhereUsed) {
    using Bounded = Settings::Bounded;
    struct Case {
        QByteArray lines;
        QList<Bounded> bounded;
        QList<std::pair<int, QVariant>> changed; // index in the field list, value read
        int timeout, nagDelay, nagRetries;       // as used
        int linesPerBot = 5000;                  // as used
        int transfersAtOnce = 2;                 // as used
    } cases[] = {
        {"Timeout=61\nNag%20Delay=0\nNag%20Retries=-1\n",
         {{u"Nag Delay"_s, 0, 1}, {u"Nag Retries"_s, -1, 0}},
         {{5, 61}, {14, 0}, {15, -1}},
         61,
         1,
         0},
        {"Timeout=-5\nNag%20Delay=61\nNag%20Retries=251\n",
         {{u"Timeout"_s, -5, 0}, {u"Nag Retries"_s, 251, 250}},
         {{5, -5}, {14, 61}, {15, 251}},
         0,
         61,
         250},
        {"Nag%20Delay=2147483647\n",
         {{u"Nag Delay"_s, 2147483647, 35791}},
         {{14, 2147483647}},
         10,
         35791,
         10},
        {"Timeout=0\nNag%20Delay=1\nNag%20Retries=0\n", {}, {{5, 0}, {14, 1}, {15, 0}}, 0, 1, 0},
        {"Timeout=60\nNag%20Delay=60\nNag%20Retries=250\n", {}, {{5, 60}, {14, 60}, {15, 250}}, 60, 60, 250},
        {"IRC%20Client=3\nAuto%20Join=2\nVisual=7\n", {}, {{6, 3}, {7, 2}, {10, 7}}, 10, 3, 10},
        // A bot holds at least the 52 lines of older versions.
        {"Lines%20Per%20Bot=10\n", {{u"Lines Per Bot"_s, 10, 52}}, {{18, 10}}, 10, 3, 10, 52},
        {"Lines%20Per%20Bot=52\n", {}, {{18, 52}}, 10, 3, 10, 52},
        {"Lines%20Per%20Bot=2000000\n", {}, {{18, 2000000}}, 10, 3, 10, 2000000},
        // No request would ever go out with none at a time.
        {"Transfers%20At%20Once=0\n", {{u"Transfers At Once"_s, 0, 1}}, {{19, 0}}, 10, 3, 10, 5000, 1},
        {"Transfers%20At%20Once=50\n", {}, {{19, 50}}, 10, 3, 10, 5000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        Settings s(caseFile(c.lines));
        EXPECT_EQ(s.load(), c.bounded);
        QVariantList expected = kDefaults;
        for (const auto& [index, value] : c.changed)
            expected[index] = value;
        EXPECT_EQ(fields(s), expected);
        EXPECT_EQ(s.timeoutInUse(), c.timeout);
        EXPECT_EQ(s.nagDelayInUse(), c.nagDelay);
        EXPECT_EQ(s.nagRetriesInUse(), c.nagRetries);
        EXPECT_EQ(s.linesPerBotInUse(), c.linesPerBot);
        EXPECT_EQ(s.transfersAtOnceInUse(), c.transfersAtOnce);
    }
}

TEST_F(SettingsTest, AnIntegerThatIsNotOneReadsAsTheDefault) {
    struct Case {
        QByteArray stored;
        int timeout;
    };
    const Case cases[] = {
        {"abc", 10},        {"", 10},     {"12abc", 10},  {"1.5", 10},
        {"2147483648", 10}, {"0x10", 10}, {"true", 10},   {"@Rect(1 2 3 4)", 10},
        {"\"5, 6\"", 10},   {"5, 6", 10}, {"  12  ", 12}, {"-2147483648", INT_MIN},
        {"+7", 7},          {"\"8\"", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const QVariantList loaded = loadFrom("Timeout=" + c.stored + "\nNag%20Retries=4\n");
        EXPECT_EQ(loaded[5], c.timeout);
        EXPECT_EQ(loaded[15], 4) << "the keys around it still read";
    }
}

TEST_F(SettingsTest, TextThatIsNotTextReadsAsTheDefault) {
    struct Case {
        QByteArray stored;
        QString ddeServer;
    };
    const Case cases[] = {
        {"@Rect(1 2 3 4)", u"mIRC"_s},
        {"@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1f)", u"mIRC"_s},
        {"", QString()},
        {"a, b", u"a, b"_s},
        {"@@at", u"@at"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(loadFrom("DDE%20Server=" + c.stored + "\n")[2], c.ddeServer);
    }
    EXPECT_EQ(loadFrom("Join%20List=#a, #b\n")[0], (QStringList{u"#a,"_s, u"#b"_s}));
}

TEST_F(SettingsTest, AFileThatIsNotAnIniFileReadsAsDefaults) {
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919) & 0xff));
    writeConf(junk);
    Settings s(path());
    s.load();
    EXPECT_EQ(fields(s), kDefaults);
}

// The default constructor uses the user's native store; pointing the store's root at a temporary
// directory shows where the file lands without touching the real one.
TEST(SettingsStore, TheUsersStoreIsVexalPackhoundConfWithTheGroupPreferences) {
    QTemporaryDir root;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.path());
    Settings s;
    s.timeoutMinutes = 33;
    s.save();
    const QString expected = QDir(root.path()).filePath(u"Vexal/Packhound.conf"_s);
    EXPECT_EQ(s.fileName(), expected);
    ASSERT_TRUE(QFile::exists(expected));
    EXPECT_EQ(QSettings(expected, QSettings::IniFormat).value(u"Preferences/Timeout"_s).toInt(), 33);
}

} // namespace

namespace {

// The on/off choices keep any stored number; what a number means is the record's, in one place.
TEST(SettingsChoices, EachChoiceReadsItsNumberByItsOwnRule) {
    struct Case {
        int stored;
        bool anyButZero, exactlyOne;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {-1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Settings s(QString{});
        s.autoJoin = s.autoAsk = s.autoExpand = s.autoPart = s.purge = s.enableNags = s.partOnQuit =
            s.unloadOnQuit = c.stored;
        EXPECT_EQ(s.joinsByItself(), c.anyButZero);
        EXPECT_EQ(s.asksByItself(), c.anyButZero);
        EXPECT_EQ(s.nags(), c.anyButZero);
        EXPECT_EQ(s.opensLists(), c.exactlyOne);
        EXPECT_EQ(s.partsAtTimeout(), c.exactlyOne);
        EXPECT_EQ(s.purgesAtTimeout(), c.exactlyOne);
        EXPECT_EQ(s.partsOnQuit(), c.exactlyOne);
        EXPECT_EQ(s.unloadsOnQuit(), c.exactlyOne);
    }
}

} // namespace
