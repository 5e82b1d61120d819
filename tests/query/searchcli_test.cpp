// packhound-cli search as a user runs it, against a straightforward filter over the catalogue
// that the test generated and saved: accents, scripts and every query form.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "catalogue/offerlistfile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace packhound;

// Each test starts packhound-cli as a separate process on an offer list in a temporary directory
// and compares its standard output byte for byte with lines the test builds itself. SetUp feeds
// generated lines to a Catalogue, reads the parsed fields back, and pairs each with a plain
// spelling put together from the word table, so the expected side never calls the program's own
// folding. From there where() picks offers with a lambda, expected() sorts and prints them, and
// runCli() supplies the other half of the comparison. The fixture is built anew for each test.
struct CliRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Failed waits are recorded with EXPECT, so the caller still gets a result to print. Output is
// read after the process has ended, when both streams are complete.
CliRun runCli(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(PACKHOUND_CLI), args);
    EXPECT_TRUE(cli.waitForStarted());
    // Gives the CLI end of file on standard input, so it could not hang waiting for text there.
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(30000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// A word as bots write it, and as the user may type it: lower case, accents gone.
struct Word {
    const char* shown;
    // Written by hand rather than computed, which keeps the filter independent of the folding
    // under test.
    const char* plain;
};
// Several spellings share one plain form: a query for cafe has to find "Café", "CAFÉ" and "cafe"
// alike. The Japanese word is the same in both columns, as it has neither case nor accents.
constexpr Word kWords[] = {
    {"Café", "cafe"},     {"CAFÉ", "cafe"},   {"cafe", "cafe"}, {"Москва", "москва"}, {"МОСКВА", "москва"},
    {"東京", "東京"},     {"Night", "night"}, {"City", "city"}, {"über", "uber"},     {"Señor", "senor"},
    {"sample", "sample"}, {"Show", "show"},   {"blue", "blue"}, {"ÉTÉ", "ete"},
};
// Picked by h % 6. "[700M]" lies exactly on the bound that the size queries use, so neither >700M
// nor <700M may return it, while "[701M]" is just above. "[ 12K]" has the padding blank inside the
// brackets.
constexpr const char* kSizes[] = {"[1.2G]", "[350M]", "[ 12K]", "[700M]", "[2.1G]", "[701M]"};

// One offer as the filter sees it.
struct Offer {
    std::string nick;
    std::uint32_t pack;
    std::uint32_t gets;
    std::uint64_t bytes;
    std::string name;  // as shown
    std::string plain; // as compared
    // Goes byte by byte, which is enough for the ASCII nicks used here. The unsigned char
    // parameter matters because tolower is undefined for negative values.
    std::string lowerNick() const {
        std::string lower = nick;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return lower;
    }
    // A plain substring test, so the text must be given in lower case and without accents.
    bool has(const std::string& text) const { return plain.find(text) != std::string::npos; }
};

class SearchCli : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessHost host;
        // A clock that stands still, so nothing in the list depends on when the test runs.
        Catalogue catalogue(host, [] { return std::int64_t{1}; });
        // Bots the default "Bot List" takes, and one it does not.
        for (const std::string nick : {"Bot0|dcc", "bot1|dcc", "BOT2|dcc", "Bot3|dcc", "Zed"}) {
            Bot& bot = catalogue.addBot("#chan", nick);
            for (std::uint32_t p = 1; p <= 24; ++p) {
                // Mixes nick and pack into a repeatable number that decides words, tail, gets and
                // size. For "Bot0|dcc" and pack 1 it is 8 * 131 + 48 * 7 + 104729 = 106113, giving
                // "#1 13x [700M] über ÉTÉ ÉTÉ.S01E11.avi". For "Zed", nick[3] is the terminating
                // null character, which std::string allows to be read and which adds 0.
                const std::uint32_t h =
                    static_cast<std::uint32_t>(nick.size() * 131 + nick[3] * 7 + p * 104729);
                // Some names hold a phrase, and its words the other way round.
                std::string name = p % 5 == 0 ? "Night City " : (p % 7 == 0 ? "City Night " : "");
                std::string plain = p % 5 == 0 ? "night city " : (p % 7 == 0 ? "city night " : "");
                // Two words for an even h, three for an odd one. The phrase above already ends in
                // a blank, so the first word brings none.
                for (int w = 0; w < 2 + static_cast<int>(h % 2); ++w) {
                    const Word& word = kWords[(h / (w + 3) + p) % std::size(kWords)];
                    name += std::string(w ? " " : "") + word.shown;
                    plain += std::string(w ? " " : "") + word.plain;
                }
                const std::string tail =
                    ".S0" + std::to_string(h % 4) + "E1" + std::to_string(p % 10) + (h % 3 ? ".mkv" : ".avi");
                name += tail;
                // The tail is pure ASCII, so tolower will do here; the accented words take their
                // plain form from the table instead.
                std::string lowerTail = tail;
                std::transform(lowerTail.begin(), lowerTail.end(), lowerTail.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                plain += lowerTail;
                // The line has the shape of a bot's announcement and goes through the real parser,
                // so the numbers compared later are those the program read.
                bot.intake("#" + std::to_string(p) + " " + std::to_string(h % 50) + "x " + kSizes[h % 6] +
                           " " + name);
                // Kept by nick and pack, because the parsed offer read back below does not bring
                // the plain spelling with it.
                plains[nick + "#" + std::to_string(p)] = plain;
            }
        }
        for (const auto& [nick, bot] : catalogue.bots()) {
            for (const auto& line : bot->packs()) {
                const OfferFields* fields = line->offer();
                // A fatal failure in SetUp keeps the test body from running, so no query is judged
                // on half a list.
                ASSERT_NE(fields, nullptr) << line->text;
                // Asks whether the values are present, not whether they differ from zero: an offer
                // with 0 gets passes.
                ASSERT_TRUE(fields->pack && fields->gets && fields->bytes);
                // at() throws on an unknown key, so a nick or pack that changed on its way through
                // the catalogue cannot slip by.
                const std::string plain = plains.at(nick + "#" + std::to_string(*fields->pack));
                (nick == "Zed" ? unlisted : offers)
                    .push_back({nick, *fields->pack, *fields->gets, *fields->bytes, fields->name, plain});
            }
        }
        file = dir.filePath(QStringLiteral("catalogue.pax"));
        // The stream closes when SetUp returns, so the file is complete before a test starts the
        // CLI on it.
        std::ofstream out(file.toStdString(), std::ios::binary);
        writeOfferList(out, catalogue);
    }

    // The CLI's lines for these offers in the default order: name, size, bot, pack.
    static QByteArray expected(std::vector<Offer> found,
                               const std::function<bool(const Offer&, const Offer&)>& less = {}) {
        // With a sort key, that key decides first and ties go to bot and pack. An empty function
        // means the default order, while a key that never says less, as for "bot", leads straight
        // to the tie-break.
        std::sort(found.begin(), found.end(), [&](const Offer& a, const Offer& b) {
            if (less && (less(a, b) || less(b, a)))
                return less(a, b);
            if (!less && std::tie(a.plain, a.bytes) != std::tie(b.plain, b.bytes))
                return std::tie(a.plain, a.bytes) < std::tie(b.plain, b.bytes);
            // Nick and pack together are unique, so the order is total and std::sort's freedom
            // with equal elements cannot show. Lower case puts "BOT2|dcc" between bot1 and Bot3;
            // raw bytes would put it first.
            return std::make_tuple(a.lowerNick(), a.pack) < std::make_tuple(b.lowerNick(), b.pack);
        });
        QByteArray lines;
        // One line per offer, tab separated: nick, pack, gets, bytes and the name as shown.
        for (const Offer& o : found)
            lines += QByteArray::fromStdString(o.nick + '\t' + std::to_string(o.pack) + '\t' +
                                               std::to_string(o.gets) + '\t' + std::to_string(o.bytes) +
                                               '\t' + o.name + '\n');
        return lines;
    }
    // Draws on offers alone, so a query that lets "Zed" through shows up as a surplus line.
    std::vector<Offer> where(const std::function<bool(const Offer&)>& keep) const {
        std::vector<Offer> found;
        std::copy_if(offers.begin(), offers.end(), std::back_inserter(found), keep);
        return found;
    }

    // Removed with its contents when the fixture goes, including the files that single tests add.
    QTemporaryDir dir;
    QString file;
    std::map<std::string, std::string> plains;
    std::vector<Offer> offers;   // of the bots the default list takes
    std::vector<Offer> unlisted; // of the one it does not
};

