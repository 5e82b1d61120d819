// Registration and the SASL login, on lines the test hands over, with what it would send recorded.

#include "ircclient/registration.h"
#include "tests/ircclient/textlines.h"

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

// Runs a Registration without a connection: the hooks write into the members below, and says()
// plays the server. The recorders outlive a call to start(), so a test that starts again must
// clear those it wants to check.
class RegistrationTest : public ::testing::Test {
protected:
    // Without arguments both the SASL user and the password are emptied again. Fields not set
    // here, such as attach, keep what the test gave them, and must be set before the call.
    Registration& start(const char* saslUser = "", const char* password = "") {
        server.nick = QStringLiteral("Seeker");
        server.user = QStringLiteral("seeker");
        server.realname = QStringLiteral("Real Name");
        server.saslUser = QString::fromLatin1(saslUser);
        server.password = QString::fromLatin1(password);
        // The hooks go by position: send, log, login failure, quit, welcome. The middle three take
        // the same argument, so swapping them would still compile.
        registration = std::make_unique<Registration>(
            server, Registration::Hooks{
                        [this](const QString& command, const QStringList& params) {
                            // Parameters are joined with plain spaces and no colon, so the
                            // expected text is not the line as it would be sent.
                            sent.push_back(str(command + QLatin1Char(' ') + params.join(QLatin1Char(' '))));
                        },
                        [this](const QString& line) { log.push_back(str(line)); },
                        [this](const QString& why) { failed = str(why); },
                        [this](const QString& reason) { quit = str(reason); }, [this] { ++welcomed; }});
        registration->reset();
        registration->start();
        return *registration;
    }
    /// Hands the server's line over; whether the registration took it.
    bool says(const char* line) { return registration->handle(*parseIrcLine(QByteArray(line))); }

    IrcServer server;
    std::unique_ptr<Registration> registration;
    std::vector<std::string> sent;
    std::vector<std::string> log;
    std::string failed;
    // Tells a quit that never came from one with an empty reason, which the attached case expects.
    std::string quit = "(none)";
    int welcomed = 0;
};

TEST_F(RegistrationTest, TakenNicksGetFallbacksUntilTheWelcomeAndThenAreOnlyReported) {
    start("", "sesame");
    // With no SASL user the password goes out as PASS, ahead of NICK and USER.
    EXPECT_EQ(sent, (std::vector<std::string>{"PASS sesame", "NICK Seeker", "USER seeker 0 * Real Name"}));
    sent.clear();
    EXPECT_TRUE(says(":irc 433 * Seeker :in use"));
    EXPECT_TRUE(says(":irc 432 * Seeker_ :erroneous"));
    EXPECT_EQ(sent, (std::vector<std::string>{"NICK Seeker_", "NICK Seeker_2"}));
    EXPECT_FALSE(says(":irc 401 Seeker_2 x :no such nick")) << "not registration's";
    // The nick comes from the welcome's first parameter, not from the last one asked for,
    // Seeker_2.
    EXPECT_TRUE(says(":irc 001 Given :Welcome"));
    EXPECT_TRUE(registration->isRegistered());
    EXPECT_EQ(str(registration->nick()), "Given");
    EXPECT_EQ(welcomed, 1);
    EXPECT_FALSE(says(":irc 433 Given Other :in use"));
    registration->lost();
    registration->reset();
    EXPECT_FALSE(registration->isRegistered());
    EXPECT_EQ(str(registration->nick()), "Seeker");
}

