#pragma once

#include "catalogue/bottree.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace packhound {

/// The bot tree kept in memory, for the command-line tool, benchmarks and headless use.
class MemoryTree final : public BotTree {
public:
    struct Entry {
        std::string text;
        int image = 0;
        bool dimmed = false;
        bool bold = false;
        bool expanded = false;
        RecordRef record;
        Entry* parent = nullptr;
        std::vector<std::unique_ptr<Entry>> children;
    };

    MemoryTree() = default;
    MemoryTree(const MemoryTree&) = delete;
    MemoryTree& operator=(const MemoryTree&) = delete;

    TreeItem insertItem(TreeItem parent, Position position, TreeItem after, std::string_view text,
                        int image) override;
    void setRecord(TreeItem item, RecordRef record) override;
    RecordRef record(TreeItem item) const override;
    void setText(TreeItem item, std::string_view text) override;
    void setImage(TreeItem item, int image) override;
    void setDimmed(TreeItem item, bool dimmed) override;
    void setBold(TreeItem item, bool bold) override;
    bool isBold(TreeItem item) const override;
    void removeItem(TreeItem item) override;
    void removeAll() override;
    void setExpanded(TreeItem item, bool expanded) override;
    TreeItem firstVisible() const override { return m_firstVisible; }
    void setFirstVisible(TreeItem item) override { m_firstVisible = item; }
    void sortChildren(TreeItem parent, const Less& less) override;
    void setRedraw(bool enabled) override { m_redrawSuspended += enabled ? -1 : 1; }

    /// Visits every entry in display order (pre-order), with its depth (0 for the top level).
    void walk(const std::function<void(const Entry&, int depth)>& visit) const;
    const Entry& entry(TreeItem item) const;
    bool redrawSuspended() const { return m_redrawSuspended > 0; }
    std::size_t size() const;

private:
    Entry& node(TreeItem item) const;
    Entry m_root;
    TreeItem m_firstVisible = TreeItem::None;
    int m_redrawSuspended = 0;
};

/// The tree in the command-line tool's format: one line per entry in display order, two spaces of
/// indent per level; a bot is its nick, an offer line its number, a TAB and its text.
std::string formatTree(const MemoryTree& tree);

/// One entry's line of that format, with its line feed.
std::string formatEntry(const MemoryTree::Entry& entry, int depth);

/// A MemoryTree as Find walks it (catalogue/findwalk.h); items are its entries, null for none.
class MemoryTreeWalk {
public:
    using Item = const MemoryTree::Entry*;

    explicit MemoryTreeWalk(const MemoryTree& tree) : m_root(tree.entry(TreeItem::None)) {}

    Item firstTopLevel() const { return m_root.children.empty() ? nullptr : m_root.children.front().get(); }
    Item firstChild(Item item) const { return item->children.empty() ? nullptr : item->children.front().get(); }
    Item nextSibling(Item item) const;
    Item parent(Item item) const { return item->parent == &m_root ? nullptr : item->parent; }
    /// Levels above the entry: 0 for a bot.
    int depth(Item item) const;

private:
    const MemoryTree::Entry& m_root;
};

} // namespace packhound
