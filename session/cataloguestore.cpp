#include "session/cataloguestore.h"

#include "catalogue/catalogue.h"
#include "catalogue/clientevent.h"
#include "catalogue/offerlistfile.h"
#include "clientlink/replacefile.h"
#include "session/brokenfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fstream>
#include <sstream>

namespace packhound {

namespace {

std::string offerListBytes(const Catalogue& catalogue) {
    std::ostringstream list;
    writeOfferList(list, catalogue);
    return list.str();
}

std::string botCount(std::size_t count) {
    return count == 0 ? "no bots" : count == 1 ? "1 bot" : std::to_string(count) + " bots";
}

} // namespace

QString defaultCatalogueStore() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/packhound/catalogue.pax");
}

void restoreCatalogue(const QString& path, Catalogue& catalogue, ClientEventDispatcher& events) {
    if (path.isEmpty() || !isThere(path))
        return;
    std::ifstream in;
    if (openOfferListFile(localPath(path).string(), in) && isOfferList(in)) {
        const std::size_t before = catalogue.bots().size();
        readOfferList(in, events, catalogue);
        catalogue.host().appendLog("Restored " + botCount(catalogue.bots().size() - before) +
                                   " from the catalogue kept at the last exit.\r\n");
        return;
    }
    in.close();
    catalogue.host().appendLog("The catalogue kept at the last exit, " + quotedPath(path) +
                               ", cannot be read as an offer list" + movedAsideWords(moveAside(path)) +
                               ", and the catalogue starts empty.\r\n");
}

bool keepCatalogue(const QString& path, const Catalogue& catalogue) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Never straight into the file: a crash or a full disk half-way leaves the last run's whole. The
    // file is Packhound's own, so a link found in its place is replaced, never written through into
    // a file of the user's that it names.
    return replaceFile(path, offerListBytes(catalogue));
}

bool writeOfferListFile(const QString& path, const Catalogue& catalogue) {
    const std::string bytes = offerListBytes(catalogue);
    QSaveFile out(path);
    // A folder that allows no file beside the list is written straight into, as a save always could.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The bytes may still be in the file's buffer: commit() would not see a write that fails when
    // it flushes them, and would put the cut file in place of the whole one.
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace packhound
