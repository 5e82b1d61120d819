#pragma once

#include "catalogue/pack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

class Catalogue;

/// One nick taken for an offering bot, with the lines of its offer list in order of arrival.
class Bot {
public:
    static constexpr std::size_t kMaxPacks = 52;
    /// The channel argument only decides the mark: "^HIGHLIGHT^" comes from offer list files.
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
    /// Opens or closes the bot's list from the program's side; whoever shows it follows.
    void setExpanded(bool on);
    /// The user opened or closed the bot's list.
    void expansionChanged(bool on);
    /// The user's mark, shown bold and kept in offer list files.
    void setMarked(bool on);

    /// The picture it shows with (TreeImage): silent, answered, or with news it has not shown.
    int image() const;
    /// A bot that never answered shows greyed.
    bool dimmed() const { return m_packs.empty(); }
    bool hasAnswered() const { return m_answered; }

    /// Its lines in order of arrival.
    const std::vector<std::unique_ptr<Pack>>& packs() const { return m_packs; }
    /// Its direct lines in the order they are shown; continuation notes hang below their packs.
    const std::vector<Pack*>& shown() const { return m_shown; }
    /// When it was last asked for its list; 0 if never.
    std::int64_t askedAt() const { return m_askedAt; }
    void markAsked(std::int64_t when) { m_askedAt = when; }
    bool isExpanded() const { return m_expanded; }
    bool isMarked() const { return m_marked; }
    /// Where it stands among the catalogue's bots as shown.
    int row() const { return m_row; }

    const std::string nick;

private:
    // The catalogue keeps the bots' rows as it shows them.
    friend class Catalogue;

    Pack& create(int number, std::string_view line, Pack* anchor);
    /// Where among the direct lines a new line of that number goes so that their order holds,
    /// given the place its kind and anchor ask for.
    std::size_t sortedPlace(int number, std::size_t place) const;
    void update(Pack& pack, std::string_view line);
    /// A new note follows the last pack only when that is no note itself.
    Pack* noteAnchor() const;
    /// What every intake ends with: the bot's look, and on a change the time stamp and the order.
    void finishIntake(bool news, bool changed);
    void updateLook(bool news);
    void sortLines();
    /// Tells the observers when the picture or the dimming differ from what they were.
    void lookChanged(int imageBefore, bool dimmedBefore);

    Catalogue& m_catalogue;
    std::vector<std::unique_ptr<Pack>> m_packs;
    std::vector<Pack*> m_shown;
    Pack* m_lastPack = nullptr;
    int m_numberedCount = 0;
    std::int64_t m_askedAt = 0;
    bool m_expanded = false;
    bool m_marked = false;
    int m_row = 0;
    bool m_answered = false;
    /// Set while the bot has numbered packs it has not shown since they came.
    bool m_news = false;
    // Header lines ("** 3 packs ** 1 of 2 slots open") are the bot's list header only at the head
    // of a list: from its first line, and again from each Ask, until the list's first numbered
    // pack or its summary. Later ones answer requests ("** Sending you pack #2", "** Invalid Pack
    // Number, Try Again"), go to the log, and leave the slot count the list gave as it was.
    bool m_atListHead = true;
    /// The askedAt that last opened a list head; a new stamp means the bot was asked again.
    std::int64_t m_headAskedAt = 0;
};

} // namespace packhound
