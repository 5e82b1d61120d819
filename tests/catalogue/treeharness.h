#pragma once

// The catalogue's tree behaviour is checked against both tree implementations through these
// harnesses: each gives the tree and a uniform picture of what it shows.

#include "catalogue/memorytree.h"
#include "mainwindow/qtbottree.h"

#include <QTreeWidget>

#include <memory>
#include <string>

namespace packhound::test {

// One line per entry in display order: indent, text, then [image and flags].
inline std::string describeRow(int depth, const std::string& text, int image, bool dimmed, bool bold,
                               bool expanded) {
    std::string row(static_cast<std::size_t>(depth) * 2, ' ');
    row += text + " [" + std::to_string(image);
    if (dimmed)
        row += " dim";
    if (bold)
        row += " bold";
    if (expanded)
        row += " open";
    return row + "]\n";
}

class MemoryHarness {
public:
    BotTree& tree() { return m_tree; }
    MemoryTree& memoryTree() { return m_tree; }
    std::string picture() const {
        std::string out;
        m_tree.walk([&out](const MemoryTree::Entry& e, int depth) {
            out += describeRow(depth, e.text, e.image, e.dimmed, e.bold, e.expanded);
        });
        return out;
    }
    bool redrawSuspended() const { return m_tree.redrawSuspended(); }

private:
    MemoryTree m_tree;
};

class QtHarness {
public:
    QtHarness() : m_view(std::make_unique<QTreeWidget>()), m_tree(m_view.get()) { m_view->setHeaderHidden(true); }
    BotTree& tree() { return m_tree; }
    QtBotTree& qtTree() { return m_tree; }
    QTreeWidget& view() { return *m_view; }
    std::string picture() const {
        std::string out;
        describe(m_view->invisibleRootItem(), 0, out);
        return out;
    }
    bool redrawSuspended() const { return !m_view->updatesEnabled(); }

private:
    void describe(QTreeWidgetItem* parent, int depth, std::string& out) const {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* item = parent->child(i);
            const TreeItem h = QtBotTree::handle(item);
            out += describeRow(depth, item->text(0).toLatin1().toStdString(), m_tree.image(h), m_tree.isDimmed(h),
                               item->font(0).bold(), item->isExpanded());
            describe(item, depth + 1, out);
        }
    }

    std::unique_ptr<QTreeWidget> m_view;
    QtBotTree m_tree;
};

} // namespace packhound::test
