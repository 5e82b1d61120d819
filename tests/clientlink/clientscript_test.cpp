#include "clientlink/clientscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

using namespace packhound;

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(PACKHOUND_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != text.npos; at = end + 2)
        out.push_back(text.substr(at, end - at));
    return out;
}

TEST(ClientScriptText, MatchesTheFixturesByteForByte) {
    const std::string aliases = clientScriptText(ScriptFormat::AliasesAndScript);
    const std::string events = clientScriptText(ScriptFormat::Events);
    EXPECT_EQ(aliases, readFixture("script-aliases.ini"));
    EXPECT_EQ(events, readFixture("script-events.ini"));

    EXPECT_EQ(linesOf(aliases).size(), 60u);
    EXPECT_EQ(linesOf(events).size(), 5u);
    EXPECT_TRUE(aliases.ends_with("n37=}\r\n"));
    EXPECT_EQ(linesOf(aliases)[28].substr(0, 4), "n6=\t");
}

// The client runs only the first handler of a file that matches a line. A "try again" line, by
// message or by notice, must meet the nag's handler before the catch-all, and that handler must
// forward the line itself, or the line would never reach Packhound.
TEST(ClientScriptText, NagHandlersForMessagesAndNoticesComeBeforeTheCatchAllsAndForwardTheLine) {
    const std::vector<std::string> lines = linesOf(clientScriptText(ScriptFormat::AliasesAndScript));
    const auto section = std::find(lines.begin(), lines.end(), "[script]");
    ASSERT_NE(section, lines.end());
    // Each handler's text with its number taken off, as one block per handler.
    std::vector<std::string> handlers;
    for (auto line = section + 1; line != lines.end(); ++line) {
        const std::string text = line->substr(line->find('=') + 1);
        if (text.starts_with("on "))
            handlers.push_back(text);
        else
            handlers.back() += "\n" + text;
    }
    const auto handlersOf = [&](const std::string& event) {
        std::vector<std::string> found;
        for (const std::string& handler : handlers) {
            if (handler.starts_with("on 1:" + event + ":"))
                found.push_back(handler.substr(handler.find(':', 5) + 1));
        }
        return found;
    };
    const std::vector<std::string> text = handlersOf("TEXT");
    const std::vector<std::string> notice = handlersOf("NOTICE");
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_TRUE(text[0].starts_with("*try again*:*:{\n /dde PakHnd IRCTEXT $nick $1-\n")) << text[0];
    EXPECT_NE(text[0].find("/pkrenag $nick"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("/dde PakHnd NAGTTL $nick"), std::string::npos) << text[0];
    // The notice's handler is the message's twin, and both catch-alls only forward.
    EXPECT_EQ(notice[0], text[0]);
    EXPECT_EQ(text[1], "*:*:/dde PakHnd IRCTEXT $nick $1-");
    EXPECT_EQ(notice[1], text[1]);
}

TEST(ClientVersion, ReadsTheNumberWhereTheAnswerPutsIt) {
    struct Case {
        std::string answer;
        float version;
        ScriptFormat format;
    } cases[] = {
        {"mIRC v6.03 Tobias Quill", 6.03f, ScriptFormat::AliasesAndScript},
        {"MIRC V6.17", 6.17f, ScriptFormat::AliasesAndScript},
        {"mIRC32 v5.91", 5.91f, ScriptFormat::AliasesAndScript},
        {"mIRC32 v4.72", 4.72f, ScriptFormat::Events},
        {"mIRC32 v4.73", 4.73f, ScriptFormat::AliasesAndScript},
        {"mIRC v5.91", 91.0f, ScriptFormat::AliasesAndScript}, // read from position 8
        {"mIRC v6", 6.0f, ScriptFormat::AliasesAndScript},         // the "6" of the name is the number
        {"", 0.0f, ScriptFormat::Events},                          // no answer at all
        {"garbage!garbage", 0.0f, ScriptFormat::Events},
        {"Client32  +6.5e1x", 65.0f, ScriptFormat::AliasesAndScript}, // blanks, sign and exponent
        {"mIRC v6.e5", 600000.0f, ScriptFormat::AliasesAndScript},    // "6." with an exponent
        {"Client32-1.5", -1.5f, ScriptFormat::Events},
        {"Client32.", 0.0f, ScriptFormat::Events},                    // a point alone is no number
    };
    for (const auto& c : cases) {
        const float version = parseClientVersion(c.answer);
        EXPECT_FLOAT_EQ(version, c.version) << c.answer;
        EXPECT_EQ(scriptFormatFor(version), c.format) << c.answer;
    }
}

TEST(ScriptPath, TakesTheDirectoryOfTheClientsIniFile) {
    struct Case {
        std::string answer, path;
    } cases[] = {
        {"C:\\Client\\client.ini", "C:\\Client\\PakHnd.ini"},
        {"/home/user/.client/client.ini", "/home/user/.client/PakHnd.ini"},
        {"C:\\mixed/dir\\client.ini", "C:\\mixed/dir\\PakHnd.ini"},
        {"client.ini", "PakHnd.ini"},
        {"", "PakHnd.ini"},
        {"C:\\", "C:\\PakHnd.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptPathFor(c.answer), c.path) << c.answer;
}

} // namespace
