#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

namespace packhound {

/// The busy animation: plays its frames in a loop while running and shows the first frame when
/// stopped.
class BusyIndicator final : public QLabel {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;

    void setFrames(const QList<QPixmap>& frames, int frameMs);
    void play();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    int frame() const { return m_frame; }

private:
    void show(int frame);

    QList<QPixmap> m_frames;
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace packhound
