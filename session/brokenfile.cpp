#include "session/brokenfile.h"

#include <QFile>

#include <system_error>

namespace packhound {

namespace {

// A name beside the file that nothing holds yet: an earlier broken file keeps its own.
QString asideName(const QString& path) {
    QString aside = path + QStringLiteral(".broken");
    for (int n = 2; isThere(aside); ++n)
        aside = path + QStringLiteral(".broken-") + QString::number(n);
    return aside;
}

} // namespace

std::filesystem::path localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool isThere(const QString& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(localPath(path), error));
}

std::string quotedPath(const QString& path) {
    // Built up piece by piece: GCC 12 takes "x" + std::string&& at -O3 for an overlapping copy.
    std::string quoted = "\"";
    quoted += path.toStdString();
    quoted += '"';
    return quoted;
}

MovedAside moveAside(const QString& path, std::initializer_list<QStringView> companions) {
    MovedAside moved{asideName(path), {}};
    std::error_code error;
    std::filesystem::rename(localPath(path), localPath(moved.to), error);
    if (error) {
        moved.error = error.message();
        return moved;
    }
    for (const QStringView suffix : companions) {
        const QString companion = path + suffix;
        if (isThere(companion))
            std::filesystem::rename(localPath(companion), localPath(moved.to + suffix), error);
        if (error) {
            moved.error = error.message();
            return moved;
        }
    }
    return moved;
}

std::string movedAsideWords(const MovedAside& moved) {
    return moved.error.empty() ? "; it was moved aside to " + quotedPath(moved.to)
                               : "; it could not be moved aside (" + moved.error + ")";
}

} // namespace packhound
