#pragma once

#include <QByteArrayView>
#include <QString>

namespace packhound {

/// Writes the bytes into a new file beside `path` and, once they are on disk, renames it over
/// `path`. The rename replaces whatever stands there, a planted link included, instead of writing
/// through it; a reader never sees a half-written file. False when that failed: then the old file
/// stays as it was and nothing is left beside it.
bool replaceFile(const QString& path, QByteArrayView bytes);

} // namespace packhound
