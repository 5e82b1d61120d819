#pragma once

#include <QString>
#include <QStringView>

namespace packhound {

/// The form names and queries are compared in: Unicode case folding, then canonical decomposition
/// with the non-spacing marks dropped, so that "CAFÉ", "café" and "cafe" read the same.
QString foldForSearch(QStringView text);

} // namespace packhound
