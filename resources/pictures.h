#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>

namespace packhound {

/// The six 16 by 16 icons of the bot tree in image-index order: Visual 0 chooses the first set
/// ("BeOS"), any other value the second ("Mechanique").
QList<QIcon> treeIcons(int visual);

/// The four 22 by 22 indicator pictures.
enum class StatusPicture {
    LinkDown,   ///< grey speech bubble "DDE": the IRC client is not reachable
    LinkUp,     ///< black and white speech bubble "DDE": the IRC client answers
    ServerDown, ///< an open plug: the client is not connected to a server
    ServerUp,   ///< a yellow lightning bolt: the client is connected
};

/// One of the indicator pictures.
QPixmap statusPicture(StatusPicture which);

/// The busy animation's frames in playing order; the first one is shown while nothing is going on.
QList<QPixmap> busyFrames();
/// How long each frame of the busy animation stays.
inline constexpr int kBusyFrameMs = 100;

/// The application icon at every size it is drawn in.
QIcon appIcon();

/// The coin of the About box's credits: 48 by 48 pixels in sixteen colours, surrounded by the light
/// grey 192,192,192 that the credits leave out when they draw it.
QImage coinBitmap();

} // namespace packhound
