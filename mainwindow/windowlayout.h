#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace packhound {

/// How the main window's controls follow its size: captured once from the opening layout, then
/// applied to every new client size. The tree takes all growth, the log and the progress bar grow
/// in width, the animation keeps to the top right corner.
class WindowLayout {
public:
    struct Controls {
        QRect animation;
        QRect progress;
        QRect tree;
        QRect log;
    };

    /// Remembers the margins of the controls within the client area.
    void capture(const QSize& client, const Controls& controls);
    /// Where the controls go in a client area of the given size.
    Controls apply(const QSize& client) const;
    bool isCaptured() const { return m_captured; }

private:
    bool m_captured = false;
    Controls m_start;
    int m_animOffset = 0;
    int m_progressRightMargin = 0;
    int m_treeRightMargin = 0;
    int m_treeBottomMargin = 0;
    int m_logRightMargin = 0;
    int m_logBottomMargin = 0;
    int m_logGap = 0;
};

/// Where a new window of `size` goes so that it does not cover `avoid` (in screen coordinates):
/// beside `owner` on the right, else on the left, else below or above it, whichever keeps inside
/// `screen`; where none fits, the place that covers the least of `avoid`. `cascade` shifts each
/// further window of the same kind down and right, so that several stay apart.
QPoint placeBeside(const QRect& avoid, const QRect& owner, const QSize& size, const QRect& screen, int cascade = 0);

} // namespace packhound
