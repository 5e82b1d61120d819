/*
 * Steps a label through a list of pixmaps on a timer; ticks, setFrames and stop all change the
 * picture through show(int).
 */
#include "mainwindow/busyindicator.h"

namespace packhound {

BusyIndicator::BusyIndicator(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // With 4 frames, frame 3 leads to (3 + 1) % 4 = 0; an empty list would divide by zero.
        if (!m_frames.isEmpty())
            show((m_frame + 1) % static_cast<int>(m_frames.size()));
    });
}

void BusyIndicator::setFrames(const QList<QPixmap>& frames, int frameMs) {
    m_frames = frames;
    m_timer.setInterval(frameMs);
    show(0);
}

void BusyIndicator::play() {
    if (!m_timer.isActive())
        m_timer.start();
}

void BusyIndicator::stop() {
    m_timer.stop();
    show(0);
}

void BusyIndicator::show(int frame) {
    m_frame = frame;
    if (frame < m_frames.size())
        setPixmap(m_frames[frame]);
}

} // namespace packhound
