#include "mainwindow/find.h"

#include "catalogue/cataloguewalk.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/mainwindow.h"

#include <QItemSelectionModel>
#include <QTreeView>

namespace packhound {

void findNextItem(QTreeView& tree, const CatalogueModel& model, const QString& text, bool includeNicks) {
    const QByteArray needle = text.toLower().toUtf8();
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
    // Find walks the catalogue as it is now; the rows it selects must be there already.
    m_model->publishNow();
    findNextItem(*m_treeView, *m_model, text, includeNicks);
}

} // namespace packhound
