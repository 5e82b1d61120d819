#pragma once

#include <functional>

class QCoreApplication;

namespace packhound::shell {

/// SIGTERM and SIGINT end the event loop, so that destructors run: the client's temporary folder is
/// removed and the IRC connection says goodbye.
void quitOnSignals(QCoreApplication& app);

/// The first SIGTERM or SIGINT runs `end` once, on the application's thread, between two events of
/// whichever event loop runs then. A later one ends the process straight away.
void onEndSignals(QCoreApplication& app, std::function<void()> end);

} // namespace packhound::shell
