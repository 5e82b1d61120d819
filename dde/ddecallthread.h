#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace packhound {

class DdeInstance;

/// A thread of its own for client transactions, so that the thread that asks never waits on a
/// peer: a stalled peer costs the thread here its time-outs, not the window or the IRC connection
/// their event loop. Jobs run one at a time, in the order they were given, on a DDE instance of
/// this thread (which publishes nothing), and each result is handed to its callback on the event
/// loop of the context object's thread.
class DdeCallThread final {
public:
    DdeCallThread();
    /// Jobs not yet started are dropped; the one under way runs to its end.
    ~DdeCallThread();
    DdeCallThread(const DdeCallThread&) = delete;
    DdeCallThread& operator=(const DdeCallThread&) = delete;

    /// Runs the job on the thread; its result goes to done, unless the context is gone by then.
    /// The context must outlive this object, which it does as its owner.
    template <class Result>
    void run(QObject* context, std::function<Result(DdeInstance&)> job, std::function<void(Result)> done) {
        QMetaObject::invokeMethod(
            m_worker,
            [this, context, job = std::move(job), done = std::move(done)]() mutable {
                if (m_stopping.load() || !m_instance)
                    return;
                Result result = job(*m_instance);
                // A result still queued when the context goes is dropped with it.
                QMetaObject::invokeMethod(
                    context, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    /// Waits until every job given so far has run; their results are still to be delivered.
    void drain();

private:
    QThread m_thread;
    QObject* m_worker = nullptr;
    std::unique_ptr<DdeInstance> m_instance;
    std::atomic<bool> m_stopping{false};
};

} // namespace packhound
