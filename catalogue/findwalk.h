#pragma once

#include <concepts>

namespace packhound {

/// What Find needs to walk a tree: its first top-level item, and for an item its first child, its
/// next sibling and its parent (each a null item when there is none).
template <class Tree>
concept FindableTree = requires(const Tree& tree, typename Tree::Item item) {
    { tree.firstTopLevel() } -> std::same_as<typename Tree::Item>;
    { tree.firstChild(item) } -> std::same_as<typename Tree::Item>;
    { tree.nextSibling(item) } -> std::same_as<typename Tree::Item>;
    { tree.parent(item) } -> std::same_as<typename Tree::Item>;
};

/// The item after this one in pre-order (children before the next sibling), wrapping from the last
/// item of the tree to the first top-level item.
template <FindableTree Tree> typename Tree::Item successorOf(const Tree& tree, typename Tree::Item item) {
    if (auto child = tree.firstChild(item))
        return child;
    for (auto up = item; up; up = tree.parent(up)) {
        if (auto sibling = tree.nextSibling(up))
            return sibling;
    }
    return tree.firstTopLevel();
}

/// One press of "Find Next >>": walks from the successor of the selection (or of the first top-level
/// item when nothing is selected) through the whole tree, the start item itself last, and returns
/// the first item that qualifies, or a null item.
template <FindableTree Tree, class Qualifies>
typename Tree::Item findNext(const Tree& tree, typename Tree::Item selected, Qualifies qualifies) {
    const auto start = selected ? selected : tree.firstTopLevel();
    if (!start)
        return {};
    auto current = start;
    do {
        current = successorOf(tree, current);
        if (qualifies(current))
            return current;
    } while (current != start);
    return {};
}

} // namespace packhound
