#include "clientlink/clientscript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace packhound;

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(PACKHOUND_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ClientScriptText, MatchesTheFixturesByteForByte) {
    const std::string aliases = clientScriptText(ScriptFormat::AliasesAndScript);
    const std::string events = clientScriptText(ScriptFormat::Events);
    EXPECT_EQ(aliases, readFixture("script-aliases.ini"));
    EXPECT_EQ(events, readFixture("script-events.ini"));

    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != text.npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
        return out;
    };
    EXPECT_EQ(lines(aliases).size(), 43u);
    EXPECT_EQ(lines(events).size(), 5u);
    EXPECT_TRUE(aliases.ends_with("n25=}\r\n"));
    EXPECT_EQ(lines(aliases)[26].substr(0, 4), "n9=\t");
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
