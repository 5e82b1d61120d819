// Which calls the DDE server takes: its own user's, when its thread is free.

#include "dde/admission.h"

#include <gtest/gtest.h>

using namespace packhound;

namespace {

TEST(AdmissionTest, OnlyTheOwnUserIsTakenAndAnUnknownCallerIsToldToTryAgain) {
    struct Case {
        std::optional<bool> sameUser;
        bool waiting;
        Admission expected;
    } cases[] = {
        {true, false, Admission::Admitted},
        {true, true, Admission::Busy},
        {false, false, Admission::Refused},
        {false, true, Admission::Refused},
        // The bus did not say whose the caller is in time: under load, a caller of our own user
        // was refused as another one; it now tries again.
        {std::nullopt, false, Admission::Busy},
        {std::nullopt, true, Admission::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "same user " << (c.sameUser ? int(*c.sameUser) : -1) << ", waiting "
                                        << c.waiting);
        EXPECT_EQ(admission(c.sameUser, c.waiting), c.expected);
    }
}

} // namespace
