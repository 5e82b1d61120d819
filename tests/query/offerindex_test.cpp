// The offer index over a real catalogue: searches against a one-by-one filter, copies across
// bots, and what updates keep and report.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "query/offerindex.h"
#include "query/searchquery.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace packhound;

class OfferIndexTest : public ::testing::Test {
protected:
    Bot& bot(const std::string& nick, const std::vector<std::string>& lines) {
        Bot& added = catalogue.addBot("#chan", nick);
        for (const std::string& line : lines)
            added.intake(line);
        return added;
    }
    const OfferEntry& entry(const Bot& owner, int pack) {
        for (const auto& line : owner.packs()) {
            if (line->offer() != nullptr && line->offer()->pack == static_cast<std::uint32_t>(pack))
                return *index.entryOf(*line);
        }
        ADD_FAILURE() << owner.nick << " has no pack " << pack;
        return *index.entries().front();
    }
    static std::vector<std::string> names(const std::vector<const OfferEntry*>& entries) {
        std::vector<std::string> out;
        for (const OfferEntry* e : entries)
            out.push_back(e->bot->nick + " #" + std::to_string(e->pack.value_or(0)));
        return out;
    }
    // What a search must give: every entry the query matches, in the default order.
    std::vector<const OfferEntry*> filtered(const SearchQuery& query) const {
        std::vector<const OfferEntry*> out;
        for (const OfferEntry* e : index.entries()) {
            if (query.matches(*e))
                out.push_back(e);
        }
        return out;
    }

    HeadlessHost host;
    Catalogue catalogue{host, [] { return std::int64_t{1}; }};
    OfferIndex index;
};

TEST_F(OfferIndexTest, TypingAndTakingBackGivesWhatAFreshFilterGives) {
    // Enough names that a scan of the names' text, not only the filter of the last results, runs.
    for (int b = 0; b < 40; ++b) {
        std::vector<std::string> lines;
        for (int p = 1; p <= 150; ++p) {
            const int h = (b * 31 + p * 17) % 97;
            lines.push_back("#" + std::to_string(p) + " " + std::to_string(h) + "x [" +
                            std::to_string(1 + h % 9) + "00M] " + (h % 3 == 0 ? "Café" : "Tea") + ".Show.S0" +
                            std::to_string(h % 4) + "E" + std::to_string(h) + (h % 5 == 0 ? ".sample" : "") +
                            ".mkv");
        }
        bot("b" + std::to_string(b) + "|dcc", lines);
    }
    index.rebuild(catalogue);
    ASSERT_EQ(index.size(), 6000u);
    std::vector<QString> typed;
    for (const QString& text :
         {QStringLiteral("cafe show -sample >300M <800M"), QStringLiteral("/s0[12]e\\d5/ MKV"),
          QStringLiteral("tea bot:B7|DCC -e1"), QStringLiteral("-sample e")}) {
        for (qsizetype n = 1; n <= text.size(); ++n)
            typed.push_back(text.left(n));
        for (qsizetype n = text.size() - 1; n >= 0; --n)
            typed.push_back(text.left(n));
    }
    for (const QString& text : typed) {
        const SearchQuery query = SearchQuery::parse(text);
        if (!query.isValid())
            continue;
        EXPECT_EQ(names(index.search(query)), names(filtered(query))) << text.toStdString();
    }
    // Expressions run over all names at once where they cannot see past a name's ends; the rest,
    // and the edges of names, must come out as name by name.
    for (const char* text : {"/^tea/", "/mkv$/", "/^$/", "/x*/", "/\\n/", "/e[^x]*s/", "/v\\s*$/",
                             "/\\bshow\\b/", "/(?=tea)t/", "/\\Atea/", "/(?<=\\.)mkv/", "/[^a]{25}/",
                             "/s0(1|2)e\\d\\d/ -/sample/", "/show/ /mkv$/", "/caf\u00e9/"}) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(text));
        ASSERT_TRUE(query.isValid()) << text;
        EXPECT_EQ(names(index.search(query)), names(filtered(query))) << text;
    }
    EXPECT_TRUE(index.search(SearchQuery::parse(QStringLiteral("/^$/"))).empty());
    EXPECT_EQ(index.search(SearchQuery::parse(QStringLiteral("/^tea/"))).size(),
              index.search(SearchQuery::parse(QStringLiteral("\"tea.show\""))).size());

    // A change forgets what earlier searches found.
    Bot& b3 = *catalogue.find("b3|dcc");
    b3.intake("#1 1x [500M] Café.Show.S01E05.mkv");
    index.updateBot(b3);
    const SearchQuery cafe = SearchQuery::parse(QStringLiteral("cafe show"));
    EXPECT_EQ(names(index.search(cafe)), names(filtered(cafe)));
}

