/*
 * Presents a QTreeWidget through opaque TreeItem handles, each holding the address of an entry
 * that carries a record, an image index and a dimmed flag. Calls turn the handle back into the
 * pointer unchecked, so a handle is good only while its entry exists. Expansion done by code is
 * counted in m_programmaticExpansion, which keeps it from being reported as the user's. An entry's
 * icon follows from its image index, its dimmed flag and m_images, so a change to one of these
 * ends in applyIcon.
 */
#include "mainwindow/qtbottree.h"

#include <QApplication>
#include <QPalette>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace packhound {

namespace {

// Items made here carry their record and image index beside the standard roles.
class CatalogueItem final : public QTreeWidgetItem {
public:
    CatalogueItem(const QString& text, int imageIndex) : image(imageIndex) { setText(0, text); }
    RecordRef record;
    // Index into m_images; a value outside the list is allowed and shows no icon.
    int image;
    bool dimmed = false;
};

// The cast is unchecked, so the item must have been made by insertItem. The view's invisible root
// is no CatalogueItem and must not be passed.
CatalogueItem* asCatalogueItem(QTreeWidgetItem* item) { return static_cast<CatalogueItem*>(item); }

// Latin-1 turns each byte into one character, so byte 0xE9 becomes é. The length goes along
// because a string_view need not end in a zero.
QString fromAnsi(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QtBotTree::QtBotTree(QTreeWidget* view, QObject* parent) : QObject(parent), m_view(view) {
    // Reports top-level entries only, those without a parent, and stays silent while the counter
    // shows that the code itself is expanding or scrolling.
    const auto report = [this](QTreeWidgetItem* item, bool expanded) {
        if (m_programmaticExpansion == 0 && item->parent() == nullptr)
            Q_EMIT userExpansionChanged(recordOf(item), expanded);
    };
    connect(m_view, &QTreeWidget::itemExpanded, this, [report](QTreeWidgetItem* item) { report(item, true); });
    connect(m_view, &QTreeWidget::itemCollapsed, this, [report](QTreeWidgetItem* item) { report(item, false); });
}

QtBotTree::~QtBotTree() = default;

QTreeWidgetItem* QtBotTree::widgetItem(TreeItem item) {
    return reinterpret_cast<QTreeWidgetItem*>(static_cast<std::uintptr_t>(item));
}

TreeItem QtBotTree::handle(QTreeWidgetItem* item) {
    return static_cast<TreeItem>(reinterpret_cast<std::uintptr_t>(item));
}

// A null item yields an empty RecordRef, so callers may pass one unchecked.
RecordRef QtBotTree::recordOf(const QTreeWidgetItem* item) {
    return item == nullptr ? RecordRef{} : static_cast<const CatalogueItem*>(item)->record;
}

TreeItem QtBotTree::insertItem(TreeItem parent, Position position, TreeItem after, std::string_view text,
                               int imageIndex) {
    auto* created = new CatalogueItem(fromAnsi(text), imageIndex);
    applyIcon(created);
    QTreeWidgetItem* owner = parent == TreeItem::None ? m_view->invisibleRootItem() : widgetItem(parent);
    // Appending is the default. It also serves Position::After when the anchor is not a child of
    // this owner and indexOfChild gives -1. With three children and the second as anchor, the
    // index is 1 + 1 = 2.
    int index = owner->childCount();
    if (position == Position::First) {
        index = 0;
    } else if (position == Position::After) {
        const int anchor = owner->indexOfChild(widgetItem(after));
        if (anchor >= 0)
            index = anchor + 1;
    }
    owner->insertChild(index, created);
    return handle(created);
}

void QtBotTree::setRecord(TreeItem item, RecordRef record) { asCatalogueItem(widgetItem(item))->record = record; }

RecordRef QtBotTree::record(TreeItem item) const { return recordOf(widgetItem(item)); }

void QtBotTree::setText(TreeItem item, std::string_view text) { widgetItem(item)->setText(0, fromAnsi(text)); }

void QtBotTree::setImage(TreeItem item, int imageIndex) {
    auto* entry = asCatalogueItem(widgetItem(item));
    entry->image = imageIndex;
    applyIcon(entry);
}

int QtBotTree::image(TreeItem item) const { return asCatalogueItem(widgetItem(item))->image; }

// Undimming stores an invalid QVariant, which removes the entry's own colour so that the view's
// normal text colour applies again.
void QtBotTree::setDimmed(TreeItem item, bool dimmed) {
    auto* entry = asCatalogueItem(widgetItem(item));
    entry->dimmed = dimmed;
    if (dimmed)
        entry->setForeground(0, m_view->palette().brush(QPalette::Disabled, QPalette::Text));
    else
        entry->setData(0, Qt::ForegroundRole, QVariant());
    applyIcon(entry);
}

bool QtBotTree::isDimmed(TreeItem item) const { return asCatalogueItem(widgetItem(item))->dimmed; }

void QtBotTree::setBold(TreeItem item, bool bold) {
    QTreeWidgetItem* entry = widgetItem(item);
    QFont font = entry->font(0);
    font.setBold(bold);
    entry->setFont(0, font);
}

bool QtBotTree::isBold(TreeItem item) const { return widgetItem(item)->font(0).bold(); }

// Deleting the entry takes it out of the view and deletes its children too, so the handles of the
// whole branch are dead afterwards.
void QtBotTree::removeItem(TreeItem item) { delete widgetItem(item); }

void QtBotTree::removeAll() { m_view->clear(); }

// The signal arrives during setExpanded, so the counter has to be raised around it. A counter
// rather than a flag keeps nested calls quiet until the outermost one ends.
void QtBotTree::setExpanded(TreeItem item, bool expanded) {
    ++m_programmaticExpansion;
    widgetItem(item)->setExpanded(expanded);
    --m_programmaticExpansion;
}

TreeItem QtBotTree::firstVisible() const { return handle(m_view->itemAt(0, 0)); }

void QtBotTree::setFirstVisible(TreeItem item) {
    QTreeWidgetItem* target = widgetItem(item);
    if (target == nullptr)
        return;
    // Scrolling to a hidden entry would expand its parents; the nearest shown ancestor stands in.
    for (QTreeWidgetItem* up = target->parent(); up != nullptr; up = up->parent()) {
        // The walk goes on to the top, so the outermost closed ancestor wins; an open entry
        // beneath it is hidden all the same.
        if (!up->isExpanded())
            target = up;
    }
    ++m_programmaticExpansion;
    m_view->scrollToItem(target, QAbstractItemView::PositionAtTop);
    --m_programmaticExpansion;
}

void QtBotTree::sortChildren(TreeItem parent, const Less& less) {
    QTreeWidgetItem* owner = parent == TreeItem::None ? m_view->invisibleRootItem() : widgetItem(parent);
    const int count = owner->childCount();
    if (count < 2)
        return;
    QList<QTreeWidgetItem*> children;
    children.reserve(count);
    for (int i = 0; i < count; ++i)
        children.append(owner->child(i));
    auto byRecord = [&less](QTreeWidgetItem* a, QTreeWidgetItem* b) { return less(recordOf(a), recordOf(b)); };
    // Leaving here when the order already holds spares the view the removal and restoring below.
    if (std::is_sorted(children.begin(), children.end(), byRecord))
        return;
    // Stable, so entries that compare equal keep their present order and do not jump about from
    // one sort to the next.
    std::stable_sort(children.begin(), children.end(), byRecord);

    // Taking entries out of the view forgets their expansion, the current entry and the selection;
    // carry them across. A new order is no new selection: nobody hears of it, or "&Ask" would be
    // weighed afresh and could come back on by itself.
    QList<bool> expanded;
    // Read after sorting, so that expanded[i] belongs to children[i] in the new order.
    for (QTreeWidgetItem* child : children)
        expanded.append(child->isExpanded());
    QTreeWidgetItem* current = m_view->currentItem();
    const QList<QTreeWidgetItem*> selected = m_view->selectedItems();
    const QSignalBlocker quiet(m_view);
    ++m_programmaticExpansion;
    // takeChildren hands the entries over without deleting them, so the saved pointers and the
    // handles held by callers stay valid.
    owner->takeChildren();
    owner->addChildren(children);
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (expanded[i])
            children[i]->setExpanded(true);
    }
    // NoUpdate moves the current entry without selecting it; the selection is put back separately
    // from the saved list.
    if (current != nullptr)
        m_view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    --m_programmaticExpansion;
}

// Calls nest: false, false, true, true takes the count through 1, 2, 1, 0, so painting stops at
// the first and resumes at the last. The test of enabled keeps the step from 2 down to 1 from
// switching it off again. Each true must answer an earlier false.
void QtBotTree::setRedraw(bool enabled) {
    m_redrawSuspended += enabled ? -1 : 1;
    if (m_redrawSuspended == 0)
        m_view->setUpdatesEnabled(true);
    else if (m_redrawSuspended == 1 && !enabled)
        m_view->setUpdatesEnabled(false);
}

void QtBotTree::setImages(const QList<QIcon>& images) {
    m_images = images;
    // Walks the tree with a list of its own as the stack. The root only supplies children and is
    // never given to applyIcon, which expects a CatalogueItem.
    QList<QTreeWidgetItem*> pending{m_view->invisibleRootItem()};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        for (int i = 0; i < item->childCount(); ++i) {
            applyIcon(item->child(i));
            pending.append(item->child(i));
        }
    }
}

void QtBotTree::applyIcon(QTreeWidgetItem* item) const {
    const auto* entry = asCatalogueItem(item);
    // With four images, -1 and 4 both clear the icon. The index is kept, so the picture appears
    // once setImages brings a list long enough.
    if (entry->image < 0 || entry->image >= m_images.size()) {
        item->setIcon(0, QIcon());
        return;
    }
    const QIcon& icon = m_images[entry->image];
    // The cut look ghosts the picture as well as the text.
    item->setIcon(0, entry->dimmed ? QIcon(icon.pixmap(16, QIcon::Disabled)) : icon);
}

} // namespace packhound
