/*
 * Saves, keeps and loads the catalogue on the window's behalf and puts failures to the user
 * through the Prompter. Saving and loading begin with a file choice, and a cancelled choice ends
 * them without a message. Keeping at exit takes its path from the caller and turns a failure into
 * a question. Loading leaves the catalogue alone until the file has opened and been recognised.
 */
#include "mainwindow/offerlistcommands.h"

#include "catalogue/offerlistfile.h"
#include "session/cataloguestore.h"
#include "widgets/prompter.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

namespace packhound {

namespace {

// Begins with the quote that closes the path, which reportFailure opens, so the two have to change
// together.
constexpr std::string_view kAdvice =
    "\". Make sure nothing is write protected and the disk isn't full, then try again.";

void reportFailure(Prompter& prompter, std::string_view what, const std::string& path) {
    const std::string text = std::string(what) + " \"" + path + std::string(kAdvice);
    prompter.messageBox(text, "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
}

} // namespace

void saveOfferList(Prompter& prompter, const Catalogue& catalogue) {
    const auto path = prompter.chooseFile(Prompter::FileMode::Save, kOfferListName, kOfferListFilters);
    if (!path)
        return;
    const QString file = QString::fromUtf8(path->data(), static_cast<qsizetype>(path->size()));
    if (!writeOfferListFile(file, catalogue))
        reportFailure(prompter, "Unable to save offer list to", *path);
}

// An empty path counts as kept, so the exit goes on unasked; after a failure only Yes lets it go
// on.
bool keepCatalogueAtExit(Prompter& prompter, const QString& path, const Catalogue& catalogue) {
    if (path.isEmpty() || keepCatalogue(path, catalogue))
        return true;
    const std::string question = "Unable to keep the catalogue in \"" + path.toStdString() +
                                 "\" for the next start; the one kept before stays as it was. Make sure "
                                 "nothing is write protected and the disk isn't full. Exit anyway?";
    return prompter.messageBox(question, "Packhound", Prompter::Icon::Warning, Prompter::Buttons::YesNo) ==
           Prompter::Answer::Yes;
}

void loadOfferList(Prompter& prompter, Catalogue& catalogue, ClientEventDispatcher& events,
                   const std::function<void()>& clearBots) {
    const auto path = prompter.chooseFile(Prompter::FileMode::Open, kOfferListName, kOfferListFilters);
    if (!path)
        return;
    std::ifstream in;
    if (!openOfferListFile(*path, in)) {
        reportFailure(prompter, "Unable to load offer list from", *path);
        return;
    }
    if (!isOfferList(in)) {
        prompter.messageBox(notAnOfferListMessage(*path), "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return;
    }
    // Comes after both checks, since clearing any earlier would lose the bots to a file that is
    // then refused.
    clearBots();
    readOfferList(in, events, catalogue);
}

} // namespace packhound