// Once most names went, the index packs its text of names anew; searches must still find the rest.
TEST_F(OfferIndexTest, SearchesHoldAfterMostNamesWent) {
    const std::string padding(60, 'x');
    for (int b = 0; b < 100; ++b) {
        std::vector<std::string> lines;
        for (int p = 1; p <= 200; ++p)
            lines.push_back("#" + std::to_string(p) + " 1x [1M] " + (p % 2 ? "odd." : "even.") +
                            std::to_string(b) + "." + std::to_string(p) + "." + padding + ".zip");
        bot("b" + std::to_string(b) + "|dcc", lines);
    }
    index.rebuild(catalogue);
    for (int b = 0; b < 90; ++b) {
        const std::string nick = "b" + std::to_string(b) + "|dcc";
        index.removeBot(*catalogue.find(nick));
        catalogue.removeBot(nick);
    }
    // A bot's new names come after the packed text.
    Bot& late = bot("late|dcc", {"#1 1x [1M] odd.late.zip", "#2 1x [1M] even.late.zip"});
    index.updateBot(late);
    ASSERT_EQ(index.size(), 2002u);
    for (const char* text :
         {"odd", "even 95", "-odd late", "zip -xxx", "odd.99.1", "/^even\\.9[5-9]\\./", "/late/"}) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(text));
        const auto found = index.search(query);
        EXPECT_EQ(names(found), names(filtered(query))) << text;
        EXPECT_FALSE(found.empty()) << text;
    }
}

TEST_F(OfferIndexTest, DefaultOrderIsNameThenSizeThenBotThenPack) {
    bot("Zed|dcc", {"#1 1x [2.0M] b.zip", "#2 1x [1.0M] B.zip", "#3 1x [1.0M] a.zip"});
    bot("amy|dcc", {"#9 1x [1.0M] b.zip", "#4 1x [1.0M] b.zip"});
    index.rebuild(catalogue);
    EXPECT_EQ(
        names(index.search(SearchQuery::parse(QStringLiteral("zip")))),
        (std::vector<std::string>{"Zed|dcc #3", "amy|dcc #4", "amy|dcc #9", "Zed|dcc #2", "Zed|dcc #1"}));
    EXPECT_EQ(names(index.search(SearchQuery::parse(QString()), *catalogue.find("amy|dcc"))),
              (std::vector<std::string>{"amy|dcc #4", "amy|dcc #9"}));
}

TEST_F(OfferIndexTest, CopiesAreSameNameAndOverlappingSizeCountedByBot) {
    Bot& a = bot("a|dcc", {"#1 5x [1.2G] Movie.avi", "#2 9x [1.2G] movie.avi"});
    Bot& b = bot("b|dcc", {"#1 3x [1.21G] MOVIE.AVI"});
    Bot& c = bot("c|dcc", {"#1 1x [1.3G] Movie.avi"}); // 1.25G-1.35G only touches 1.15G-1.25G
    Bot& d = bot("d|dcc", {"#1 1x [1.2G] Movie.mkv"});
    index.rebuild(catalogue);
    EXPECT_EQ(index.copyCount(entry(a, 1)), 2) << "the same bot twice is one bot";
    EXPECT_EQ(index.copyCount(entry(b, 1)), 2);
    EXPECT_EQ(index.copyCount(entry(c, 1)), 1);
    EXPECT_EQ(index.copyCount(entry(d, 1)), 1);
    EXPECT_EQ(index.copiesOf(entry(b, 1)).size(), 3u);
    EXPECT_EQ(index.fileOf(entry(b, 1)), &entry(a, 1));
    EXPECT_EQ(index.fileOf(entry(a, 2)), &entry(a, 1));
    EXPECT_EQ(index.fileOf(entry(c, 1)), &entry(c, 1));
}

TEST_F(OfferIndexTest, BestBotFirstIsFreeSlotThenShortQueueThenMostGets) {
    bot("silent|dcc", {"#1 900x [700M] x.iso"});
    bot("full|dcc", {"** 1 pack ** 0 of 2 slots open, Queue: 1/10", "#1 800x [700M] x.iso"});
    bot("long|dcc", {"** 1 pack ** 0 of 2 slots open, Queue: 7/10", "#1 999x [700M] x.iso"});
    bot("free|dcc", {"** 1 pack ** 1 of 2 slots open, Queue: 9/10", "#1 1x [700M] x.iso"});
    bot("free2|dcc", {"** 1 pack ** 2 of 2 slots open, Queue: 9/10", "#1 50x [700M] x.iso"});
    index.rebuild(catalogue);
    const OfferEntry* any = index.search(SearchQuery::parse(QStringLiteral("x.iso"))).front();
    EXPECT_EQ(names(index.copiesOf(*any)),
              (std::vector<std::string>{"free2|dcc #1", "free|dcc #1", "full|dcc #1", "long|dcc #1",
                                        "silent|dcc #1"}));
    EXPECT_EQ(index.copyCount(*any), 5);
}

