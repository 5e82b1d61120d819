/*
 * Keeps a tree of entries in which each parent owns its children through unique pointers and each
 * child points back to its parent. Callers hold entries as TreeItem handles, which node() turns
 * back into entries; TreeItem::None stands for the hidden root. Insertion, removal and sorting
 * work on the parent's child vector, whose order is the display order that walk() follows and
 * formatTree() prints. A handle may be used only until its entry is removed.
 */
#include "catalogue/memorytree.h"

#include "catalogue/pack.h"

#include <algorithm>
#include <iterator>

namespace packhound {

namespace {

// The handle is the entry's own address. It survives growth and sorting of the child vector, which
// move the unique pointers and not the entries.
TreeItem handleOf(const MemoryTree::Entry* entry) { return static_cast<TreeItem>(reinterpret_cast<std::uintptr_t>(entry)); }

bool isWithin(const MemoryTree::Entry* entry, const MemoryTree::Entry* subtree) {
    for (; entry != nullptr; entry = entry->parent) {
        if (entry == subtree)
            return true;
    }
    return false;
}

} // namespace

MemoryTree::Entry& MemoryTree::node(TreeItem item) const {
    if (item == TreeItem::None)
        return const_cast<Entry&>(m_root);
    return *reinterpret_cast<Entry*>(static_cast<std::uintptr_t>(item));
}

const MemoryTree::Entry& MemoryTree::entry(TreeItem item) const { return node(item); }

TreeItem MemoryTree::insertItem(TreeItem parent, Position position, TreeItem after, std::string_view text,
                                int image) {
    Entry& owner = node(parent);
    auto created = std::make_unique<Entry>();
    created->text = text;
    created->image = image;
    created->parent = &owner;
    Entry* raw = created.get();
    auto& siblings = owner.children;
    auto where = siblings.end();
    if (position == Position::First) {
        where = siblings.begin();
    } else if (position == Position::After) {
        // An anchor that is not a child of this parent is not found, and the new entry then goes
        // last.
        const Entry* anchor = &node(after);
        where = std::find_if(siblings.begin(), siblings.end(), [anchor](const auto& e) { return e.get() == anchor; });
        if (where != siblings.end())
            ++where;
    }
    siblings.insert(where, std::move(created));
    return handleOf(raw);
}

void MemoryTree::setRecord(TreeItem item, RecordRef record) { node(item).record = record; }
RecordRef MemoryTree::record(TreeItem item) const { return node(item).record; }
void MemoryTree::setText(TreeItem item, std::string_view text) { node(item).text = text; }
void MemoryTree::setImage(TreeItem item, int image) { node(item).image = image; }
void MemoryTree::setDimmed(TreeItem item, bool dimmed) { node(item).dimmed = dimmed; }
void MemoryTree::setBold(TreeItem item, bool bold) { node(item).bold = bold; }
bool MemoryTree::isBold(TreeItem item) const { return node(item).bold; }
void MemoryTree::setExpanded(TreeItem item, bool expanded) { node(item).expanded = expanded; }

void MemoryTree::removeItem(TreeItem item) {
    Entry* doomed = &node(item);
    if (doomed == &m_root)
        return;
    // This must run before the erase, while the entries on the path from the first visible item up
    // to the removed one still exist; otherwise the stored handle would dangle.
    if (m_firstVisible != TreeItem::None && isWithin(&node(m_firstVisible), doomed))
        m_firstVisible = TreeItem::None;
    auto& siblings = doomed->parent->children;
    std::erase_if(siblings, [doomed](const auto& e) { return e.get() == doomed; });
}

void MemoryTree::removeAll() {
    m_firstVisible = TreeItem::None;
    m_root.children.clear();
}

void MemoryTree::sortChildren(TreeItem parent, const Less& less) {
    auto& children = node(parent).children;
    // Stable, so that records the comparison treats as equal keep their present order.
    std::stable_sort(children.begin(), children.end(),
                     [&less](const auto& a, const auto& b) { return less(a->record, b->record); });
}

void MemoryTree::walk(const std::function<void(const Entry&, int depth)>& visit) const {
    std::function<void(const Entry&, int)> descend = [&](const Entry& e, int depth) {
        for (const auto& child : e.children) {
            visit(*child, depth);
            descend(*child, depth + 1);
        }
    };
    descend(m_root, 0);
}

// The root is not visited, so an empty tree has size 0.
std::size_t MemoryTree::size() const {
    std::size_t count = 0;
    walk([&count](const Entry&, int) { ++count; });
    return count;
}

std::string formatEntry(const MemoryTree::Entry& entry, int depth) {
    std::string out(static_cast<std::size_t>(depth) * 2, ' ');
    // The pack pointer must not be null here. Pack 7 at depth 1 gives two spaces, 7, a tab and the
    // text.
    if (const auto* pack = std::get_if<Pack*>(&entry.record)) {
        out += std::to_string((*pack)->number);
        out += '\t';
    }
    out += entry.text;
    out += '\n';
    return out;
}

std::string formatTree(const MemoryTree& tree) {
    std::string out;
    tree.walk([&out](const MemoryTree::Entry& e, int depth) { out += formatEntry(e, depth); });
    return out;
}

MemoryTreeWalk::Item MemoryTreeWalk::nextSibling(Item item) const {
    const auto& siblings = item->parent->children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [item](const auto& e) { return e.get() == item; });
    if (at == siblings.end() || std::next(at) == siblings.end())
        return nullptr;
    return std::next(at)->get();
}

int MemoryTreeWalk::depth(Item item) const {
    int levels = 0;
    // parent() gives null for a top-level entry, so that one has depth 0; an entry two levels
    // further down climbs twice and has depth 2.
    for (Item up = parent(item); up != nullptr; up = parent(up))
        ++levels;
    return levels;
}

} // namespace packhound
