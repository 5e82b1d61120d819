#include "mainwindow/find.h"

#include "catalogue/findwalk.h"
#include "mainwindow/mainwindow.h"

#include <QTreeWidget>

namespace packhound {

namespace {

// The widget's items as Find walks them; it reads the tree as it stands at the press.
class WidgetTreeWalk {
public:
    using Item = QTreeWidgetItem*;

    explicit WidgetTreeWalk(const QTreeWidget& tree) : m_tree(tree) {}

    Item firstTopLevel() const { return m_tree.topLevelItem(0); }
    Item firstChild(Item item) const { return item->child(0); }
    Item nextSibling(Item item) const {
        if (QTreeWidgetItem* up = item->parent())
            return up->child(up->indexOfChild(item) + 1);
        return m_tree.topLevelItem(m_tree.indexOfTopLevelItem(item) + 1);
    }
    Item parent(Item item) const { return item->parent(); }

private:
    const QTreeWidget& m_tree;
};

} // namespace

void findNextItem(QTreeWidget& tree, const QString& text, bool includeNicks) {
    const QString needle = text.toLower();
    const auto qualifies = [&](QTreeWidgetItem* item) {
        return (includeNicks || item->parent() != nullptr) &&
               (needle.isEmpty() || item->text(0).toLower().contains(needle));
    };
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    QTreeWidgetItem* found =
        findNext(WidgetTreeWalk(tree), selected.isEmpty() ? nullptr : selected.first(), qualifies);
    if (found == nullptr)
        return;
    // Opening the ancestors reports them as the user's expansions, as a click on their buttons would.
    for (QTreeWidgetItem* up = found->parent(); up != nullptr; up = up->parent())
        up->setExpanded(true);
    tree.scrollToItem(found);
    tree.setCurrentItem(found);
}

void MainWindow::findItem(const QString& text, bool includeNicks) {
    findNextItem(*m_treeView, text, includeNicks);
}

} // namespace packhound
