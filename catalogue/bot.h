#pragma once

#include "catalogue/pack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

class Catalogue;
struct BotLine;

/// A bot's slots and queue as its last status line gave them.
struct BotStatus {
    std::optional<std::uint32_t> slots;      // free slots
    std::optional<std::uint32_t> slotsTotal; // all slots
    std::optional<std::uint32_t> queue;      // places taken
    std::optional<std::uint32_t> queueTotal; // all places
    std::optional<std::uint64_t> record;     // bytes a second
    /// When the line came, by the catalogue's clock.
    std::int64_t seenAt = 0;
    bool operator==(const BotStatus&) const = default;
};

/// One nick taken for an offering bot, with the lines of its offer list in order of arrival.
class Bot {
public:
    /// The channel argument only decides the mark: "^HIGHLIGHT^" comes from offer list files.
    static constexpr std::string_view kHighlightChannel = "^HIGHLIGHT^";

    Bot(Catalogue& catalogue, std::string_view channel, std::string_view nick);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    /// Whether the intake would add this raw text as a line: it is no single byte and the bot
    /// holds fewer lines than the catalogue's "Lines per bot".
    bool accepts(std::string_view text) const;
    /// Takes one line the bot said into the catalogue, read into fields as `line`.
    void intake(std::string_view text, const BotLine& line);
    /// The same, reading the line here.
    void intake(std::string_view text);
    /// Brings back a pack saved in an offer list file with its number (or kind) and kept text as
    /// they were, rather than classifying the saved line afresh. A numbered pack that the bot
    /// already holds is updated; beyond "Lines per bot" nothing is taken.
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
    /// What its last status line said, and when; none before one came.
    const std::optional<BotStatus>& status() const { return m_status; }

    /// Its lines in order of arrival.
    const std::vector<std::unique_ptr<Pack>>& packs() const { return m_packs; }
    /// Its direct lines in the order they are shown; continuation notes hang below their packs.
    const std::vector<Pack*>& shown() const { return m_shown; }
    /// When it was last asked for its list; 0 if never.
    std::int64_t askedAt() const { return m_askedAt; }
    void markAsked(std::int64_t when) { m_askedAt = when; }
    bool isExpanded() const { return m_expanded; }
    bool isMarked() const { return m_marked; }
    /// The channel it was first found on; empty for a bot from an offer list file.
    const std::string& channel() const { return m_channel; }
    /// Where it stands among the catalogue's bots as shown.
    int row() const { return m_row; }

    const std::string nick;

private:
    // The catalogue keeps the bots' rows as it shows them.
    friend class Catalogue;

    Pack& create(int number, std::string_view line, std::string_view kept, const BotLine& parsed,
                 Pack* anchor);
    /// Where among the direct lines a new line of that number goes so that their order holds,
    /// given the place its kind and anchor ask for.
    std::size_t sortedPlace(int number, std::size_t place) const;
    void update(Pack& pack, std::string_view line, std::string_view kept, const BotLine& parsed);
    /// A line classified as a header: the list's header, or a reply that goes to the log.
    void intakeHeader(std::string_view line, std::string_view kept, const BotLine& parsed, bool& changed);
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
    std::string m_channel;
    int m_row = 0;
    bool m_answered = false;
    /// Set while the bot has numbered packs it has not shown since they came.
    bool m_news = false;
    // A status line ("** 3 packs ** 1 of 2 slots open") is the bot's header whenever it comes,
    // asked for or posted unasked. Other header lines (a headline, instructions, credits) count
    // only at the head of a list, from its first line and again from each Ask until the list's
    // first numbered pack or its summary, and never replace a status line. Replies to requests
    // ("** Sending you pack #2", "** Invalid Pack Number, Try Again") only go to the log.
    bool m_atListHead = true;
    /// The header line that holds the last status line; null before one came.
    Pack* m_statusLine = nullptr;
    std::optional<BotStatus> m_status;
    /// The askedAt that last opened a list head; a new stamp means the bot was asked again.
    std::int64_t m_headAskedAt = 0;
};

} // namespace packhound
