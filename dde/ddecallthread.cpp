/*
 * Starts a thread with one DdeInstance on it and ends it in a fixed order: waiting jobs turned
 * away, instance destroyed on its own thread, event loop left, worker object deleted.
 */
#include "dde/ddecallthread.h"

#include "dde/ddeinstance.h"

namespace packhound {

DdeCallThread::DdeCallThread() : m_worker(new QObject) {
    m_thread.setObjectName(QStringLiteral("dde-calls"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // The instance's bus connection and timers belong to the thread that uses them.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_instance = std::make_unique<DdeInstance>(DdeInstance::Callback(), DdeInstance::Options()); },
        Qt::BlockingQueuedConnection);
}

DdeCallThread::~DdeCallThread() {
    m_stopping.store(true);
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_instance.reset();
            m_thread.quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
    delete m_worker;
}

void DdeCallThread::drain() {
    // Must not be called from the call thread itself: a blocking call to one's own thread
    // deadlocks.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace packhound
