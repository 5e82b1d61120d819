#include "mainwindow/windowlayout.h"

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
    const int logTop = bottomOf(placed.tree) + m_logGap;
    placed.log = QRect(m_start.log.x(), logTop, w - m_logRightMargin - m_start.log.x(),
                       h - m_logBottomMargin - logTop);
    return placed;
}

} // namespace packhound
