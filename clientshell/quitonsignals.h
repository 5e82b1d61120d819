#pragma once

#include <functional>

class QCoreApplication;

namespace packhound::shell {

/// SIGTERM and SIGINT end the event loop, so that destructors run: the client's temporary folder is
/// removed and the IRC connection says goodbye.
void quitOnSignals(QCoreApplication& app);

/// SIGTERM and SIGINT run `end` on the application's thread instead, between two events.
void onEndSignals(QCoreApplication& app, std::function<void()> end);

} // namespace packhound::shell