TEST_F(SearchCli, EveryQueryFormGivesWhatAStraightforwardFilterGives) {
    constexpr std::uint64_t M = std::uint64_t{1} << 20;
    // The expression is compiled once and captured by value, so the returned filter outlives this
    // call. It looks at the name as shown, not at the plain spelling.
    const auto matchesRegex = [](const char* pattern) {
        return
            [re = QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption)](
                const Offer& o) { return re.match(QString::fromStdString(o.name)).hasMatch(); };
    };
    // The query column varies case and accents, the filter column uses plain text. For ">350M <2G
    // mkv" the sizes 700M, 701M and 1.2G qualify, while 350M itself is out because the bounds are
    // strict.
    const struct {
        const char* query;
        std::function<bool(const Offer&)> keep;
    } cases[] = {
        {"", [](const Offer&) { return true; }},
        {"cafe", [](const Offer& o) { return o.has("cafe"); }},
        {"CAFÉ", [](const Offer& o) { return o.has("cafe"); }},
        {"café show", [](const Offer& o) { return o.has("cafe") && o.has("show"); }},
        {"МОСКВА", [](const Offer& o) { return o.has("москва"); }},
        {"москва -東京", [](const Offer& o) { return o.has("москва") && !o.has("東京"); }},
        {"東京", [](const Offer& o) { return o.has("東京"); }},
        {"ete senor", [](const Offer& o) { return o.has("ete") && o.has("senor"); }},
        {"-sample", [](const Offer& o) { return !o.has("sample"); }},
        {"\"night city\"", [](const Offer& o) { return o.has("night city"); }},
        {"\"city night", [](const Offer& o) { return o.has("city night"); }},
        {">700M", [=](const Offer& o) { return o.bytes > 700 * M; }},
        {"<700M", [=](const Offer& o) { return o.bytes < 700 * M; }},
        {">350M <2G mkv",
         [=](const Offer& o) { return o.bytes > 350 * M && o.bytes < 2048 * M && o.has("mkv"); }},
        {"bot:bot2|DCC", [](const Offer& o) { return o.nick == "BOT2|dcc"; }},
        {"-bot:bot2|dcc blue", [](const Offer& o) { return o.nick != "BOT2|dcc" && o.has("blue"); }},
        {"/s0[12]e1[3-7]\\.MKV$/", matchesRegex("s0[12]e1[3-7]\\.mkv$")},
        {"/night city/ -/avi/",
         [=](const Offer& o) { return matchesRegex("night city")(o) && !matchesRegex("avi")(o); }},
    };
    for (const auto& c : cases) {
        const std::vector<Offer> found = where(c.keep);
        const CliRun run = runCli({QStringLiteral("search"), QString::fromUtf8(c.query), file});
        EXPECT_EQ(run.exitCode, 0) << c.query << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, expected(found)) << c.query;
        // Adds a short count to the failure message, beside two long blocks of text.
        EXPECT_EQ(run.out.count('\n'), static_cast<qsizetype>(found.size())) << c.query;
    }
    // The forms find something, or the comparison above proves little.
    EXPECT_FALSE(where([](const Offer& o) { return o.has("night city"); }).empty());
    EXPECT_FALSE(where([](const Offer& o) { return o.has("москва") && !o.has("東京"); }).empty());
    EXPECT_FALSE(where(matchesRegex("s0[12]e1[3-7]\\.mkv$")).empty());
}

