// What a server says of itself in ISUPPORT, and how names compare on it.

#include "ircclient/networkfacts.h"
#include "tests/ircclient/textlines.h"

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

// Splits a literal into the token list that take() reads. Runs of spaces give no empty tokens, but
// "CHANTYPES=" stays one, with an empty value.
QStringList tokens(const char* line) {
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(NetworkFactsTest, NamesCompareAsTheCaseMappingSays) {
    struct Case {
        const char* a;
        const char* b;
        bool rfc1459;
        bool ascii;
    } cases[] = {
        {"Seeker", "SEEKER", true, true},
        {"[Zed]", "{zed}", true, false},
        {"a\\b", "A|B", true, false},
        {"#Packs", "#packs", true, true},
        // Only ASCII letters fold: a server does not know the rest.
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false, false},
        {"Seeker", "Seeker_", false, false},
    };
    // Nothing has been taken yet, so the first loop checks the default, which compares as rfc1459
    // does.
    NetworkFacts facts;
    for (const Case& c : cases)
        EXPECT_EQ(facts.sameName(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.rfc1459)
            << c.a << ' ' << c.b;
    // The result tells whether the case mapping was switched: false for a line that does not name
    // one, true for the two that do.
    EXPECT_FALSE(facts.take(tokens("PREFIX=(ov)@+ CHANTYPES=#")));
    EXPECT_TRUE(facts.take(tokens("CASEMAPPING=ascii NETWORK=Test")));
    for (const Case& c : cases)
        EXPECT_EQ(facts.sameName(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.ascii)
            << c.a << ' ' << c.b;
    EXPECT_TRUE(facts.take(tokens("CASEMAPPING=rfc1459")));
    EXPECT_TRUE(facts.sameName(QStringLiteral("[Zed]"), QStringLiteral("{zed}")));
}

TEST(NetworkFactsTest, PrefixesChannelTypesAndModesFollowTheServerAndIgnoreWhatDoesNotParse) {
    NetworkFacts facts;
    EXPECT_EQ(facts.prefixOf(QLatin1Char('o')), QLatin1Char('@'));
    EXPECT_EQ(facts.prefixOf(QLatin1Char('q')), std::nullopt);
    EXPECT_TRUE(facts.isChannelName(QStringLiteral("&local")));
    EXPECT_FALSE(facts.isChannelName(QStringLiteral("!safe")));
    EXPECT_FALSE(facts.isChannelName(QString()));

    // Modes and prefixes of different counts say nothing usable.
    facts.take(tokens("PREFIX=(qov)~@ PREFIX=ov@+ CHANTYPES= CHANMODES=b,k"));
    // None of the four tokens above changes anything: three modes against two symbols, no
    // parentheses, no channel types, and two mode groups where the accepted line below has four.
    EXPECT_EQ(facts.prefixOf(QLatin1Char('q')), std::nullopt);
    EXPECT_EQ(facts.prefixOf(QLatin1Char('v')), QLatin1Char('+'));
    EXPECT_TRUE(facts.isChannelName(QStringLiteral("#packs")));
    EXPECT_TRUE(facts.takesArgument(QLatin1Char('I'), false));

    // Keys in lower case count too, and a good value replaces the old one whole, so & no longer
    // starts a channel name.
    facts.take(tokens("prefix=(qaohv)~&@%+ chantypes=#! chanmodes=beI,kf,lj,imnst"));
    EXPECT_EQ(facts.prefixOf(QLatin1Char('h')), QLatin1Char('%'));
    EXPECT_TRUE(facts.isChannelName(QStringLiteral("!safe")));
    EXPECT_FALSE(facts.isChannelName(QStringLiteral("&local")));
    // Sorted in place by rank, the order of the symbols in PREFIX, here ~&@%+.
    QString prefixes = QStringLiteral("+%~@");
    facts.sortPrefixes(prefixes);
    EXPECT_EQ(str(prefixes), "~@%+");

    // The groups of chanmodes decide: b and f, from the first two, need an argument even on
    // removal, j from the third only when added, n from the fourth none. x is in no group and
    // counts as having none.
    const struct {
        char mode;
        bool adding;
        bool argument;
    } modes[] = {
        {'b', true, true},   {'b', false, true}, {'f', false, true}, {'j', true, true},
        {'j', false, false}, {'n', true, false}, {'x', true, false},
    };
    for (const auto& m : modes)
        EXPECT_EQ(facts.takesArgument(QLatin1Char(m.mode), m.adding), m.argument)
            << m.mode << ' ' << m.adding;
}

} // namespace
