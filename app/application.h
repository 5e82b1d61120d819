#pragma once

#include <QApplication>

namespace packhound {

/// The program's application object: its whole life is one modal main window.
class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    /// Names the running application for the desktop.
    static void describe();
    /// Fixes where the settings live, runs the main window and returns when it has closed. The
    /// catalogue is kept in catalogueStore from one run to the next, not at all when it is empty;
    /// the requests in requestStore, in memory only when it is empty.
    int run(const QString& catalogueStore, const QString& requestStore);
};

} // namespace packhound
