#pragma once

#include <QString>

namespace packhound {

/// Shows a desktop notification through org.freedesktop.Notifications on the session bus. It never
/// waits for an answer, and where no notification service runs nothing happens.
void notifyDesktop(const QString& summary, const QString& body);

} // namespace packhound
