#include "mainwindow/offerlistcommands.h"

#include "catalogue/offerlistfile.h"
#include "clientlink/prompter.h"

#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace packhound {

namespace {

constexpr std::string_view kAdvice =
    "\". Make sure nothing is write protected and the disk isn't full, then try again.";

void reportFailure(Prompter& prompter, std::string_view what, const std::string& path) {
    const std::string text = std::string(what) + " \"" + path + std::string(kAdvice);
    prompter.messageBox(text, "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
}

bool writeFile(const std::string& path, const std::string& bytes) {
    // Written beside the old file and put in its place at the end, so a full disk or a broken
    // write never leaves half a list where a whole one was.
    QSaveFile file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Flushed here: commit() does not see a write that fails when the buffer is flushed at close.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

void saveOfferList(Prompter& prompter, const Catalogue& catalogue) {
    const auto path = prompter.chooseFile(Prompter::FileMode::Save, kOfferListName, kOfferListFilters);
    if (!path)
        return;
    std::ostringstream list;
    writeOfferList(list, catalogue);
    if (!writeFile(*path, list.str()))
        reportFailure(prompter, "Unable to save offer list to", *path);
}

void loadOfferList(Prompter& prompter, Catalogue& catalogue, ClientEventHandler& events,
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
    clearBots();
    readOfferList(in, events, catalogue);
}

} // namespace packhound