// Bot and name need no comparison of their own: "bot" never says less, and "name" passes an empty
// function to get the default order.
TEST_F(SearchCli, SortKeysOrderAscendingThenByBotAndPack) {
    const struct {
        const char* key;
        std::function<bool(const Offer&, const Offer&)> less;
    } cases[] = {
        {"gets", [](const Offer& a, const Offer& b) { return a.gets < b.gets; }},
        {"size", [](const Offer& a, const Offer& b) { return a.bytes < b.bytes; }},
        {"pack", [](const Offer& a, const Offer& b) { return a.pack < b.pack; }},
        {"bot", [](const Offer&, const Offer&) { return false; }},
        {"name", {}},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({QStringLiteral("search"), QStringLiteral("mkv"), file,
                                   QStringLiteral("--sort"), QString::fromUtf8(c.key)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, expected(where([](const Offer& o) { return o.has("mkv"); }), c.less)) << c.key;
    }
}

TEST_F(SearchCli, LoadsAsShowDoesWithTheBotListAndLinesPerBot) {
    // "Zed" is in the file, as the next run shows, but the default bot list leaves him out before
    // the query counts.
    EXPECT_TRUE(runCli({QStringLiteral("search"), QStringLiteral("bot:zed"), file}).out.isEmpty());
    // The empty query keeps everything, so --bots alone decides. It replaces the default list, as
    // none of the other bots may appear, and it ignores case.
    CliRun run =
        runCli({QStringLiteral("search"), QString(), file, QStringLiteral("--bots"), QStringLiteral("zed")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, expected(unlisted));

    // A bot of 60 packs keeps as many lines as "Lines per bot" allows.
    QByteArray many = "IRCJOIN\r\nMany|dcc\r\nUNKNOWN\r\n";
    for (int p = 1; p <= 60; ++p)
        many += "IRCTEXT\r\nMany|dcc\r\n#" + QByteArray::number(p) + " #" + QByteArray::number(p) +
                " 1x [1M] f.zip\r\n";
    const QString manyFile = dir.filePath(QStringLiteral("many.pax"));
    QFile out(manyFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(many);
    // Another process reads this file, so the buffered bytes must be on disk first.
    out.close();
    // Without --lines all 60 stay; with 52 the same file loses eight.
    EXPECT_EQ(runCli({QStringLiteral("search"), QStringLiteral("zip"), manyFile}).out.count('\n'), 60);
    EXPECT_EQ(runCli({QStringLiteral("search"), QStringLiteral("zip"), manyFile, QStringLiteral("--lines"),
                      QStringLiteral("52")})
                  .out.count('\n'),
              52);
}

TEST_F(SearchCli, UnreadableFilesExitOneAndBadUsageOrQueriesTwo) {
    const QString missing = dir.filePath(QStringLiteral("missing.pax"));
    // A path that does not exist, and one that exists but is a directory.
    for (const QStringList& args : {QStringList{QStringLiteral("search"), QStringLiteral("x"), missing},
                                    QStringList{QStringLiteral("search"), QStringLiteral("x"), dir.path()}}) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    const struct {
        QStringList args;
        const char* says;
    } wrong[] = {
        {{QStringLiteral("search"), file}, "usage: packhound-cli"},
        {{QStringLiteral("search"), QStringLiteral("x"), file, QStringLiteral("--sort"),
          QStringLiteral("date")},
         "usage: packhound-cli"},
        {{QStringLiteral("search"), QStringLiteral("x"), file, QStringLiteral("--sort")},
         "usage: packhound-cli"},
        {{QStringLiteral("search"), QStringLiteral("x"), file, QStringLiteral("--nicks")},
         "usage: packhound-cli"},
        {{QStringLiteral("search"), QStringLiteral("/(a/"), file}, "missing closing parenthesis"},
        {{QStringLiteral("search"), QStringLiteral(">7x"), missing}, "Not a size"},
    };
    // The last case pairs a bad size with a missing file and still expects 2: the query is judged
    // before the file is opened.
    for (const auto& c : wrong) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
