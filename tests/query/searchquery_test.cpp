// The query language on single offers, and the folding it compares names in.

#include "query/folding.h"
#include "query/offerindex.h"
#include "query/searchquery.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using packhound::foldForSearch;
using packhound::OfferEntry;
using packhound::SearchQuery;

// Checks the folding and the query language inside the test process, on single entries made by
// hand, without a catalogue or a file. Each test parses queries from a table and asks the result
// one kind of question: what it matches, whether it is empty, why it is invalid, or whether it
// narrows another. The offer() helper runs name and nick through foldForSearch, so the matching
// tests rest on the folding table tested first.
TEST(Folding, IgnoresCaseAndAccentsInEveryScript) {
    const struct {
        const char16_t* text;
        const char16_t* folded;
    } cases[] = {
        {u"CAFÉ", u"cafe"},
        {u"café", u"cafe"},
        {u"cafe\u0301", u"cafe"}, // combining acute
        {u"Straße", u"straße"} /* Qt folds one to one: ß stays */,
        {u"ÅNGSTRÖM", u"angstrom"},
        {u"Ñandú", u"nandu"},
        {u"МОСКВА", u"москва"},
        {u"Ёлка", u"елка"},
        {u"東京", u"東京"},
        {u"Some.Show.S01", u"some.show.s01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldForSearch(QString::fromUtf16(c.text)), QString::fromUtf16(c.folded))
            << QString::fromUtf16(c.text).toStdString();
}

// The defaults give an entry a known size and a bot, so a case spells out only what its query
// looks at. Passing std::nullopt makes the size unknown, which is different from 0.
OfferEntry offer(const QString& name, std::optional<quint64> bytes = 1000,
                 const QString& nick = QStringLiteral("Zed|dcc")) {
    OfferEntry entry;
    entry.name = name;
    // Name and nick are folded here because matches() is handed a finished entry; leaving either
    // field empty would make word or bot terms fail for the wrong reason.
    entry.folded = foldForSearch(name);
    entry.botFolded = foldForSearch(nick);
    entry.bytes = bytes;
    return entry;
}

TEST(SearchQuery, EachFormKeepsWhatItShould) {
    // Binary units: 700 * M is 734003200 bytes.
    constexpr quint64 M = quint64{1} << 20;
    constexpr quint64 G = quint64{1} << 30;
    // Bounds are tried on the exact value and one byte beside it: 1.5G is 3 * G / 2 = 1610612736,
    // which >1.5G rejects, while 1610612737 passes. Most forms have both a matching and a failing
    // entry, so a term that was ignored would be noticed.
    const struct {
        const char16_t* query;
        OfferEntry entry;
        bool matches;
    } cases[] = {
        // Words: all of them, anywhere, in any order, case and accents ignored both ways.
        {u"show s01", offer(QStringLiteral("Some.Show.S01E05.mkv")), true},
        {u"s01 show", offer(QStringLiteral("Some.Show.S01E05.mkv")), true},
        {u"show s02", offer(QStringLiteral("Some.Show.S01E05.mkv")), false},
        {u"cafe", offer(QString::fromUtf16(u"Café del Mar.flac")), true},
        {u"CAFÉ", offer(QStringLiteral("cafe.zip")), true},
        {u"москва", offer(QString::fromUtf16(u"МОСКВА.avi")), true},
        {u"東京", offer(QString::fromUtf16(u"東京物語.mkv")), true},
        // Exclusions.
        {u"show -sample", offer(QStringLiteral("show.sample.mkv")), false},
        {u"show -sample", offer(QStringLiteral("show.mkv")), true},
        {u"-", offer(QStringLiteral("anything")), true},
        // Phrases: as written, spaces included; an unclosed quote runs to the end.
        {u"\"night city\"", offer(QStringLiteral("Night City Blues")), true},
        {u"\"night city\"", offer(QStringLiteral("City Night Blues")), false},
        {u"\"city blues", offer(QStringLiteral("Night City Blues")), true},
        {u"-\"city blues\"", offer(QStringLiteral("Night City Blues")), false},
        {u"\"\"", offer(QStringLiteral("anything")), true},
        // Sizes: strict, 1024-based; no size fails any bound.
        {u">700M", offer(QStringLiteral("a"), 700 * M + 1), true},
        {u">700M", offer(QStringLiteral("a"), 700 * M), false},
        {u"<2G", offer(QStringLiteral("a"), 2 * G - 1), true},
        {u"<2g", offer(QStringLiteral("a"), 2 * G), false},
        {u">1.5G", offer(QStringLiteral("a"), 3 * G / 2 + 1), true},
        {u">1.5G", offer(QStringLiteral("a"), 3 * G / 2), false},
        {u">700M <2G", offer(QStringLiteral("a"), 3 * G), false},
        {u">1K", offer(QStringLiteral("a"), std::nullopt), false},
        {u">", offer(QStringLiteral("a"), std::nullopt), true},
        // Bots: the whole nick, case ignored.
        {u"bot:zed|DCC", offer(QStringLiteral("a")), true},
        {u"bot:zed", offer(QStringLiteral("a")), false},
        {u"-bot:ZED|dcc", offer(QStringLiteral("a")), false},
        {u"bot:", offer(QStringLiteral("a")), true},
        // Regular expressions: case ignored, spaces and escaped slashes inside.
        {u"/s0[1-3]e\\d\\d/", offer(QStringLiteral("Show.S02E11.mkv")), true},
        {u"/s0[1-3]e\\d\\d/", offer(QStringLiteral("Show.S05E11.mkv")), false},
        {u"/night city$/", offer(QStringLiteral("NIGHT CITY")), true},
        {u"/a\\/b/", offer(QStringLiteral("x a/b y")), true},
        {u"-/sample/ show", offer(QStringLiteral("show.sample")), false},
        // An unclosed slash is a word.
        {u"/tmp", offer(QStringLiteral("files in /tmp/x")), true},
        {u"/tmp", offer(QStringLiteral("tmp")), false},
        // Everything at once.
        {u"cafe \"del mar\" >1K -live bot:zed|dcc /\\.flac$/",
         offer(QString::fromUtf16(u"Café del Mar.flac"), 2048), true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.query);
        const SearchQuery query = SearchQuery::parse(text);
        // Checked before matching, because an invalid query matches nothing and would satisfy each
        // case that expects false.
        EXPECT_TRUE(query.isValid()) << text.toStdString() << ": " << query.error().toStdString();
        EXPECT_EQ(query.matches(c.entry), c.matches)
            << text.toStdString() << " on " << c.entry.name.toStdString();
    }
}

// A form still being typed must not empty the list: "-" or "bot:" has nothing to compare yet, so
// it adds no term. The last text holds two such forms at once.
TEST(SearchQuery, EmptyOrUnfinishedQueriesHaveNoTerms) {
    for (const char16_t* text : {u"", u"   ", u"-", u">", u"<", u"bot:", u"\"\"", u"//", u" - > "})
        EXPECT_TRUE(SearchQuery::parse(QString::fromUtf16(text)).isEmpty())
            << QString::fromUtf16(text).toStdString();
    // The counter-check, without which an isEmpty() that always said yes would pass.
    EXPECT_FALSE(SearchQuery::parse(QStringLiteral("a")).isEmpty());
}

TEST(SearchQuery, BadSizesAndExpressionsSayWhyAndMatchNothing) {
    // The first two messages come from the regular expression library, so only a fragment is
    // compared. In the second query the valid word before the expression does not rescue it.
    // 99999999999T is about 1.1e23 bytes, far beyond the 1.8e19 that 64 bits hold.
    const struct {
        const char16_t* query;
        const char16_t* says;
    } cases[] = {
        {u"/(a/", u"missing closing parenthesis"},
        {u"show /[z-a]/", u"range out of order"},
        {u">7x", u"Not a size"},
        {u"<1.2.3G", u"Not a size"},
        {u">99999999999T", u"Not a size"},
        {u"->7M", u"cannot be excluded"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.query);
        const SearchQuery query = SearchQuery::parse(text);
        EXPECT_FALSE(query.isValid()) << text.toStdString();
        EXPECT_TRUE(query.error().contains(QString::fromUtf16(c.says))) << query.error().toStdString();
        // An invalid query must not pass for an empty one, since an empty query keeps every offer.
        EXPECT_FALSE(query.isEmpty());
        EXPECT_FALSE(query.matches(offer(QStringLiteral("a"))));
    }
}

// What lets a search reuse the results of the one before: wrong here, and results go missing.
TEST(SearchQuery, NarrowsOnlyWhatIsSurelyNarrower) {
    // True means that whatever the query matches, the wider one matches too. Exclusion turns the
    // direction round: -a throws out more than -ab, so -a narrows -ab and not the reverse. Bot
    // terms compare whole nicks, so a shared beginning proves nothing. The expression x| also
    // matches the empty text and thus any name, although its pattern contains x.
    const struct {
        const char16_t* query;
        const char16_t* wider;
        // False is the cautious answer, costing only a fresh search.
        bool narrows;
    } cases[] = {
        {u"ab", u"a", true},      {u"a", u"ab", false},     {u"a b", u"a", true},
        {u"a", u"a b", false},    {u"-ab", u"-a", false},   {u"-a", u"-ab", true},
        {u"x -ab", u"x", true},   {u">70M", u">7M", true},  {u">7M", u">70M", false},
        {u"<2G", u"<2", false},   {u"<2", u"<2G", true},    {u"bot:a", u"bot:ab", false},
        {u"/x/ y", u"/x/", true}, {u"/x|/", u"/x/", false}, {u"\"a b\"", u"a", true},
        {u"a", u"", true},        {u"", u"a", false},
    };
    for (const auto& c : cases) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf16(c.query));
        const SearchQuery wider = SearchQuery::parse(QString::fromUtf16(c.wider));
        // The direction counts: the newer query is asked about the older one.
        EXPECT_EQ(query.narrows(wider), c.narrows) << QString::fromUtf16(c.query).toStdString() << " within "
                                                   << QString::fromUtf16(c.wider).toStdString();
    }
}

TEST(SearchQuery, PlaceholderAndHelpNameEveryForm) {
    // Either text may be HTML, where <2G is written &lt;2G, so the escaped spelling of a form is
    // accepted as well.
    for (const QString& text : {SearchQuery::placeholderText(), SearchQuery::syntaxHelp()}) {
        for (const char* form : {"-", "\"", ">700M", "<2G", "bot:", "/regex/"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(form)) ||
                        text.contains(QString::fromUtf8(form).toHtmlEscaped()))
                << form;
    }
}

} // namespace
