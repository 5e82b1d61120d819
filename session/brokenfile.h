#pragma once

#include <QString>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace packhound {

// What Packhound keeps from one run to the next and finds it cannot use is put out of the way,
// never written over: the user may still want what it holds.

/// The path as the file system takes it, in the bytes the system uses for names.
std::filesystem::path localPath(const QString& path);

/// Whether anything stands at `path`, a link to nothing included.
bool isThere(const QString& path);

/// A path as the log shows it, in double quotes.
std::string quotedPath(const QString& path);

struct MovedAside {
    /// Where it went.
    QString to;
    /// Why it could not be moved; empty when it was.
    std::string error;
};

/// Moves what stands at `path` to "path.broken", or "path.broken-2" and on when an earlier broken
/// file keeps that name; each of `companions` (suffixes such as "-wal") that stands beside it goes
/// along under the same new name, so that the two never part.
MovedAside moveAside(const QString& path, std::initializer_list<QStringView> companions = {});

/// The log's words for it: "; it was moved aside to \"…\"" or "; it could not be moved aside (…)".
std::string movedAsideWords(const MovedAside& moved);

} // namespace packhound
