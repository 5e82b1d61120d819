#pragma once

class QCoreApplication;

namespace packhound::shell {

/// SIGTERM and SIGINT end the event loop, so that destructors run: the client's temporary folder is
/// removed and the IRC connection says goodbye.
void quitOnSignals(QCoreApplication& app);

} // namespace packhound::shell
