#include "bench/benchmain.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <utility>

namespace packhound::bench {
namespace {

struct Hooks {
    std::function<std::string()> start;
    std::function<void()> stop;
};

// A function's own static, so that an AroundRuns of another file finds it made, whatever the
// order in which the files' statics are made.
Hooks& hooks() {
    static Hooks registered;
    return registered;
}

} // namespace

AroundRuns::AroundRuns(std::function<std::string()> start, std::function<void()> stop) {
    hooks() = {std::move(start), std::move(stop)};
}

} // namespace packhound::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const packhound::bench::Hooks& hooks = packhound::bench::hooks();
    int status = 0;
    const std::string failure = hooks.start ? hooks.start() : std::string();
    if (failure.empty()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()),
                     failure.c_str());
        status = 1;
    }
    if (hooks.stop)
        hooks.stop();
    benchmark::Shutdown();
    return status;
}