TEST_F(OfferIndexTest, UpdatesKeepEntriesThatStayAndReportWhatMoved) {
    Bot& a = bot("a|dcc", {"#1 5x [1.2G] Movie.avi", "#2 1x [10M] notes.txt", "#3 1x [20M] old.zip"});
    Bot& b = bot("b|dcc", {"#1 3x [1.2G] other.avi"});
    index.rebuild(catalogue);
    const OfferEntry* movie = &entry(a, 1);
    const OfferEntry* notes = &entry(a, 2);
    EXPECT_EQ(index.copyCount(*movie), 1);

    // b's pack turns into a copy of a's movie, and b offers a new file.
    b.intake("#1 4x [1.2G] MOVIE.avi");
    b.intake("#2 1x [5M] new.zip");
    IndexChange change = index.updateBot(b);
    EXPECT_EQ(change.added.size(), 1u);
    ASSERT_EQ(change.changed.size(), 1u);
    EXPECT_EQ(change.changed.front()->name, QStringLiteral("MOVIE.avi"));
    EXPECT_EQ(change.copiesChanged, std::vector<QString>{QStringLiteral("movie.avi")});
    EXPECT_EQ(&entry(a, 1), movie) << "a's entries are where they were";
    EXPECT_EQ(index.copyCount(*movie), 2);

    // Only the gets change: the entry stays, the copies do not.
    a.intake("#2 2x [10M] notes.txt");
    change = index.updateBot(a);
    EXPECT_EQ(change.changed, std::vector<const OfferEntry*>{notes});
    EXPECT_TRUE(change.added.empty() && change.removed.empty() && change.copiesChanged.empty());
    EXPECT_EQ(notes->gets, 2u);

    // b goes: its lines are reported and a's movie is a single copy again.
    std::vector<const Pack*> bLines;
    for (const auto& line : b.packs())
        bLines.push_back(line.get());
    change = index.removeBot(b);
    std::sort(change.removed.begin(), change.removed.end());
    std::sort(bLines.begin(), bLines.end());
    EXPECT_EQ(change.removed, bLines);
    EXPECT_EQ(change.copiesChanged, std::vector<QString>{QStringLiteral("movie.avi")});
    EXPECT_EQ(index.copyCount(*movie), 1);
    catalogue.removeBot("b|dcc");
    EXPECT_EQ(names(index.search(SearchQuery::parse(QStringLiteral("zip")))),
              std::vector<std::string>{"a|dcc #3"});
    EXPECT_EQ(index.size(), 3u);

    index.clear();
    EXPECT_EQ(index.entryOf(*a.packs().front()), nullptr);
    EXPECT_TRUE(index.search(SearchQuery::parse(QStringLiteral("movie"))).empty());
}

// A publication brings many bots at once: reading them together must leave the index as reading
// them one by one does, each entry added once, the copies counted over all of them.
TEST_F(OfferIndexTest, ManyBotsAtOnceReadAsOneByOne) {
    Bot& a = bot("a|dcc", {"#1 5x [1.2G] Movie.avi", "#2 1x [10M] notes.txt"});
    Bot& b = bot("b|dcc", {"#1 3x [1.2G] movie.AVI"});
    Bot& c = bot("c|dcc", {"#4 1x [1.2G] MOVIE.avi", "#5 1x [1M] notes.txt"});
    const IndexChange change = index.updateBots({&a, &b, &c});
    EXPECT_EQ(change.added.size(), 5u);
    EXPECT_TRUE(change.changed.empty() && change.removed.empty());
    EXPECT_EQ(index.size(), 5u);
    EXPECT_EQ(index.copyCount(entry(a, 1)), 3);
    EXPECT_EQ(index.copyCount(entry(c, 5)), 1) << "other sizes are other files";

    OfferIndex oneByOne;
    for (const Bot* each : {&a, &b, &c})
        oneByOne.updateBot(*each);
    const auto everything = SearchQuery::parse(QString());
    EXPECT_EQ(names(index.search(everything)), names(oneByOne.search(everything)));

    // b's copy goes and c's changes in one reading: both show in what it reports.
    b.intake("#1 3x [700M] movie.AVI");
    c.intake("#4 2x [1.2G] MOVIE.avi");
    const IndexChange next = index.updateBots({&b, &c});
    EXPECT_EQ(next.changed.size(), 2u);
    EXPECT_EQ(next.copiesChanged, std::vector<QString>{QStringLiteral("movie.avi")});
    EXPECT_EQ(index.copyCount(entry(a, 1)), 2);
}

} // namespace
