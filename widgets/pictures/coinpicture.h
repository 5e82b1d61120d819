#pragma once

#include <QImage>

namespace packhound {

/// The coin of the About box's credits: 48 by 48 pixels in the 16 standard colours, on light grey
/// (192, 192, 192) that the credits can show as transparent.
QImage drawCoinPicture();

} // namespace packhound
