#include "resources/pictures.h"

#include <QDir>

// The pictures live in a static library; naming the resource's init function here keeps the linker
// from dropping them. It has to stand outside any namespace.
static void initPictures() {
    Q_INIT_RESOURCE(resources);
}

namespace packhound {

using namespace Qt::Literals::StringLiterals;

namespace {

void ensureLoaded() {
    static const bool loaded = (initPictures(), true);
    Q_UNUSED(loaded);
}

} // namespace

QList<QIcon> treeIcons(int visual) {
    ensureLoaded();
    const QString set = visual == 0 ? u"beos"_s : u"mechanique"_s;
    QList<QIcon> icons;
    for (int index = 0; index < 6; ++index)
        icons.append(QIcon(u":/tree/%1/%2.png"_s.arg(set).arg(index)));
    return icons;
}

QPixmap statusPicture(StatusPicture which) {
    ensureLoaded();
    switch (which) {
    case StatusPicture::LinkDown:
        return QPixmap(u":/status/link-down.png"_s);
    case StatusPicture::LinkUp:
        return QPixmap(u":/status/link-up.png"_s);
    case StatusPicture::ServerDown:
        return QPixmap(u":/status/server-down.png"_s);
    case StatusPicture::ServerUp:
        return QPixmap(u":/status/server-up.png"_s);
    }
    return {};
}

QList<QPixmap> busyFrames() {
    ensureLoaded();
    QList<QPixmap> frames;
    const QDir dir(u":/busy"_s);
    // The frames are named by number with leading zeros, so name order is playing order.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        frames.append(QPixmap(dir.filePath(name)));
    return frames;
}

QIcon appIcon() {
    ensureLoaded();
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addFile(u":/app/packhound-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

QImage coinBitmap() {
    ensureLoaded();
    return QImage(u":/about/coin.png"_s);
}

} // namespace packhound
