#include "mainwindow/find.h"

#include "catalogue/cataloguewalk.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/mainwindow.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace packhound {

void findNextItem(QTreeView& tree, const CatalogueModel& model, const QString& text, bool includeNicks) {
    // The texts are bytes of the ANSI code page: a character beyond it, even in lower case, is in
    // none of them.
    const QString lower = text.toLower();
    if (std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() > 0xFF; }))
        return;
    const QByteArray needle = lower.toLatin1();
    const CatalogueEntry selected = model.entryAt(tree.selectionModel()->selectedIndexes().value(0));
    const CatalogueEntry found = findNextEntry(
        model.catalogue(), selected, std::string_view(needle.constData(), needle.size()), includeNicks);
    if (!found)
        return;
    const QModelIndex index = model.indexOf(found);
    // Opening the ancestors reports them as the user's expansions, as a click on their buttons would.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        tree.setExpanded(up, true);
    tree.scrollTo(index);
    tree.setCurrentIndex(index);
}

void MainWindow::findItem(const QString& text, bool includeNicks) {
    findNextItem(*m_treeView, *m_model, text, includeNicks);
}

} // namespace packhound