TEST_F(RegistrationTest, WhenNoNickIsFreeOrABouncerRefusesOneItLeaves) {
    start();
    // The refusals name "x", yet the fallbacks are still built from the configured nick. Each of
    // these is answered with another NICK; only the next one makes it quit.
    for (int i = 0; i < Registration::kMaxNickTries; ++i)
        says(":irc 433 * x :in use");
    EXPECT_EQ(quit, "(none)");
    EXPECT_EQ(sent.back(), "NICK Seeker_20") << "within nine characters";
    says(":irc 433 * x :in use");
    EXPECT_EQ(quit, "no free nick");

    sent.clear();
    quit = "(none)";
    server.attach = true;
    start();
    EXPECT_TRUE(says(":irc 433 * Seeker :in use"));
    EXPECT_EQ(quit, "");
    EXPECT_EQ(sent.back(), "USER seeker 0 * Real Name") << "attached, it tries no other nick";
    EXPECT_TRUE(says(":irc 001 Bouncer :Welcome"));
    EXPECT_EQ(sent.back(), "PROXY CTCP ON");
    // Reported as handled: a server that does not know PROXY does not undo the welcome.
    EXPECT_TRUE(says(":irc 421 Bouncer PROXY :Unknown command"));
}

TEST_F(RegistrationTest, SaslPlainIsNegotiatedBeforeTheWelcome) {
    start("account", "sesame");
    EXPECT_EQ(sent, (std::vector<std::string>{"CAP LS 302", "NICK Seeker", "USER seeker 0 * Real Name"}));
    sent.clear();
    // The * before the list marks a line with more to follow, so the missing sasl decides nothing
    // yet.
    EXPECT_TRUE(says(":irc CAP * LS * :multi-prefix"));
    EXPECT_TRUE(sent.empty()) << "more lines follow";
    says(":irc CAP * LS :sasl=EXTERNAL,PLAIN");
    says(":irc CAP * ACK :sasl");
    says("AUTHENTICATE +");
    says(":irc 903 * :SASL authentication successful");
    // The login is the account twice and the password, parted by NULs: 7 + 1 + 7 + 1 + 6 = 22
    // bytes, given as a length because a plain literal would end at the first NUL. CAP END comes
    // last, after 903.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "CAP REQ sasl", "AUTHENTICATE PLAIN",
                        "AUTHENTICATE " + QByteArray("account\0account\0sesame", 22).toBase64().toStdString(),
                        "CAP END"}));
    says(":irc 001 Seeker :Welcome");
    EXPECT_TRUE(registration->isRegistered());
    EXPECT_EQ(failed, "");
}

TEST_F(RegistrationTest, AnyWayTheLoginFailsEndsItWithTheReasonOnce) {
    const struct {
        std::vector<const char*> lines;
        const char* reason;
    } cases[] = {
        {{":irc CAP * LS :multi-prefix"}, "offers no SASL login"},
        {{":irc CAP * LS :sasl=EXTERNAL"}, "takes EXTERNAL, not PLAIN"},
        {{":irc 421 * CAP :Unknown command"}, "does not know CAP"},
        {{":irc CAP * LS :sasl", ":irc CAP * NAK :sasl"}, "refused to turn SASL on"},
        {{":irc CAP * LS :sasl", ":irc CAP * ACK :sasl", ":irc 904 * :Bad password", ":irc 906 * :Aborted"},
         "as account was refused: Bad password"},
        {{":irc CAP * LS :sasl", ":irc 908 * EXTERNAL :mechanisms"}, "takes EXTERNAL, not PLAIN"},
        {{":irc 001 Seeker :Welcome"}, "without the SASL login"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        sent.clear();
        // Cleared so that the reason of the row before cannot satisfy this one.
        failed.clear();
        start("account", "sesame");
        for (const char* line : c.lines)
            says(line);
        // The hook overwrites failed on each call, so in the row with 904 and 906 a second report
        // would replace "Bad password" and fail here.
        EXPECT_NE(failed.find(c.reason), std::string::npos) << failed;
        // Holds for the last row too: a welcome that comes before the login is done does not count
        // as registration.
        EXPECT_FALSE(registration->isRegistered());
        for (const std::string& line : sent)
            EXPECT_EQ(line.find("sesame"), std::string::npos) << "the password went another way: " << line;
    }
}

} // namespace
