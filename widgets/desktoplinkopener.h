#pragma once

#include "widgets/linkopener.h"

namespace packhound {

/// Opens links through the desktop: its URL opener, then the handler registered for text/html.
class DesktopLinkOpener final : public LinkOpener {
public:
    bool openWithDesktop(const QUrl& target) override;
    QString webPageCommand() const override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace packhound
