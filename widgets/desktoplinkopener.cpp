/*
 * Hands URLs to the desktop, finds the command line of the application that handles web pages, and
 * starts programs that outlive this one. The search goes from lists of handlers to desktop entry
 * ids, from an id to its .desktop file, and from there to the Exec value. An empty string means
 * "not found" at each of these steps, so a missing file, group or key just moves the search on to
 * the next candidate. Nothing is cached here, so a changed default counts at the next call.
 */
#include "widgets/desktoplinkopener.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace packhound {

namespace {

const QString kWebPageType = QStringLiteral("text/html");

// The value of one key in one group of a freedesktop.org key file (mimeapps.list, mimeinfo.cache,
// .desktop entries); empty when the file, the group or the key is missing.
QString keyFileValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the group, so an Exec in a later group of a .desktop file is
            // not taken for the main one.
            inGroup = line == header;
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first "=" divides the line: "Exec=app --url=%u" gives "app --url=%u". Lines
        // without "=" or without a key are passed over, and the first match wins.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// Key files escape a few characters in their values; the rest stays as written.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Stepping over the second character here keeps it from being read again: two backslashes
        // and an "s" become one backslash and an "s", not a space.
        const QChar escaped = value.at(++i);
        switch (escaped.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += QLatin1Char('\\');
            out += escaped;
            break;
        }
    }
    return out;
}

// The mimeapps.list files in the order the desktop consults them: desktop-specific before
// generic, the user's before the system's, configuration before data.
QStringList mimeAppsLists() {
    QStringList desktops;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops += name.toLower() + QStringLiteral("-mimeapps.list");
    desktops += QStringLiteral("mimeapps.list");

    QStringList lists;
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList applicationDirs =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // Directories come before names: with XDG_CURRENT_DESKTOP set to "One:Two", a directory is
    // tried for one-mimeapps.list, two-mimeapps.list and mimeapps.list before the next directory
    // has its turn. Files that do not exist are listed too.
    for (const QStringList* dirs : {&configDirs, &applicationDirs}) {
        for (const QString& dir : *dirs) {
            for (const QString& name : desktops)
                lists += dir + QLatin1Char('/') + name;
        }
    }
    return lists;
}

// Desktop entry ids are paths below an applications directory with "/" written as "-".
QString locateDesktopEntry(const QString& id) {
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (path.isEmpty() && id.contains(QLatin1Char('-')))
        path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                      QString(id).replace(QLatin1Char('-'), QLatin1Char('/')));
    return path;
}

// Takes ids divided by ";" in order of preference and skips those that are not installed or have
// no Exec. Field codes such as %u stay in the result for the caller to deal with.
QString execOfFirstEntry(const QString& ids) {
    for (const QString& id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString path = locateDesktopEntry(id.trimmed());
        if (path.isEmpty())
            continue;
        const QString exec = keyFileValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
        if (!exec.isEmpty())
            return unescapeValue(exec);
    }
    return {};
}

} // namespace

bool DesktopLinkOpener::openWithDesktop(const QUrl& target) {
    return QDesktopServices::openUrl(target);
}

QString DesktopLinkOpener::webPageCommand() const {
    // A list that names only applications that are not installed does not end the search; the next
    // list is read.
    for (const QString& list : mimeAppsLists()) {
        const QString ids = keyFileValue(list, QStringLiteral("Default Applications"), kWebPageType);
        if (const QString exec = execOfFirstEntry(ids); !exec.isEmpty())
            return exec;
    }
    // No chosen default: any application that says it handles web pages.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString ids =
            keyFileValue(dir + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), kWebPageType);
        if (const QString exec = execOfFirstEntry(ids); !exec.isEmpty())
            return exec;
    }
    return {};
}

bool DesktopLinkOpener::startDetached(const QString& program, const QStringList& arguments) {
    // The arguments go to the program as a list, without a shell, so spaces in them need no
    // quoting.
    return QProcess::startDetached(program, arguments);
}

} // namespace packhound
