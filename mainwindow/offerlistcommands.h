#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace packhound {

class Catalogue;
class ClientEventDispatcher;
class Prompter;

/// What the file chooser proposes for offer list files. "All Files" is "*": on this platform a
/// name need not have a dot.
inline constexpr std::string_view kOfferListName = "PakHnd.pax";
inline constexpr std::string_view kOfferListFilters =
    "Offerlist Files (*.pax);;Text Files (*.txt);;All Files (*)";

/// The "&Save" button: asks for a path and writes the catalogue there. The file is replaced only
/// once the whole list is written; when that fails the user is told and any earlier file stays.
void saveOfferList(Prompter& prompter, const Catalogue& catalogue);

/// At exit, in place of offering to save: keeps the catalogue at `path`, and when that fails asks
/// whether to exit all the same, so the user may stay and save it elsewhere. True when the exit
/// goes on.
bool keepCatalogueAtExit(Prompter& prompter, const QString& path, const Catalogue& catalogue);

/// The "&Load" button: asks for a path; when the file opens and holds an offer list, clears the
/// catalogue and plays the file's records back through `events`. A file that cannot be read, or
/// that holds no offer list, leaves the catalogue as it was.
void loadOfferList(Prompter& prompter, Catalogue& catalogue, ClientEventDispatcher& events,
                   const std::function<void()>& clearBots);

} // namespace packhound
