#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <functional>

namespace packhound::test {

/// Runs the event loop until the condition holds or the time-out passes; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Waits on the event loop until the spy has caught at least count signals.
inline bool waitForSignals(QSignalSpy& spy, int count = 1, int timeoutMs = 15000) {
    return waitUntil([&] { return spy.count() >= count; }, timeoutMs);
}

} // namespace packhound::test
