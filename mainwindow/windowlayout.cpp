/*
 * Places the main window's controls for a given client size, and finds a spot for a further window
 * next to its owner. capture() turns one opening layout into fixed margins and apply() replays
 * them, so capture() has to run first: until then the margins are 0 and the rectangles empty.
 * apply() leaves the captured state alone, so repeated resizes add no drift. placeBeside() stands
 * apart and keeps no state.
 */
#include "mainwindow/windowlayout.h"

#include <algorithm>

namespace packhound {

// Edges are kept as "one past the last pixel", as the platform's rectangles have them, so margins
// and sizes add up exactly.
namespace {
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }
} // namespace

void WindowLayout::capture(const QSize& client, const Controls& controls) {
    m_start = controls;
    m_animOffset = client.width() - controls.animation.x();
    m_progressRightMargin = client.width() - rightOf(controls.progress);
    m_treeRightMargin = client.width() - rightOf(controls.tree);
    m_treeBottomMargin = client.height() - bottomOf(controls.tree);
    m_logRightMargin = client.width() - rightOf(controls.log);
    m_logBottomMargin = client.height() - bottomOf(controls.log);
    m_logGap = controls.log.y() - bottomOf(controls.tree);
    m_captured = true;
}

WindowLayout::Controls WindowLayout::apply(const QSize& client) const {
    const int w = client.width();
    const int h = client.height();
    Controls placed = m_start;
    placed.animation.moveTo(w - m_animOffset, m_start.animation.y());
    placed.progress.setWidth(w - m_progressRightMargin - m_start.progress.x());
    placed.tree.setWidth(w - m_treeRightMargin - m_start.tree.x());
    placed.tree.setHeight(h - m_treeBottomMargin - m_start.tree.y());
    // Needs the tree's new height, so it follows setHeight(). With a tree from 50 to 250 in a
    // client 400 high, a client of 500 puts the tree's bottom at 350 and moves the log down by 100
    // at its old height.
    const int logTop = bottomOf(placed.tree) + m_logGap;
    placed.log = QRect(m_start.log.x(), logTop, w - m_logRightMargin - m_start.log.x(),
                       h - m_logBottomMargin - logTop);
    return placed;
}

QPoint placeBeside(const QRect& avoid, const QRect& owner, const QSize& size, const QRect& screen, int cascade) {
    constexpr int kGap = 8;
    constexpr int kCascadeStep = 24;
    const int shift = cascade * kCascadeStep;
    const QPoint candidates[] = {
        {rightOf(owner) + kGap + shift, owner.y() + shift},
        {owner.x() - kGap - size.width() - shift, owner.y() + shift},
        {owner.x() + shift, bottomOf(owner) + kGap + shift},
        {owner.x() + shift, owner.y() - kGap - size.height() - shift},
    };
    QPoint best;
    // Negative until a first place has been measured; on equal areas the earlier candidate stays.
    long long leastCovered = -1;
    for (const QPoint& at : candidates) {
        const QRect placed(at, size);
        if (screen.contains(placed))
            return at;
        // Kept on the screen, the window may have to cover some of what it should not.
        const QPoint kept(std::clamp(at.x(), screen.x(), std::max(screen.x(), rightOf(screen) - size.width())),
                          std::clamp(at.y(), screen.y(), std::max(screen.y(), bottomOf(screen) - size.height())));
        // A window wider than the screen sits at its left edge, as the upper clamp bound is held
        // at or above the lower.
        const QRect covered = QRect(kept, size).intersected(avoid);
        const long long area = static_cast<long long>(covered.width()) * covered.height();
        if (leastCovered < 0 || area < leastCovered) {
            leastCovered = area;
            best = kept;
        }
    }
    return best;
}

} // namespace packhound
