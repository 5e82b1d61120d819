#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace packhound {

/// The desktop services a link needs to open its target; tests put their own in place.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    /// Hands the target to the desktop's default handler; false when none took it.
    virtual bool openWithDesktop(const QUrl& target) = 0;
    /// The command line registered for web pages, placeholders included; empty when there is none.
    virtual QString webPageCommand() const = 0;
    /// Starts a program with its arguments, detached and without a shell; false when it did not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace packhound
