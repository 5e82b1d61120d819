#pragma once

#include "catalogue/bottree.h"
#include "catalogue/pack.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

class Catalogue;

/// One nick taken for an offering bot, with the lines of its offer list in order of arrival.
class Bot {
public:
    static constexpr std::size_t kMaxPacks = 52;
    /// The channel argument only decides the bold mark: "^HIGHLIGHT^" comes from offer list files.
    static constexpr std::string_view kHighlightChannel = "^HIGHLIGHT^";

    Bot(Catalogue& catalogue, std::string_view channel, std::string_view nick);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    /// Whether the intake would look at this raw text at all.
    bool accepts(std::string_view text) const;
    /// Takes one line the bot said into the catalogue.
    void intake(std::string_view text);
    /// Brings back a pack saved in an offer list file with its number (or kind) and text as they
    /// were, rather than classifying the saved line afresh. A numbered pack that the bot already
    /// holds is updated; beyond 52 packs nothing is taken.
    void restore(int number, std::string_view text);
    /// Expands or collapses the bot's entry from the program's side, without scrolling the view.
    void setExpanded(bool on);
    /// The user expanded or collapsed the bot's entry.
    void expansionChanged(bool on);

    BotTree& tree() const;
    /// Forgets its tree entries, which the catalogue has removed with all others, so that its end
    /// touches neither the tree nor the catalogue's counts.
    void detach();

    const std::string nick;
    std::vector<std::unique_ptr<Pack>> packs;
    Pack* lastPack = nullptr;
    int numberedCount = 0;
    std::int64_t askedAt = 0;
    bool expanded = false;
    TreeItem treeItem = TreeItem::None;
    std::mutex lock;

private:
    Pack& create(int number, std::string_view line, const Pack* anchor);
    /// A new note follows the last pack only when that is no note itself.
    const Pack* noteAnchor() const;
    /// What every intake ends with: the bot's entry, and on a change the time stamp and the sort.
    void finishIntake(bool news, bool changed);
    void updateEntry(bool news);

    Catalogue& m_catalogue;
    bool m_answered = false;
    // Header lines ("** 3 packs ** 1 of 2 slots open") are the bot's list header only at the head
    // of a list: from its first line, and again from each Ask, until the list's first numbered
    // pack or its summary. Later ones answer requests ("** Sending you pack #2", "** Invalid Pack
    // Number, Try Again"), go to the log, and leave the slot count the list gave as it was.
    bool m_atListHead = true;
    /// The askedAt that last opened a list head; a new stamp means the bot was asked again.
    std::int64_t m_headAskedAt = 0;
    /// Set when the catalogue has cleared the tree and its counts for all bots at once.
    bool m_detached = false;
};

} // namespace packhound
