#pragma once

#include <QString>

namespace packhound {

class Catalogue;
class ClientEventDispatcher;

// The catalogue outlives a run of Packhound in one offer list file, written as "&Save" writes it
// and read back by the rules of "&Load", so the user may also load it, or one saved by hand, as any
// other list. An empty path keeps nothing.

/// Where the program keeps it: catalogue.pax in the folder "packhound" of the user's data folder
/// ($XDG_DATA_HOME, else ~/.local/share). Empty when the system names no such folder.
QString defaultCatalogueStore();

/// At start, into the empty catalogue: plays the kept file back through `events` and says in the
/// log how many bots came back. Without a file (the first start) nothing is said. A file that
/// cannot be read or holds no offer list is moved aside to a ".broken" name, so that the next
/// exit does not write over what it holds; the log says where, and the catalogue stays empty.
void restoreCatalogue(const QString& path, Catalogue& catalogue, ClientEventDispatcher& events);

/// "&Save": writes the catalogue as an offer list to `path`, beside the old file first and put in
/// its place once the whole list is on disk; false when that failed, and the old file stays as it
/// was. A link the user chose is written through to its file, as an editor saves; a folder that
/// allows no file beside it is written straight into.
bool writeOfferListFile(const QString& path, const Catalogue& catalogue);

/// Writes the catalogue to `path`, making its folder when needed. The file is replaced only once
/// the whole list is on disk, and a link in its place is replaced, not followed; false when that
/// failed, and the file kept before stays as it was.
bool keepCatalogue(const QString& path, const Catalogue& catalogue);

} // namespace packhound
