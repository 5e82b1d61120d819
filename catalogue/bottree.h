#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

namespace packhound {

class Bot;
class Pack;

/// Indexes into the tree's list of six images; they mean the same in both icon sets.
namespace TreeImage {
inline constexpr int SilentBot = 0;
inline constexpr int AnsweredBot = 1;
inline constexpr int Unused = 2;
inline constexpr int TextLine = 3;
inline constexpr int NumberedPack = 4;
inline constexpr int BotWithNews = 5;
inline constexpr int Count = 6;
} // namespace TreeImage

/// Opaque handle of one tree entry; None stands for "no entry" and, as a parent, for the top level.
enum class TreeItem : std::uintptr_t { None = 0 };

/// The record behind a tree entry.
using RecordRef = std::variant<std::monostate, Bot*, Pack*>;

/// What the catalogue needs of the bot tree. The records create, change and remove their own
/// entries through it, so the tree always mirrors the catalogue.
class BotTree {
public:
    enum class Position { First, Last, After };
    /// Strict ordering of two entries by their records; entries that compare equal keep their order.
    using Less = std::function<bool(const RecordRef&, const RecordRef&)>;

    virtual ~BotTree() = default;

    /// Inserts an entry below parent (None: the top level). With After the entry goes directly
    /// after the entry `after`, which must be a direct child of parent.
    virtual TreeItem insertItem(TreeItem parent, Position position, TreeItem after, std::string_view text,
                                int image) = 0;
    virtual void setRecord(TreeItem item, RecordRef record) = 0;
    virtual RecordRef record(TreeItem item) const = 0;
    virtual void setText(TreeItem item, std::string_view text) = 0;
    /// Sets the normal and the selected image alike.
    virtual void setImage(TreeItem item, int image) = 0;
    virtual void setDimmed(TreeItem item, bool dimmed) = 0;
    virtual void setBold(TreeItem item, bool bold) = 0;
    virtual bool isBold(TreeItem item) const = 0;
    /// Removes the entry together with everything below it.
    virtual void removeItem(TreeItem item) = 0;
    /// Removes every entry at once: removing them one by one costs a search among the siblings each.
    virtual void removeAll() = 0;
    virtual void setExpanded(TreeItem item, bool expanded) = 0;
    virtual TreeItem firstVisible() const = 0;
    virtual void setFirstVisible(TreeItem item) = 0;
    virtual void sortChildren(TreeItem parent, const Less& less) = 0;
    /// Suspends (false) or resumes (true) redrawing; calls nest.
    virtual void setRedraw(bool enabled) = 0;
};

/// Keeps redrawing suspended for the lifetime of the guard.
class RedrawSuspension {
public:
    explicit RedrawSuspension(BotTree& tree) : m_tree(tree) { m_tree.setRedraw(false); }
    ~RedrawSuspension() { m_tree.setRedraw(true); }
    RedrawSuspension(const RedrawSuspension&) = delete;
    RedrawSuspension& operator=(const RedrawSuspension&) = delete;

private:
    BotTree& m_tree;
};

} // namespace packhound
