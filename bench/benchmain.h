#pragma once

// The main every benchmark program shares: it makes the application (a QApplication, offscreen
// unless QT_QPA_PLATFORM says otherwise), reads Google Benchmark's options and runs the
// benchmarks. A program that needs more around its runs (a second process, a window) declares
// one AroundRuns at namespace scope.

#include <functional>
#include <string>

namespace packhound::bench {

/// What a program does once the application exists and before the runs, and undoes after them,
/// while the application still exists. `start` returns why the runs cannot go on, or an empty
/// text; `stop` runs either way.
class AroundRuns {
public:
    AroundRuns(std::function<std::string()> start, std::function<void()> stop);
};

} // namespace packhound::bench
