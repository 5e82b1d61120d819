/*
 * Shows a problem with the IRC client as one message box, its text and title chosen by the
 * problem's kind.
 */
#include "mainwindow/clientproblem.h"

#include "clientlink/ircclient.h"
#include "widgets/prompter.h"

namespace packhound {

void showClientProblem(Prompter& prompter, const ClientProblem& problem) {
    // Each box has only an OK button, so the answer is not looked at.
    switch (problem.kind) {
    case ClientProblem::Kind::ScriptNotWritten:
        // The path goes into the text as it stands, so this kind needs it filled in; the other
        // kind does not read it.
        prompter.messageBox("I can't write my script file to the mIRC directory! I wanted to write a file called \"" +
                                problem.path +
                                "\" but I can't. Make sure nothing is write protected and the disk isn't full, then "
                                "try again.",
                            "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
        break;
    case ClientProblem::Kind::NoNagging:
        prompter.messageBox("Nagging does not work with versions of mIRC before 5.0. Consider upgrading to a new "
                            "version!",
                            "Warning", Prompter::Icon::Stop, Prompter::Buttons::Ok);
        break;
    }
}

} // namespace packhound
