// What the window says when the client's adapter reports a problem.

#include "clientlink/ircclient.h"
#include "mainwindow/clientproblem.h"
#include "tests/support/scriptedprompter.h"

#include <gtest/gtest.h>

using namespace packhound;

namespace {

// Each row pairs a problem with the exact box expected for it. The prompter is made anew for every
// row, so a count of 1 proves that one problem raises one box, with nothing carried over from the
// row before.
TEST(ClientProblemTest, EachProblemShowsItsOwnBox) {
    struct Case {
        ClientProblem problem;
        std::string text, caption;
    } cases[] = {
        {{ClientProblem::Kind::ScriptNotWritten, "/home/u/.irc/d\u00efr/PakHnd.ini"},
         "I can't write my script file to the mIRC directory! I wanted to write a file called "
         "\"/home/u/.irc/d\u00efr/PakHnd.ini\" but I can't. Make sure nothing is write protected and the disk "
         "isn't full, then try again.",
         "Error"},
        {{ClientProblem::Kind::NoNagging, {}},
         "Nagging does not work with versions of mIRC before 5.0. Consider upgrading to a new version!",
         "Warning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        test::ScriptedPrompter prompter;
        showClientProblem(prompter, c.problem);
        // This must stop the test rather than just record a failure, because the lines below read
        // shown[0], which does not exist when no box was raised.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.text);
        EXPECT_EQ(prompter.shown[0].caption, c.caption);
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Stop);
        EXPECT_EQ(prompter.shown[0].buttons, Prompter::Buttons::Ok);
    }
}

} // namespace
