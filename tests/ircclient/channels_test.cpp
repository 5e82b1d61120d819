// The channels this client is on and their members, as the server's lines tell, without a server.

#include "ircclient/channels.h"
#include "tests/ircclient/textlines.h"

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

// Feeds Channels with words split as from a server line and compares each channel as one string,
// so order and shown prefixes are checked together. The facts come first because channels is built
// from them, and it follows what they take in later.
class ChannelsTest : public ::testing::Test {
protected:
    std::string users(const char* channel) const {
        const std::optional<QStringList> list = channels.users(QString::fromLatin1(channel));
        return list ? str(list->join(QLatin1Char(' '))) : "(not on it)";
    }
    static QStringList words(const char* text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    NetworkFacts facts;
    Channels channels{facts};
};

TEST_F(ChannelsTest, MembersKeepTheirPlacesAndTheirHighestPrefix) {
    // PREFIX ranks q over o over v. CHANMODES tells which letters use up a word: b and k do, l
    // does when set, and i, m, n, s and t do not.
    facts.take(words("PREFIX=(qov)~@+ CHANMODES=beI,k,l,imnst"));
    channels.joined(QStringLiteral("#Packs"));
    channels.names(QStringLiteral("#packs"),
                   words("Seeker +@Op ~Owner Voice!v@host.example +Voice Pack|dcc"));
    EXPECT_EQ(users("#PACKS"), "Seeker @Op ~Owner +Voice Pack|dcc")
        << "a second entry only updates the first";
    EXPECT_EQ(str(*channels.name(QStringLiteral("#PACKS"))), "#Packs");

    EXPECT_TRUE(channels.join(QStringLiteral("New"), QStringLiteral("#packs")));
    EXPECT_FALSE(channels.join(QStringLiteral("New"), QStringLiteral("#elsewhere")));
    // The words go to the letters in turn: +b *!*@bad, +o New, -v Voice, +k key, +q Seeker, -o Op.
    // Op was listed as +@, so losing o uncovers its +.
    channels.mode(QStringLiteral("#packs"), QStringLiteral("+bo-v+kq-o"),
                  words("*!*@bad New Voice key Seeker Op"));
    EXPECT_EQ(users("#packs"), "~Seeker +Op ~Owner Voice Pack|dcc @New");
    channels.rename(QStringLiteral("OWNER"), QStringLiteral("Boss"));
    channels.part(QStringLiteral("op"), QStringLiteral("#packs"));
    channels.part(QStringLiteral("Stranger"), QStringLiteral("#packs"));
    EXPECT_EQ(users("#packs"), "~Seeker ~Boss Voice Pack|dcc @New");
    channels.mode(QStringLiteral("#packs"), QStringLiteral("+v"), words("boss"));
    EXPECT_EQ(users("#packs"), "~Seeker ~Boss Voice Pack|dcc @New") << "the highest prefix shows";
    channels.mode(QStringLiteral("#packs"), QStringLiteral("-q"), words("Boss"));
    EXPECT_EQ(users("#packs"), "~Seeker +Boss Voice Pack|dcc @New");
}

TEST_F(ChannelsTest, QuitsCountOnlyWhereANickWasAndRejoiningStartsAfresh) {
    channels.joined(QStringLiteral("#a"));
    channels.joined(QStringLiteral("#b"));
    channels.names(QStringLiteral("#a"), words("Seeker Bot Both"));
    channels.names(QStringLiteral("#b"), words("Seeker Both"));
    // One quit takes the nick out of both channels, and the result tells whether it was in any.
    EXPECT_TRUE(channels.quit(QStringLiteral("both")));
    EXPECT_FALSE(channels.quit(QStringLiteral("Stranger")));
    EXPECT_EQ(users("#a"), "Seeker Bot");
    EXPECT_EQ(users("#b"), "Seeker");

    // #A is the channel already known as #a: its members go, but the list keeps the first spelling
    // and place.
    channels.joined(QStringLiteral("#A"));
    EXPECT_EQ(users("#a"), "") << "a channel joined again starts with no members";
    EXPECT_EQ(str(channels.names().join(QLatin1Char(' '))), "#a #b");
    channels.left(QStringLiteral("#B"));
    EXPECT_EQ(users("#b"), "(not on it)");
    channels.clear();
    EXPECT_TRUE(channels.names().isEmpty());
}

TEST_F(ChannelsTest, MembersAreFoundAnewWhenTheCaseMappingChanges) {
    channels.joined(QStringLiteral("#a"));
    channels.names(QStringLiteral("#a"), words("[Zed] Other"));
    EXPECT_FALSE(channels.join(QStringLiteral("{zed}"), QStringLiteral("#b")));
    channels.part(QStringLiteral("{zed}"), QStringLiteral("#a"));
    EXPECT_EQ(users("#a"), "Other") << "under rfc1459 [ is the upper case of {";

    channels.names(QStringLiteral("#a"), words("[Zed]"));
    ASSERT_TRUE(facts.take(words("CASEMAPPING=ascii")));
    // Members were indexed under the old folding, so they must be indexed again before the next
    // lookup by nick.
    channels.reindex();
    channels.part(QStringLiteral("{zed}"), QStringLiteral("#a"));
    EXPECT_EQ(users("#a"), "Other [Zed]") << "under ascii they differ";
    // Ascii still folds letters, so [ZED] finds [Zed].
    channels.part(QStringLiteral("[ZED]"), QStringLiteral("#a"));
    EXPECT_EQ(users("#a"), "Other");
}

} // namespace
