// How service names become bus names: other programs derive the same names, so this is contract.

#include "dde/ddename.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using namespace packhound;

namespace {

TEST(DdeNameTest, ServiceNamesAreLowerCasedAndEscapedIntoOneBusNameElement) {
    struct Case {
        std::string service;
        const char* busName;
    };
    const std::vector<Case> cases = {
        {"PakHnd", "io.packhound.dde.pakhnd"},
        {"mIRC", "io.packhound.dde.mirc"},
        {"PAKHND", "io.packhound.dde.pakhnd"},
        {"a1b2", "io.packhound.dde.a1b2"},
        {"1st", "io.packhound.dde._31st"},
        {"my-client x", "io.packhound.dde.my_2dclient_20x"},
        {"a_b.c", "io.packhound.dde.a_5fb_2ec"},
        {"\xc4\xff", "io.packhound.dde._c4_ff"},
        {std::string("a\0b", 3), "io.packhound.dde.a_00b"},
        {"", ""},
        {std::string(80, '-'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(ddeBusName(c.service), QLatin1StringView(c.busName));
    }
    // The longest that fits: 17 bytes of prefix and 238 of name, escapes counted.
    EXPECT_EQ(ddeBusName(std::string(238, 'x')).size(), 255);
    EXPECT_TRUE(ddeBusName(std::string(239, 'x')).isEmpty());
    EXPECT_EQ(ddeBusName(std::string(79, '-')).size(), 17 + 79 * 3);
}

TEST(DdeNameTest, TopicAndItemNamesKeepEveryByteAcrossTheBus) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const QByteArray back = ddeNameFromBus(ddeNameToBus(all));
    EXPECT_EQ(back.toStdString(), all);
}

} // namespace
